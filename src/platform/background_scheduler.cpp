/*
 * Starts each registered task as a detached run of the configured program, passing the task's name
 * and its input as compact JSON. Each task is kept in m_tasks under its unique name, with its own
 * single-shot timer. initialize must come first, because registering a task throws while no
 * program is set.
 */
#include "platform/background_scheduler.h"

#include "platform/platform_logging.h"

#include <QDebug>
#include <QJsonDocument>
#include <QProcess>
#include <stdexcept>

BackgroundScheduler &BackgroundScheduler::instance()
{
    static BackgroundScheduler *scheduler = new BackgroundScheduler;
    return *scheduler;
}

void BackgroundScheduler::initialize(const QString &program)
{
    m_program = program;
}

void BackgroundScheduler::registerPeriodicTask(const PeriodicTask &task)
{
    if (m_program.isEmpty())
        throw std::logic_error("the background scheduler is not initialised");
    Entry entry{task, std::make_unique<QTimer>()};
    QTimer *timer = entry.timer.get();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::VeryCoarseTimer);
    const QString name = task.uniqueName;
    // The slot captures the name, not the entry, and looks the task up again at each timeout, so
    // it acts on whichever entry holds that name at that moment.
    connect(timer, &QTimer::timeout, this, [this, name] {
        const auto it = m_tasks.find(name);
        if (it == m_tasks.end())
            return;
        launch(it->second.task);
        // The single-shot timer is rearmed after each launch. With initialDelay 5 min and
        // frequency 1 h, runs come at 5, 65 and 125 min.
        it->second.timer->start(it->second.task.frequency);
    });
    timer->start(task.initialDelay);
    // Erasing the earlier entry destroys its timer, so the old schedule never fires again.
    m_tasks.erase(task.uniqueName); // replace an earlier registration
    m_tasks.emplace(task.uniqueName, std::move(entry));
}

void BackgroundScheduler::cancel(const QString &uniqueName)
{
    m_tasks.erase(uniqueName);
}

bool BackgroundScheduler::isRegistered(const QString &uniqueName) const
{
    return m_tasks.count(uniqueName) > 0;
}

void BackgroundScheduler::launch(const PeriodicTask &task)
{
    const QStringList args{QStringLiteral("--background-task"), task.taskName, QStringLiteral("--input"),
                           QString::fromUtf8(QJsonDocument(task.inputData).toJson(QJsonDocument::Compact))};
    const bool started = QProcess::startDetached(m_program, args);
    if (!started)
        qCWarning(lcPlatform).noquote() << QStringLiteral("Background task %1 could not be started").arg(task.taskName);
    emit taskStarted(task.uniqueName, started);
}
