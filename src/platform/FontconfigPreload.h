#pragma once
// Fontconfig's first use in a process reads its configuration (dozens of
// XML files) and maps its caches, page by page: 20-25 ms of a cold start
// here, paid inside the first text a window draws. Done on a worker thread
// early in the start, the main thread's first font lookup finds all of it
// in place: the configuration and the mapped caches are the process's, not
// the thread's.
namespace FontconfigPreload {

// Loads the default configuration and reads the font list once, as the
// platform's font database does. Thread-safe; cheap once done.
void load();

} // namespace FontconfigPreload
