#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <map>
#include <memory>

// Runs periodic background tasks as separate processes of this executable
// ("--background-task NAME --input JSON"), each with memory of its own.
class BackgroundScheduler : public QObject
{
    Q_OBJECT

public:
    struct PeriodicTask
    {
        QString uniqueName;
        QString taskName;
        std::chrono::milliseconds frequency{std::chrono::hours(1)};
        std::chrono::milliseconds initialDelay{std::chrono::hours(1)};
        QJsonObject inputData;
    };

    static BackgroundScheduler &instance();

    // The program started for each run.
    void initialize(const QString &program);
    // A task of the same unique name is replaced.
    void registerPeriodicTask(const PeriodicTask &task);
    void cancel(const QString &uniqueName);
    bool isRegistered(const QString &uniqueName) const;

signals:
    // Emitted each time a run's process has been started (or failed to start).
    void taskStarted(const QString &uniqueName, bool started);

private:
    void launch(const PeriodicTask &task);

    QString m_program;
    struct Entry
    {
        PeriodicTask task;
        std::unique_ptr<QTimer> timer;
    };
    std::map<QString, Entry> m_tasks;
};
