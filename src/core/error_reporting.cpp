/*
 * Prints each error report and passes it to one process-wide sink that setErrorSink replaces. An
 * exception thrown by the sink is caught and only printed. reportFromCurrentException turns the
 * exception in flight into a report.
 */
#include "core/error_reporting.h"

#include "core/core_logging.h"
#include "platform/type_name.h"

#include <QDebug>
#include <stdexcept>

namespace {
ErrorSink &sink()
{
    // A function-local static, created on first use and empty until setErrorSink is called; until
    // then reportError only prints.
    static ErrorSink s;
    return s;
}
}

void setErrorSink(ErrorSink s)
{
    sink() = std::move(s);
}

void reportError(const ErrorReport &report)
{
    qCWarning(lcCore).noquote() << report.className + QStringLiteral(": ") + report.message;
    if (sink()) {
        try {
            sink()(report);
        } catch (...) {
            qCWarning(lcCore) << "Crash report could not be queued";
        }
    }
}

ErrorReport reportFromCurrentException(const QStringList &tags, const QString &context)
{
    ErrorReport r;
    r.tags = tags;
    try {
        // Rethrows the exception in flight so the catch clauses below can tell its kind; with no
        // exception in flight, throw; calls std::terminate.
        throw;
    } catch (const std::exception &e) {
        r.className = readableTypeName(typeid(e));
        r.message = QString::fromUtf8(e.what());
    } catch (...) {
        r.className = QStringLiteral("UnknownException");
        r.message = QStringLiteral("unknown exception");
    }
    if (!context.isEmpty())
        r.stackTrace = context;
    return r;
}
