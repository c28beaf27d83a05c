#include "sync_fixture.h"

#include "core/environment_values.h"
#include "platform/network_reachability.h"
#include "support/child_process.h"
#include "support/failing_disk.h"
#include "support/message_capture.h"
#include "support/self_signed_tls_server.h"
#include "sync/sync_lock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QtGlobal>
#include <optional>

namespace {

const QString kSettingsPath = QStringLiteral("/api/applicationsetting");

// The values a flag took at each notification of the app state.
class FlagTrace
{
public:
    explicit FlagTrace(bool FFAppState::*flag)
    {
        m_connection = QObject::connect(&FFAppState::instance(), &FFAppState::changed,
                                        [this, flag] { values << (FFAppState::instance().*flag); });
    }
    ~FlagTrace() { QObject::disconnect(m_connection); }
    QList<bool> values;

private:
    QMetaObject::Connection m_connection;
};

QList<qint64> loggedTracks(SqliteDatabase &db)
{
    QList<qint64> tracks;
    for (const SqliteRow &row : db.query("SELECT SyncTrack FROM SyncLog WHERE SyncDate IS NOT NULL ORDER BY SyncTrack"))
        tracks << row.value(QStringLiteral("SyncTrack")).toLongLong();
    return tracks;
}

} // namespace

// ---- request coalescing

TEST_F(SyncFixture, RequestsDuringARunGiveOneReRunOfTheHighestTrack)
{
    // The first run's sign-in check is slow, so the other requests arrive while it runs.
    server.script("GET", kSettingsPath, ScriptedReply::delayed(300), 1);
    QCoro::Task<void> first = backgroundSync(2);
    ASSERT_TRUE(SyncSingleton::instance().running());

    QCoro::Task<void> second = backgroundSync(1);
    QCoro::Task<void> third = backgroundSync(3);
    QCoro::Task<void> fourth = backgroundSync(2);
    EXPECT_TRUE(second.isReady());
    EXPECT_TRUE(third.isReady());
    EXPECT_TRUE(fourth.isReady());
    EXPECT_EQ(SyncSingleton::instance().pendingTrack(), 3);

    runSync(std::move(first));
    // The starting request waited for the run and its one re-run.
    EXPECT_FALSE(SyncSingleton::instance().running());
    EXPECT_EQ(SyncSingleton::instance().pendingTrack(), 0);
    EXPECT_EQ(server.requestsTo("GET", kSettingsPath).size(), 2);
    EXPECT_EQ(loggedTracks(*raw()), (QList<qint64>{2, 3}));
}

TEST_F(SyncFixture, TrackOneRequestDuringATrackThreeRunGivesAnUploadOnlyReRun)
{
    server.script("GET", kSettingsPath, ScriptedReply::delayed(200), 1);
    QCoro::Task<void> first = backgroundSync(3);
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    QCoro::Task<void> second = backgroundSync(1);
    EXPECT_TRUE(second.isReady());
    runSync(std::move(first));

    EXPECT_EQ(server.requestsTo("GET", kSettingsPath).size(), 2);
    // Track 1 logs nothing: only the first run's track is in the log.
    EXPECT_EQ(loggedTracks(*raw()), (QList<qint64>{3}));
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 1);
}

TEST_F(SyncFixture, CompletedRunRaisesItsFlagsInOneUpdate)
{
    FlagTrace banner(&FFAppState::syncInProgress);
    sync(2);
    const FFAppState &state = FFAppState::instance();
    EXPECT_TRUE(state.syncCompleted);
    EXPECT_TRUE(state.initialUploadFinished());
    EXPECT_FALSE(state.syncInProgress);
    EXPECT_EQ(banner.values.first(), true);
    EXPECT_EQ(banner.values.last(), false);
}

TEST_F(SyncFixture, TrackOneWithNothingWaitingStillCompletes)
{
    FlagTrace banner(&FFAppState::syncInProgress);
    sync(1);
    EXPECT_TRUE(FFAppState::instance().syncCompleted);
    EXPECT_TRUE(FFAppState::instance().initialUploadFinished());
    EXPECT_FALSE(banner.values.contains(true)); // no banner for track 1
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog"), 0);
}

// ---- runs that stop before the main body keep their track

