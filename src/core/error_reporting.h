#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// One error on its way to crash reporting. The sink is installed at start-up
// (setupRaygunReport); until then, and in processes without one, errors are
// only printed.
struct ErrorReport
{
    QString className;   // e.g. "NetworkImageLoadException", "std::runtime_error"
    QString message;
    QString stackTrace;
    QStringList tags;    // "Production", "Sync", "Biometric"
    QJsonObject customData;
};

using ErrorSink = std::function<void(const ErrorReport &)>;

void setErrorSink(ErrorSink sink);
// Prints the error to the debug console, then hands it to the sink.
void reportError(const ErrorReport &report);
// Builds a report from the exception in flight (call inside a catch block).
ErrorReport reportFromCurrentException(const QStringList &tags, const QString &context = {});
