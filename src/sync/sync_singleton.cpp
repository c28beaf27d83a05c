#include "sync/sync_singleton.h"

#include "api/api_manager.h"
#include "api/login_token_refresh.h"
#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "core/clock.h"
#include "core/error_reporting.h"
#include "db/sqlite_manager.h"
#include "platform/network_reachability.h"
#include "sync/imports_seam.h"
#include "sync/sync_logging.h"
#include "sync/uploads/upload_steps.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QFuture>
#include <QJsonValue>
#include <QTimer>
#include <stdexcept>

namespace {
const QString kSuccess = QStringLiteral("Success");
const QString kDayPattern = QStringLiteral("yyyy-MM-dd");
constexpr int kLockPollMs = 200;
// How often a run refused by the lock looks again whether it is free.
constexpr int kLockRetryMs = 250;
// A run of another process is bounded by its request timeouts; one that
// holds the lock longer than this is stuck.
constexpr qint64 kLockWaitLimitMs = 10 * 60 * 1000;

QJsonValue textOrNull(const std::optional<QString> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
}

SyncSingleton &SyncSingleton::instance()
{
    static SyncSingleton *runner = new SyncSingleton; // lives for the whole process
    return *runner;
}

SyncSingleton::SyncSingleton()
{
    m_lockRetry.setSingleShot(true);
    m_lockRetry.setInterval(kLockRetryMs);
    connect(&m_lockRetry, &QTimer::timeout, this,
        [this] { fireAndForget(lookAgainAtTheLock(), QStringLiteral("sync lock retry")); });
}

SyncSingleton::~SyncSingleton() = default;

void SyncSingleton::setRetryWhenLockFrees(bool on)
{
    m_retryWhenLockFrees = on;
    if (!on)
        stopLockRetry();
}

void SyncSingleton::retryWhenLockFrees()
{
    if (!m_retryWhenLockFrees || m_lockRetry.isActive())
        return;
    if (!m_lockRetryFor.isValid())
        m_lockRetryFor.start();
    m_lockRetry.start();
}

void SyncSingleton::stopLockRetry()
{
    m_lockRetry.stop();
    m_lockRetryFor.invalidate();
    m_retryLock.reset();
    ++m_lockRetries;
}

QCoro::Task<void> SyncSingleton::lookAgainAtTheLock()
{
    const quint64 retry = m_lockRetries;
    // A run started meanwhile (it takes the kept track), or log-out came.
    const auto overtaken = [this, retry] {
        return retry != m_lockRetries || m_running || m_pauses > 0 || m_pendingTrack == 0;
    };
    if (overtaken() || !SQLiteManager::instance().isInitialized()) {
        stopLockRetry();
        co_return;
    }
    SyncLock::Attempt attempt;
    try {
        QCoro::Task<QString> pathTask = databasePath();
        const QString path = co_await pathTask;
        if (overtaken())
            co_return;
        QCoro::Task<SyncLock::Attempt> locking = m_lock.tryAcquire(path);
        attempt = co_await locking;
    } catch (const std::exception &e) {
        qCWarning(lcSync).noquote() << QStringLiteral("The sync put off for another process's is not tried again: ")
                + QString::fromUtf8(e.what());
        stopLockRetry();
        co_return;
    }
    if (overtaken())
        co_return;
    if (attempt.held) {
        stopLockRetry();
        m_retryLock = std::move(attempt.held);
        qCDebug(lcSync).noquote() << QStringLiteral("The other process's sync has ended; the sync put off runs now.");
        QCoro::Task<void> run = runPending(0); // the kept track, no new request
        co_await run;
        m_retryLock.reset();
        co_return;
    }
    if (!attempt.unavailable.isEmpty() || m_lockRetryFor.elapsed() >= kLockWaitLimitMs) {
        qCDebug(lcSync).noquote() << QStringLiteral(
            "The sync lock is still not free; the sync put off waits for the next request.");
        stopLockRetry();
        co_return;
    }
    m_lockRetry.start();
}

bool SyncSingleton::precheckAmIOnline() const
{
    return m_onlineCheck ? m_onlineCheck() : NetworkReachability::instance().isOnline();
}

QDateTime SyncSingleton::endOfMonth(const QDate &date)
{
    const QDate last = QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1);
    return QDateTime(last, QTime(0, 0));
}

