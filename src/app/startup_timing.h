#pragma once

#include <functional>

// A timing log of the start, for the start-up benchmark: with the
// environment variable ROSTELA_STARTUP_TIMING set, each step of the start,
// the first frame painted and the first frame once the interface has started
// are printed to stdout as "startup <ms> <what>", the milliseconds counted
// from the first call; with it set to "exit" the process ends after the
// interface's first frame. Without it nothing is measured.
namespace startup_timing {

bool enabled();
// Prints one step (and tells the listener).
void mark(const char *what);
// Told each step as it is marked, whether or not the log is on; empty: none.
void setStepListener(std::function<void(const char *)> listener);
// Watches for the first frame of any window (call once the application exists).
void watchFirstFrame();
// Marks that the interface has started and watches for its first frame.
void interfaceStarted();

} // namespace startup_timing