TEST_F(SyncFixture, OfflineKeepsTheTrackPendingAndSendsNothing)
{
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    SyncSingleton::instance().setOnlineCheck([] { return false; });
    FFAppState::instance().syncCompleted = true;
    FlagTrace banner(&FFAppState::syncInProgress);

    sync(3);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(SyncSingleton::instance().pendingTrack(), 3);
    EXPECT_FALSE(SyncSingleton::instance().running());
    EXPECT_EQ(banner.values, (QList<bool>{true, false}));
    EXPECT_TRUE(FFAppState::instance().syncCompleted); // untouched
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 0);

    // Back online, a track-1 request runs the kept track 3.
    SyncSingleton::instance().setOnlineCheck([] { return true; });
    sync(1);
    EXPECT_EQ(loggedTracks(*raw()), (QList<qint64>{3}));
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 1);
}

TEST_F(SyncFixture, RunnerAsksTheDevicesReachability)
{
    SyncSingleton &runner = SyncSingleton::instance();
    runner.setOnlineCheck({}); // the device's own answer
    NetworkReachability::instance().setOverride(false);
    EXPECT_FALSE(runner.precheckAmIOnline());
    sync(2);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(runner.pendingTrack(), 2);

    NetworkReachability::instance().setOverride(true);
    EXPECT_TRUE(runner.precheckAmIOnline());
    sync(1);
    EXPECT_EQ(loggedTracks(*raw()), (QList<qint64>{2}));
    NetworkReachability::instance().setOverride(std::nullopt);
}

TEST_F(SyncFixture, FailedTokenRefreshSetsTheFlagAndPrintsTheLine)
{
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    FFAppState &state = FFAppState::instance();
    // An expired token and a password the server no longer accepts.
    state.setExpires(QStringLiteral("2000-01-01T00:00:00Z"));
    state.updateLoginDetailsStruct([](LoginDetailsStruct &d) { d.Password = QStringLiteral("old"); });
    QSignalSpy notified(&state, &FFAppState::changed);

    MessageCapture messages;
    sync(2);
    EXPECT_TRUE(messages.lines().contains(QStringLiteral("Token refresh failed. Aborting sync.")));
    EXPECT_TRUE(state.tokenRefreshFailed);
    EXPECT_GE(notified.count(), 1);
    EXPECT_EQ(SyncSingleton::instance().pendingTrack(), 2);
    EXPECT_TRUE(server.requestsTo("PUT", QStringLiteral("/api/attendance")).isEmpty());
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 0);
    EXPECT_FALSE(state.syncInProgress);
    EXPECT_FALSE(state.syncCompleted);
}

// A run put off before its main body says in one line what put it off (and
// never that the server did not answer when no request was made), keeps
// its track and raises no failed token refresh: another holder of the lock,
// a lock that cannot be made, no network, no stored user, settings this
// device could not store, a server that did not answer, a server whose
// certificate this device refused (and so sent nothing).
enum class PutOff { LockHeld, LockCannotBeMade, Offline, NoStoredUser, NoTables, SilentServer, UntrustedCertificate };

struct PutOffCase
{
    const char *name;
    PutOff cause;
    const char *line; // how the printed line begins
    qsizetype requests;
};

void PrintTo(const PutOffCase &c, std::ostream *os)
{
    *os << c.name;
}

class PutOffRun : public SyncFixture, public ::testing::WithParamInterface<PutOffCase>
{
};