QDate SyncSingleton::windowEndDate(const QDate &today)
{
    return QDate(today.year(), today.month(), 1).addMonths(2).addDays(-1);
}

QCoro::Task<void> SyncSingleton::backgroundSync(int track)
{
    emit syncRequested(track);
    QCoro::Task<void> runs = runPending(track);
    co_await runs;
}

QCoro::Task<void> SyncSingleton::runPending(int track)
{
    // Log-out is clearing the database: requests of the old account are dropped.
    if (m_pauses > 0)
        co_return;
    m_pendingTrack = qMax(m_pendingTrack, track);
    if (m_running)
        co_return;
    try {
        bool again = true;
        while (again && m_pendingTrack > 0 && m_pauses == 0) {
            QCoro::Task<bool> run = runOnce();
            again = co_await run;
        }
    } catch (...) {
        // runOnce catches its own failures; nothing may reach the caller.
        m_running = false;
        reportError(reportFromCurrentException({QStringLiteral("Sync")}, QStringLiteral("backgroundSync")));
    }
    emit idle();
}

void SyncSingleton::endRun()
{
    FFAppState &state = FFAppState::instance();
    // Still "running" while observers are notified: a request they make joins the re-run.
    state.update([&] { state.syncInProgress = false; });
    m_running = false;
    m_cancel.reset();
    m_runLock.reset();
}

QJsonObject SyncSingleton::reportData(const SyncRun &run) const
{
    QJsonObject data;
    data.insert(QStringLiteral("track"), run.track());
    data.insert(QStringLiteral("lastSync"), textOrNull(run.lastSync));
    data.insert(QStringLiteral("stringOfLastSync"), textOrNull(run.lastSyncDay));
    data.insert(QStringLiteral("stringStart"), textOrNull(run.windowStart));
    data.insert(QStringLiteral("endDate"), textOrNull(run.windowEnd));
    data.insert(QStringLiteral("tokenIsNull"), !run.token.has_value());
    data.insert(QStringLiteral("appUsername"), FFAppState::instance().LoginDetails().username());
    data.insert(QStringLiteral("env"), QStringLiteral("Production"));
    return data;
}

QCoro::Task<QString> SyncSingleton::databasePath()
{
    QFuture<QString> path = SQLiteManager::instance().run([](SqliteDatabase &db) { return db.path(); });
    co_return co_await path;
}

void SyncSingleton::putOff(int track)
{
    m_pendingTrack = qMax(m_pendingTrack, track);
    endRun();
}

QCoro::Task<bool> SyncSingleton::takeRunLock(SyncRun &run)
{
    QCoro::Task<QString> pathTask = databasePath();
    const QString path = co_await pathTask;
    run.throwIfCancelled();
    QCoro::Task<SyncLock::Attempt> locking = m_lock.tryAcquire(path);
    const SyncLock::Attempt attempt = co_await locking;
    m_runLock = attempt.held;
    m_retryLock.reset(); // the run holds it now
    run.throwIfCancelled();
    if (m_runLock)
        co_return true;
    if (!attempt.unavailable.isEmpty())
        qCDebug(lcSync).noquote() << QStringLiteral("The sync lock cannot be made; sync postponed.");
    else if (m_retryWhenLockFrees)
        qCDebug(lcSync).noquote()
            << QStringLiteral("Another process is syncing this database; sync put off until it has ended.");
    else
        qCDebug(lcSync).noquote() << QStringLiteral("Another process is syncing this database; sync skipped.");
    putOff(run.track());
    if (attempt.unavailable.isEmpty())
        retryWhenLockFrees();
    co_return false;
}

