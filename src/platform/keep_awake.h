#pragma once

#include <QCoroTask>

// Keeps the screen on (true) or lets the system blank it (false); completes
// when the platform has done so. On Linux the desktop's screensaver is
// inhibited over D-Bus; where no such service answers, only the choice is kept.
QCoro::Task<void> screenSleep(bool keepAwake);
// The last choice made.
bool screenKeptAwake();
// Whether the platform holds an inhibition now.
bool screenSleepInhibited();
