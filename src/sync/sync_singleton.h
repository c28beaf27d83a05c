#pragma once

#include "db/queries/sync_log_queries.h"
#include "sync/sync_lock.h"
#include "sync/sync_run.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class SyncPause;

// The sync runner of this process: one run at a time, requests during a run
// coalesced into one re-run of the highest track asked for.
class SyncSingleton : public QObject
{
    Q_OBJECT

public:
    static SyncSingleton &instance();
    SyncSingleton();
    ~SyncSingleton() override;

    // Idle: starts a run and completes when it and every re-run have ended.
    // Running: raises the pending track and completes at once. Never throws.
    QCoro::Task<void> backgroundSync(int track);

    // Ends a running sync of this process (its request in flight is aborted;
    // the clean-up it started runs to its end),
    // drops what is pending and waits until nothing of it can write any more;
    // then waits for a run of another process on the same database to end.
    // While the pause lives, no run starts here or in another process.
    // Log-out holds one across the clearing of the database. Never throws:
    // when another process's run does not end in time (or the database cannot
    // say its path), that is reported and the pause holds no lock.
    QCoro::Task<std::unique_ptr<SyncPause>> pause();

    // Completes when no run and no clean-up of this process is going; the
    // background task waits for it before its process ends.
    QCoro::Task<void> waitUntilIdle();

    bool running() const { return m_running; }
    // Runs of this process that failed: an error, a request or write that
    // failed, refused credentials (not a run put off: offline, no answer, the
    // lock held elsewhere). The background task exits with a failure after one.
    int failedRuns() const { return m_failedRuns; }
    int pendingTrack() const { return m_pendingTrack; }

    // A run refused because another process syncs the same database is
    // tried again soon after that process has let go of the lock, for up to
    // the time another process's run may take (on by default). The
    // background task turns it off: its process ends after its one run.
    void setRetryWhenLockFrees(bool on);

    // false only for a reported "disconnected".
    bool precheckAmIOnline() const;
    // Tests replace the reachability check; an empty function restores it.
    void setOnlineCheck(std::function<bool()> check) { m_onlineCheck = std::move(check); }

    // Midnight of the last day of the date's month.
    static QDateTime endOfMonth(const QDate &date);
    // The last day of the month after the current one (calendar arithmetic).
    static QDate windowEndDate(const QDate &today);

signals:
    // A sync of `track` was asked for (before it starts, joins a run or is dropped).
    void syncRequested(int track);
    // A run (with its re-runs) or a clean-up has ended.
    void idle();

private:
    friend class SyncPause;

    // Raises the pending track and, when idle, runs until nothing is pending.
    QCoro::Task<void> runPending(int track);
    // One run; true when it reached its end (a re-run may follow).
    QCoro::Task<bool> runOnce();
    // Before a run's main body: the lock, the network and the sign-in. false:
    // the run was refused and has ended, its track kept for the next one.
    QCoro::Task<bool> startRun(SyncRun &run);
    QCoro::Task<bool> takeRunLock(SyncRun &run);
    QCoro::Task<bool> checkSignIn(SyncRun &run);
    // Keeps the refused run's track and ends the run.
    void putOff(int track);
    QCoro::Task<void> runMainBody(SyncRun &run);
    QCoro::Task<void> runUploads(SyncRun &run);
    QCoro::Task<void> runCleanup(SyncLock::Holder lock);
    QJsonObject reportData(const SyncRun &run) const;
    QCoro::Task<QString> databasePath();
    void endRun();
    // After a refusal by the lock: looks again soon, while the retry lasts.
    void retryWhenLockFrees();
    QCoro::Task<void> lookAgainAtTheLock();
    void stopLockRetry();

    bool m_running = false;
    int m_pendingTrack = 0;
    int m_pauses = 0;
    int m_cleanups = 0;
    int m_failedRuns = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
    SyncLock::Holder m_runLock;
    std::function<bool()> m_onlineCheck;
    SyncLock m_lock;
    bool m_retryWhenLockFrees = true;
    QTimer m_lockRetry;
    QElapsedTimer m_lockRetryFor;
    // Counts the retries ended, so a look at the lock under way when its
    // retry ended does nothing.
    quint64 m_lockRetries = 0;
    // The lock the retry found free, until the run takes it.
    SyncLock::Holder m_retryLock;
};

// Held by log-out while it clears the database: no sync runs meanwhile.
class SyncPause
{
public:
    SyncPause(SyncSingleton &runner, SyncLock::Holder lock) : m_runner(runner), m_lock(std::move(lock)) { }
    ~SyncPause() { --m_runner.m_pauses; }
    bool holdsLock() const { return m_lock != nullptr; }
    SyncPause(const SyncPause &) = delete;
    SyncPause &operator=(const SyncPause &) = delete;

private:
    friend class SyncSingleton;
    SyncSingleton &m_runner;
    SyncLock::Holder m_lock;
};