QCoro::Task<bool> SyncSingleton::checkSignIn(SyncRun &run)
{
    FFAppState &state = FFAppState::instance();
    QCoro::Task<TokenRefreshOutcome> check =
            loginTokenRefreshOutcome(state.LoginDetails().username(), state.LoginDetails().password());
    const TokenRefreshOutcome answer = co_await check;
    run.throwIfCancelled();
    if (answer.result == kSuccess)
        co_return true;
    if (!answer.answered) {
        // Nothing refused the credentials (none stored, no answer, settings this device could not
        // store): the next request tries again.
        qCDebug(lcSync).noquote() << answer.why + QStringLiteral("; sync postponed.");
        putOff(run.track());
        co_return false;
    }
    qCDebug(lcSync).noquote() << QStringLiteral("Token refresh failed. Aborting sync.");
    ++m_failedRuns; // refused credentials do not pass by themselves
    state.update([&] { state.tokenRefreshFailed = true; });
    putOff(run.track());
    co_return false;
}

QCoro::Task<bool> SyncSingleton::startRun(SyncRun &run)
{
    QCoro::Task<bool> locked = takeRunLock(run);
    if (!co_await locked)
        co_return false;
    FFAppState &state = FFAppState::instance();
    if (run.track() > 1)
        state.update([&] { state.syncInProgress = true; });
    if (!precheckAmIOnline()) {
        qCDebug(lcSync).noquote() << QStringLiteral("The device reports no network; sync postponed.");
        putOff(run.track());
        co_return false;
    }
    state.update([&] { state.syncCompleted = false; });
    QCoro::Task<bool> signedIn = checkSignIn(run);
    co_return co_await signedIn;
}

QCoro::Task<bool> SyncSingleton::runOnce()
{
    m_running = true;
    const int track = m_pendingTrack;
    m_pendingTrack = 0;
    m_cancel = std::make_shared<std::atomic_bool>(false);
    SyncRun run(track, m_cancel);
    const auto reportFailure = [&](const QString &where) {
        ErrorReport report = reportFromCurrentException({QStringLiteral("Sync")}, where);
        report.customData = reportData(run);
        reportError(report);
    };

    // Before the main body: lock, network and sign-in. A refusal keeps the track.
    try {
        QCoro::Task<bool> started = startRun(run);
        if (!co_await started)
            co_return false; // put off, and ended
    } catch (const SyncCancelled &) {
        endRun();
        co_return false;
    } catch (...) {
        ++m_failedRuns;
        reportFailure(QStringLiteral("runSync"));
        endRun();
        co_return false;
    }

    bool completed = true;
    try {
        QCoro::Task<void> body = runMainBody(run);
        co_await body;
        // A request or write that failed leaves its rows for the next run:
        // not a success for whoever asked for this one.
        if (run.hadFailure())
            ++m_failedRuns;
    } catch (const SyncCancelled &) {
        completed = false;
    } catch (...) {
        ++m_failedRuns;
        reportFailure(QStringLiteral("runSync"));
    }
    endRun();
    co_return completed;
}

