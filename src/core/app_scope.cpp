#include "core/app_scope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

namespace {
QObject *s_scope = nullptr;
}

AppScope::AppScope()
{
    Q_ASSERT(!s_scope);
    s_scope = new QObject;
    s_scope->setObjectName(QStringLiteral("AppScope"));
}

AppScope::~AppScope()
{
    drainDeferredDeletes();
    QObject *scope = s_scope;
    s_scope = nullptr;
    delete scope;
    drainDeferredDeletes();
}

QObject *AppScope::object()
{
    if (!s_scope || QThread::currentThread() != s_scope->thread())
        return nullptr;
    return s_scope;
}

void AppScope::drainDeferredDeletes()
{
    if (!QCoreApplication::instance())
        return;
    // A delete can post further deletes; a few rounds take them all.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
