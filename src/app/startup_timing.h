#pragma once

// A timing log of the start, for the start-up benchmark: with the
// environment variable ROSTELA_STARTUP_TIMING set, each step of the start and
// the first frame painted are printed to stdout as "startup <ms> <what>", the
// milliseconds counted from the first call; with it set to "exit" the
// process ends after the first frame. Without it nothing is measured.
namespace startup_timing {

bool enabled();
// Prints one step.
void mark(const char *what);
// Watches for the first frame of any window (call once the application exists).
void watchFirstFrame();

} // namespace startup_timing
