#pragma once

#include <QCoroTask>

class CrashReporter;

// Starts crash reporting with the installation's API key and endpoint:
// unsent reports go at start and whenever the network returns; errors
// reported through reportError() are sent, except failed network images.
QCoro::Task<void> setupRaygunReport();
// The running client, or nullptr before set-up.
CrashReporter *crashReporter();
