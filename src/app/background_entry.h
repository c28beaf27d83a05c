#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

// The background task's handler: runs a sync in this process of its own and
// answers true. Throws (wrapping the error) when one of its steps fails.
QCoro::Task<bool> callbackDispatcher(QString taskName, std::optional<QJsonObject> inputData);

// Reads "--background-task NAME [--input JSON]" and runs the handler inside
// an AppScope of its own (so its caller must not hold one); the process exit
// code. Call it with the application object made and no event loop running.
int runBackgroundEntry(const QStringList &arguments);
