/*
 * Wraps event delivery in a catch-all, so an exception escaping a handler is reported with the
 * receiver's class name and the process keeps running.
 */
#include "app/rostela_application.h"

#include "core/error_reporting.h"
#include "ui/tessel/tessel_app_rules.h"

RostelaApplication::RostelaApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    applyTesselAppRules(*this);
}

bool RostelaApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // A null receiver leaves the location empty.
        const QString where = receiver ? QString::fromLatin1(receiver->metaObject()->className()) : QString();
        reportError(reportFromCurrentException({QStringLiteral("Production")}, where));
        return false;
    }
}