TEST_P(PutOffRun, SaysWhatHappenedAndKeepsTheTrack)
{
    const PutOffCase &c = GetParam();
    FFAppState &state = FFAppState::instance();
    SyncLock otherHolder;
    SyncLock::Holder held;
    std::unique_ptr<ScopedReadOnlyFolder> readOnly;
    SelfSignedTlsServer untrusted;
    switch (c.cause) {
    case PutOff::LockHeld:
        // A holder of its own, refused as another process's would be.
        held = runSync(otherHolder.tryAcquire(m_path)).held;
        ASSERT_NE(held, nullptr);
        break;
    case PutOff::LockCannotBeMade:
        // No lock file yet, in a folder that takes none.
        ASSERT_FALSE(QFileInfo::exists(SyncLock::lockPathFor(m_path)));
        readOnly = std::make_unique<ScopedReadOnlyFolder>(QFileInfo(m_path).path());
        ASSERT_TRUE(readOnly->active());
        break;
    case PutOff::Offline:
        SyncSingleton::instance().setOnlineCheck([] { return false; });
        break;
    case PutOff::NoStoredUser:
        state.setExpires(QStringLiteral("2000-01-01T00:00:00Z"));
        state.updateLoginDetailsStruct([](LoginDetailsStruct &d) { d = LoginDetailsStruct(); });
        break;
    case PutOff::NoTables:
        server.setData(kSettingsPath, QJsonArray{QJsonObject{{"clientId", 1}, {"key", "K"}, {"value", "V"}}});
        for (const SqliteRow &row : raw()->query("SELECT name FROM sqlite_master WHERE type = 'table'"))
            exec(("DROP TABLE " + row.value(QStringLiteral("name")).toString().toStdString()).c_str());
        break;
    case PutOff::SilentServer:
        server.script("GET", kSettingsPath, ScriptedReply::dropped());
        server.script("POST", QStringLiteral("/api/security"), ScriptedReply::dropped());
        break;
    case PutOff::UntrustedCertificate:
        ASSERT_TRUE(untrusted.listen());
        FFDevEnvironmentValues::instance().ApiRoot = untrusted.root();
        break;
    }

    MessageCapture messages;
    sync(2);
    const QStringList lines = messages.lines().filter(
        QRegularExpression(QStringLiteral("sync (postponed|put off|skipped)")));
    ASSERT_EQ(lines.size(), 1) << messages.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.first().startsWith(QLatin1String(c.line))) << lines.first().toStdString();
    if (c.requests == 0) {
        EXPECT_FALSE(lines.first().contains(QStringLiteral("did not answer"))) << lines.first().toStdString();
    }
    EXPECT_FALSE(messages.lines().contains(QStringLiteral("Token refresh failed. Aborting sync.")));
    EXPECT_FALSE(state.tokenRefreshFailed);
    EXPECT_EQ(server.requests().size(), c.requests);
    EXPECT_EQ(untrusted.bytesReceived(), 0);
    EXPECT_EQ(SyncSingleton::instance().pendingTrack(), 2);
}

