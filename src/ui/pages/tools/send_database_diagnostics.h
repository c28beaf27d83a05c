#pragma once

#include <QCoroTask>
#include <QString>

namespace DiagnosticsTexts {
inline const QString kSuccess = QStringLiteral("Success");
inline const QString kFailed = QStringLiteral("Failed");
inline const QString kSent = QStringLiteral("Database sent successfully");
}

// Sends a copy of the whole database to support with the support code as
// typed: "Success" for status 200, else "Failed" (also for a request that did
// not complete, and for a code holding CR, LF or NUL, which is never sent).
// A database file that cannot be found raises its error; nothing is sent.
QCoro::Task<QString> sendDatabaseDiagnostics(QString supportCode);
