#pragma once

#include <QCoroTask>
#include <QString>

// Starts a task that nobody waits for. An exception it throws is reported
// with the tag "Production" and never ends the process.
void fireAndForget(QCoro::Task<void> task, const QString &label);

// Waits the given number of seconds on the event loop.
QCoro::Task<void> delay(double seconds);