INSTANTIATE_TEST_SUITE_P(Causes, PutOffRun,
                         ::testing::Values(PutOffCase{"LockHeld", PutOff::LockHeld,
                                                      "Another process is syncing this database", 0},
                                           PutOffCase{"LockCannotBeMade", PutOff::LockCannotBeMade,
                                                      "The sync lock cannot be made", 0},
                                           PutOffCase{"Offline", PutOff::Offline,
                                                      "The device reports no network", 0},
                                           PutOffCase{"NoStoredUser", PutOff::NoStoredUser,
                                                      "No user name and password are stored", 0},
                                           PutOffCase{"NoTables", PutOff::NoTables,
                                                      "The application settings could not be stored", 1},
                                           PutOffCase{"SilentServer", PutOff::SilentServer,
                                                      "The server did not answer the sign-in check", 2},
                                           PutOffCase{"UntrustedCertificate", PutOff::UntrustedCertificate,
                                                      "The sign-in check was not sent: The server's certificate "
                                                      "was refused: The certificate is self-signed, and untrusted",
                                                      0}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- failures in the main body

TEST_F(SyncFixture, ErrorInAStepIsReportedAndTheRunStateIsReset)
{
    // A person id stored as text cannot be read as the number it must be.
    exec("INSERT INTO Attendance VALUES ('x', 10, '2026-12-15', 1, 0, 0)");
    sync(3);

    ASSERT_EQ(reports.size(), 1);
    const ErrorReport &r = reports.first();
    EXPECT_EQ(r.tags, QStringList{QStringLiteral("Sync")});
    const QJsonObject &d = r.customData;
    EXPECT_EQ(d.keys().size(), 8);
    EXPECT_EQ(d.value("track").toInt(), 3);
    EXPECT_TRUE(d.value("lastSync").isNull());
    EXPECT_TRUE(d.value("stringOfLastSync").isNull());
    EXPECT_TRUE(d.value("stringStart").isString());
    EXPECT_TRUE(d.value("endDate").isString());
    EXPECT_EQ(d.value("tokenIsNull").toBool(true), false);
    EXPECT_EQ(d.value("appUsername").toString(), QString::fromLatin1(kUser));
    EXPECT_EQ(d.value("env").toString(), QStringLiteral("Production"));

    const FFAppState &state = FFAppState::instance();
    EXPECT_FALSE(SyncSingleton::instance().running());
    EXPECT_EQ(SyncSingleton::instance().pendingTrack(), 0); // a failed track is not kept
    EXPECT_FALSE(state.syncInProgress);
    EXPECT_FALSE(state.syncCompleted);
    EXPECT_FALSE(state.initialUploadFinished());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog"), 0);

    // The runner takes the next request as usual.
    exec("DELETE FROM Attendance");
    sync(2);
    EXPECT_TRUE(state.syncCompleted);
}

TEST_F(SyncFixture, RunWithAnUndecidedUploadLogsNoTime)
{
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    server.script("PUT", QStringLiteral("/api/attendance"), ScriptedReply::withStatus(500));
    sync(2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog"), 0);
    EXPECT_TRUE(FFAppState::instance().syncCompleted); // the rest of the run as usual

    server.clearScripts();
    sync(2);
    EXPECT_EQ(loggedTracks(*raw()), (QList<qint64>{2}));
}

TEST_F(SyncFixture, LoggedTimeIsTheImportStartInUtc)
{
    sync(2);
    const QString logged = scalar("SELECT SyncDate FROM SyncLog WHERE SyncTrack = 2").toString();
    EXPECT_TRUE(QDateTime::fromString(logged, QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).isValid()) << logged.toStdString();
    EXPECT_EQ(logged.size(), 19);
}

// ---- one run per database file across processes

// The kiosk's runs after a check-in must not wait for the next scan: a run
// refused because another process syncs the same file runs by itself soon
// after that process has let go of the lock.
bool keptRunHasEnded()
{
    const SyncSingleton &runner = SyncSingleton::instance();
    return !runner.running() && runner.pendingTrack() == 0 && FFAppState::instance().syncCompleted;
}

TEST_F(SyncFixture, RunRefusedWhileTheBackgroundTaskSyncsRunsWhenTheTaskHasEnded)
{
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    // The background task's sign-in check is slow: its run holds the lock meanwhile.
    server.script("GET", kSettingsPath, ScriptedReply::delayed(800), 1);
    std::unique_ptr<ChildProcess> task = startBackgroundTask(QStringLiteral(R"({"track":1})"));
    while (server.requestsTo("GET", kSettingsPath).isEmpty() && task->state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(server.requestsTo("GET", kSettingsPath).size(), 1);

    sync(2); // answers at once, without syncing
    EXPECT_EQ(server.requestsTo("GET", kSettingsPath).size(), 1);
    EXPECT_EQ(SyncSingleton::instance().pendingTrack(), 2);
    EXPECT_FALSE(FFAppState::instance().syncInProgress);

    EXPECT_EQ(finish(*task), 0);
    // The kept track runs with no new request; the row the task sent is not sent again.
    EXPECT_TRUE(QTest::qWaitFor(keptRunHasEnded, 10000)) << "the kept track never ran";
    EXPECT_EQ(loggedTracks(*raw()), (QList<qint64>{2}));
    EXPECT_EQ(server.requestsTo("PUT", QStringLiteral("/api/attendance")).size(), 1);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 1);
}

// Another process holds the lock while a check-in's run is refused; once it
// lets go, the check-in goes up with no new request.
TEST_F(SyncFixture, CheckInRefusedByTheLockGoesUpSoonAfterTheLockFrees)
{
    ChildProcess holder;
    holder.start(QStringLiteral(ROSTELA_SYNC_LOCK_HOLDER), {m_path});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_EQ(holder.nextLine(10000), "held");

    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    sync(1);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(SyncSingleton::instance().pendingTrack(), 1);

    QElapsedTimer sinceRelease;
    std::optional<qint64> uploadedAfter;
    QObject::connect(&server, &StandInServer::requestRecorded, [&](const RecordedRequest &r) {
        if (r.method == "PUT" && !uploadedAfter)
            uploadedAfter = sinceRelease.elapsed();
    });
    holder.write("release\n");
    ASSERT_EQ(holder.nextLine(10000), "released");
    sinceRelease.start();
    EXPECT_TRUE(QTest::qWaitFor(keptRunHasEnded, 10000)) << "the check-in never went up";
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 1);
    EXPECT_EQ(server.requestsTo("PUT", QStringLiteral("/api/attendance")).size(), 1);
    ASSERT_TRUE(uploadedAfter.has_value());
    RecordProperty("msFromReleaseToUpload", int(*uploadedAfter));
    EXPECT_TRUE(holder.endWithin(5000));
}

TEST_F(SyncFixture, BackgroundTaskAnswersSuccessWithoutSyncingWhileTheLockIsHeld)
{
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    std::unique_ptr<SyncPause> pause = runSync(stopSyncForLogOut());
    ASSERT_TRUE(pause->holdsLock());

    std::unique_ptr<ChildProcess> task = startBackgroundTask(QStringLiteral(R"({"track":3})"));
    EXPECT_EQ(finish(*task), 0);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog"), 0);
    pause.reset();

    // Without the pause the same task syncs.
    task = startBackgroundTask(QStringLiteral(R"({"track":3})"));
    EXPECT_EQ(finish(*task), 0);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 1);
    EXPECT_EQ(loggedTracks(*raw()), (QList<qint64>{3}));
}

// A server that drips its answer holds neither the run nor its lock beyond
// the limit of one request (1 s here).
class DrippingAnswer : public SyncFixture, public ::testing::WithParamInterface<std::pair<const char *, const char *>>
{
};

TEST_P(DrippingAnswer, EndsTheRunWithoutATimeAndFreesTheLock)
{
    const auto [method, path] = GetParam();
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    // 300 bytes at one per 300 ms: 90 s to the end.
    server.script(method, QString::fromLatin1(path), ScriptedReply::dripping(300, QByteArray(300, ' ')));

    sync(2);

    // Each dripped answer was cut short (a failed settings reload is followed by a sign-in and a second one).
    const qsizetype dripped = server.requestsTo(method, QString::fromLatin1(path)).size();
    EXPECT_GE(dripped, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.cutDrips() == dripped; }, 5000));
    EXPECT_FALSE(SyncSingleton::instance().running());
    EXPECT_TRUE(loggedTracks(*raw()).isEmpty());
    EXPECT_TRUE(syncLockIsFree()) << "the run's lock is free";

    server.clearScripts();
    sync(2);
    EXPECT_EQ(loggedTracks(*raw()), (QList<qint64>{2}));
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 1);
}

