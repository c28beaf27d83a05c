#pragma once

#include <functional>

// The system asks the program to end (SIGTERM or SIGINT on Unix, a console
// close or shutdown event on Windows): `quit` then runs on the thread that
// installed it, through its event loop, so the program ends the ordinary way
// (its scope and database closed) instead of being cut off. Installed once,
// from the GUI thread, while its event loop runs.
void installTerminationRequestHandler(std::function<void()> quit);