QCoro::Task<void> SyncSingleton::runMainBody(SyncRun &run)
{
    FFAppState &state = FFAppState::instance();
    SQLiteManager &db = SQLiteManager::instance();

    QCoro::Task<QList<GetSyncLogRow>> logTask = db.getSyncLog(run.track());
    const QList<GetSyncLogRow> log = co_await logTask;
    run.throwIfCancelled();
    run.lastSync = log.isEmpty() ? std::nullopt : log.first().syncDate();
    run.token = state.token();
    run.windowEnd = windowEndDate(Clock::instance().nowLocal().date()).toString(kDayPattern);
    if (run.lastSync)
        run.lastSyncDay = run.lastSync->left(10);
    run.windowStart = getDataStartDate(kDayPattern);

    if (run.track() > 1) {
        // The uploads take and read their rows through the indexes of waiting
        // rows. A full run counts them in the tables too: an index that leaves
        // some out is the file's damage, said as such, never fewer rows sent.
        QCoro::Task<void> checked = db.checkWaitingRows();
        co_await checked;
        run.throwIfCancelled();
    }
    QCoro::Task<bool> waiting = db.anyDataToUpload();
    const bool anyWaiting = co_await waiting;
    run.throwIfCancelled();
    if (anyWaiting) {
        QCoro::Task<void> uploads = runUploads(run);
        co_await uploads;
    }

    const QDateTime importStart = Clock::instance().nowUtc();
    if (run.track() > 1) {
        QCoro::Task<void> imports = runImports(run);
        co_await imports;
        run.throwIfCancelled();
        if (!run.hadFailure()) {
            QCoro::Task<void> logged =
                    db.addSyncLog(importStart.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")), run.track());
            co_await logged;
            run.throwIfCancelled();
            runCleanup(m_runLock); // not awaited; log-out waits for it
        }
    }

    state.update([&] {
        state.syncCompleted = true;
        state.setInitialUploadFinished(true);
    });
}

QCoro::Task<void> SyncSingleton::runUploads(SyncRun &run)
{
    const QString token = run.token.value_or(QString());
    {
        QCoro::Task<void> step = uploadPerson(run, token);
        co_await step;
        run.throwIfCancelled();
    }
    {
        QCoro::Task<void> step = uploadAttendances(run, token);
        co_await step;
        run.throwIfCancelled();
    }
    {
        QCoro::Task<void> step = uploadAppointments(run, token);
        co_await step;
        run.throwIfCancelled();
    }
    {
        QCoro::Task<void> step = uploadSessionPerson(run, token);
        co_await step;
        run.throwIfCancelled();
    }
    if (run.track() <= 1)
        co_return;
    {
        QCoro::Task<void> step = uploadEmergencyContacts(run, token);
        co_await step;
        run.throwIfCancelled();
    }
    {
        QCoro::Task<void> step = uploadMedicalConditions(run);
        co_await step;
        run.throwIfCancelled();
    }
    {
        QCoro::Task<void> step = uploadStudentNote(run, token);
        co_await step;
        run.throwIfCancelled();
    }
    {
        QCoro::Task<void> step = uploadSessionNote(run, token);
        co_await step;
        run.throwIfCancelled();
    }
}

QCoro::Task<void> SyncSingleton::runCleanup(SyncLock::Holder lock)
{
    ++m_cleanups;
    try {
        QCoro::Task<void> cleaned = cleanDatabase();
        co_await cleaned;
    } catch (const std::exception &e) {
        // Nobody waits for the clean-up; the next run's does every delete again.
        qCDebug(lcSync).noquote() << QStringLiteral("Clean-up of old rows stopped: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qCDebug(lcSync).noquote() << QStringLiteral("Clean-up of old rows stopped");
    }
    lock.reset();
    --m_cleanups;
    emit idle();
}

QCoro::Task<void> SyncSingleton::waitUntilIdle()
{
    while (m_running || m_cleanups > 0)
        co_await untilSignalOrGone(this, &SyncSingleton::idle);
}

QCoro::Task<std::unique_ptr<SyncPause>> SyncSingleton::pause()
{
    ++m_pauses;
    // From here on the pause owns the count, whatever happens below.
    auto paused = std::make_unique<SyncPause>(*this, nullptr);
    m_pendingTrack = 0;
    stopLockRetry();
    if (m_cancel)
        m_cancel->store(true);
    if (m_running) {
        // The request in flight would hold log-out up to its timeout, and its
        // answer is of no use any more: the run ends as soon as it returns.
        ApiManager::instance().abortRunningRequests();
    }
    QCoro::Task<void> idle = waitUntilIdle();
    co_await idle;
    if (!SQLiteManager::instance().isInitialized())
        co_return paused;
    try {
        QCoro::Task<QString> pathTask = databasePath();
        const QString path = co_await pathTask;
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            QCoro::Task<SyncLock::Attempt> locking = m_lock.tryAcquire(path);
            SyncLock::Attempt attempt = co_await locking;
            if (attempt.held) {
                paused->m_lock = std::move(attempt.held);
                break;
            }
            // A lock that cannot even be made (a folder that takes no file) is no run to wait for.
            if (!attempt.unavailable.isEmpty())
                throw std::runtime_error(attempt.unavailable.toStdString());
            if (waited.elapsed() > kLockWaitLimitMs)
                throw std::runtime_error("Another process is still syncing this database");
            QTimer poll;
            poll.setSingleShot(true);
            poll.start(kLockPollMs);
            co_await poll;
        }
    } catch (...) {
        // Log-out must still reach the sign-in page; the stuck run is reported.
        reportError(reportFromCurrentException({QStringLiteral("Sync")}, QStringLiteral("pause")));
    }
    co_return paused;
}