INSTANTIATE_TEST_SUITE_P(Requests, DrippingAnswer,
                         ::testing::Values(std::pair{"GET", "/api/applicationsetting"},
                                           std::pair{"PUT", "/api/attendance"}),
                         [](const auto &info) { return std::string(info.param.first); });

TEST_F(SyncFixture, LockLeftByADeadProcessIsTakenOver)
{
    // A lock file naming a process that no longer runs (its id is known
    // only while it runs).
    ChildProcess dead;
    dead.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=NoSuchTest")});
    ASSERT_TRUE(dead.waitForStarted());
    const qint64 gonePid = dead.processId();
    ASSERT_TRUE(dead.endWithin(10000));
    QFile f(SyncLock::lockPathFor(m_path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(gonePid > 0 ? gonePid : 999999) + "\n" + QCoreApplication::applicationName().toUtf8()
            + "\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    f.close();

    sync(2);
    EXPECT_EQ(loggedTracks(*raw()), (QList<qint64>{2}));
}

// A folder that takes no change any more while a run holds the lock (as one
// made read-only for a moment) keeps neither the next run nor log-out waiting
// for this process's own lock.
TEST_F(SyncFixture, AFolderTurnedReadOnlyDuringARunBlocksNothingLater)
{
    const QString folder = QFileInfo(m_path).path();
    std::unique_ptr<ScopedReadOnlyFolder> readOnly;
    // A run that writes nothing: a sign-in check that stores no setting, nothing to upload.
    ScriptedReply noSettings = ScriptedReply::withBody("[]");
    noSettings.delayMs = 200;
    server.script("GET", kSettingsPath, noSettings, 1);
    const QMetaObject::Connection once
        = QObject::connect(&server, &StandInServer::requestRecorded, [&](const RecordedRequest &r) {
              if (!readOnly && r.path == kSettingsPath.toLatin1())
                  readOnly = std::make_unique<ScopedReadOnlyFolder>(folder);
          });
    sync(1); // ends while the folder takes no change
    QObject::disconnect(once);
    ASSERT_TRUE(readOnly && readOnly->active());
    EXPECT_FALSE(SyncSingleton::instance().running());

    QCoro::Task<std::unique_ptr<SyncPause>> stopping = stopSyncForLogOut();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stopping.isReady(); }, 5000)) << "log-out waits for its own lock";
    std::unique_ptr<SyncPause> pause = runSync(std::move(stopping));
    EXPECT_TRUE(pause->holdsLock());
    pause.reset();
    readOnly.reset();

    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    sync(2);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 1);
    EXPECT_EQ(loggedTracks(*raw()), (QList<qint64>{2}));
}

