/*
 * Holds one parent object from construction to destruction. The destructor first runs the
 * registered end steps. It then runs the deferred deletes both before and after deleting that
 * parent, so the deletes its children post still run while the application exists.
 */
#include "core/app_scope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <vector>

namespace {
QObject *s_scope = nullptr;

std::vector<std::function<void()>> &endSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}
}

AppScope::AppScope()
{
    Q_ASSERT(!s_scope);
    s_scope = new QObject;
    s_scope->setObjectName(QStringLiteral("AppScope"));
}

AppScope::~AppScope()
{
    std::vector<std::function<void()>> steps;
    // Swapped out first, so a step that calls atEnd cannot grow the vector being iterated.
    steps.swap(endSteps());
    for (const std::function<void()> &step : steps)
        step();
    drainDeferredDeletes();
    QObject *scope = s_scope;
    s_scope = nullptr;
    delete scope;
    drainDeferredDeletes();
}

QObject *AppScope::object()
{
    // Off the scope's thread it returns nullptr, since a QObject parent must live in its child's
    // thread.
    if (!s_scope || QThread::currentThread() != s_scope->thread())
        return nullptr;
    return s_scope;
}

void AppScope::atEnd(std::function<void()> step)
{
    endSteps().push_back(std::move(step));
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
