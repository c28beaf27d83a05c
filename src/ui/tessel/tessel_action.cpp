#include "ui/tessel/tessel_action.h"

#include "core/error_reporting.h"

QCoro::Task<void> runGuardedAction(FFAsyncAction action, QString where)
{
    // `action` lives in this frame until the end: a lambda's captures must
    // outlive the coroutine it started.
    try {
        co_await action();
    } catch (...) {
        reportError(reportFromCurrentException({QStringLiteral("Production")}, where));
    }
}