// ---- log-out ends a running sync before the database is cleared

TEST_F(SyncFixture, PauseEndsTheRunningSyncAndHoldsLaterRequests)
{
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    exec("INSERT INTO Attendance VALUES (6, 10, '2026-12-15', 1, 0, 0)");
    server.script("PUT", QStringLiteral("/api/attendance"), ScriptedReply::delayed(300));
    bool putSeen = false;
    QObject::connect(&server, &StandInServer::requestRecorded, [&](const RecordedRequest &r) {
        if (r.method == "PUT")
            putSeen = true;
    });
    QCoro::Task<void> running = backgroundSync(2);
    while (!putSeen)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    std::unique_ptr<SyncPause> pause = runSync(stopSyncForLogOut());
    EXPECT_FALSE(SyncSingleton::instance().running());
    EXPECT_TRUE(running.isReady());
    runSync(SQLiteManager::instance().clearDatabase(DestructiveStep::LogOutClear));

    // Requests of the old account made during the clear are dropped.
    runSync(backgroundSync(2));
    EXPECT_EQ(SyncSingleton::instance().pendingTrack(), 0);
    pause.reset();

    EXPECT_EQ(server.requestsTo("PUT", QStringLiteral("/api/attendance")).size(), 1); // the second row was never sent
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog"), 0);
    EXPECT_FALSE(FFAppState::instance().syncCompleted);
    EXPECT_TRUE(reports.isEmpty()); // an ended run is no crash
}

TEST_F(SyncFixture, PauseAbortsTheRequestInFlight)
{
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    // A server that never answers, and no timeout to end the wait: only the
    // abort lets the pause return.
    InstallationSettings::instance().httpTimeoutSeconds = 3600;
    server.script("PUT", QStringLiteral("/api/attendance"), ScriptedReply::hanging());
    QCoro::Task<void> running = backgroundSync(2);
    while (server.requestsTo("PUT", QStringLiteral("/api/attendance")).isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    std::unique_ptr<SyncPause> pause = runSync(stopSyncForLogOut());
    EXPECT_TRUE(running.isReady());
    EXPECT_FALSE(SyncSingleton::instance().running());
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 2); // no answer: still waiting
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(SyncFixture, PauseWhileIdleReturnsAtOnce)
{
    std::unique_ptr<SyncPause> pause = runSync(stopSyncForLogOut());
    ASSERT_TRUE(pause);
    pause.reset();
    sync(2);
    EXPECT_TRUE(FFAppState::instance().syncCompleted);
}

// ---- the data window

struct SyncWindowCase
{
    QDate today;
    QDate windowEnd;
    QDate endOfMonth;
};

class SyncWindow : public ::testing::TestWithParam<SyncWindowCase>
{
};

TEST_P(SyncWindow, EndsOnTheLastDayOfTheNextMonth)
{
    const SyncWindowCase &c = GetParam();
    EXPECT_EQ(SyncSingleton::windowEndDate(c.today), c.windowEnd);
    EXPECT_EQ(SyncSingleton::endOfMonth(c.today), QDateTime(c.endOfMonth, QTime(0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Dates, SyncWindow,
                         ::testing::Values(SyncWindowCase{{2026, 12, 31}, {2027, 1, 31}, {2026, 12, 31}},
                                           SyncWindowCase{{2026, 1, 31}, {2026, 2, 28}, {2026, 1, 31}},
                                           SyncWindowCase{{2028, 1, 15}, {2028, 2, 29}, {2028, 1, 31}},
                                           SyncWindowCase{{2026, 3, 1}, {2026, 4, 30}, {2026, 3, 31}},
                                           SyncWindowCase{{2026, 10, 31}, {2026, 11, 30}, {2026, 10, 31}}));
