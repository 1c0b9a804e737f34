#pragma once
// Tesseract's OpenMP runtime reads OMP_THREAD_LIMIT once, when it is loaded.
// Without a limit, recognition on a small machine runs several times slower
// (the threads fight over the cores). Sets the limit (a limit the user chose
// is kept); when the runtime was loaded at start already, starts the program
// again with it. Call before the app starts any thread.
void limitOpenMPThreads(char **argv);
