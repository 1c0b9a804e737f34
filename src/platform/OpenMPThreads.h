#pragma once
// Tesseract runs its network layers in OpenMP parallel regions; on a small
// machine the extra threads fight over the cores and recognition gets several
// times slower. One thread per region is the rule here; a limit the user put
// in OMP_THREAD_LIMIT is kept.

// At start, before any thread: sets OMP_THREAD_LIMIT=1 when it is not set,
// for an OpenMP runtime loaded later (it reads the variable when loaded).
void limitOpenMPThreadsAtStart();

// On the thread that will run the parallel regions, before the first: a
// runtime that was loaded at start (Qt's BLAKE2 library brings one in on
// Debian) read the environment before we set it, so its regions are kept to
// the calling thread here instead. Nothing happens without a runtime in the
// process (a later one reads the variable), or with a limit above one that
// the user chose.
void limitOpenMPThreadsOnThisThread();
