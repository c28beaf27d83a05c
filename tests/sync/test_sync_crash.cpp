// A syncing process killed outright (SIGKILL) at chosen points, then started
// again: the file stays sound, nothing waiting for upload is lost, what was
// committed stays, and the next run completes.
#include "sync_fixture.h"
#include "support/child_process.h"
#include "support/test_files.h"

#include "core/clock.h"
#include "db/schema.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QtEndian>

namespace {

// The checks below take a page to hold 1000 people, so 1500 is one full page and then 500; a kill
// at page 2 leaves exactly 1000.
constexpr int kPeople = 1500; // two pages
// The checks below take attendance to be committed 100 rows at a time, so 1000 rows give ten
// commits and a killed import leaves a multiple of 100.
constexpr int kServerAttendance = 1000; // ten commits
// Dates inside the data window, whenever the test runs.
QString today()
{
    return Clock::instance().nowLocal().date().toString(QStringLiteral("yyyy-MM-dd"));
}
QString yesterday()
{
    return Clock::instance().nowLocal().date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
}
// The parent puts the database path and the server root into these variables in runChild, and the
// child reads them back; without them the child refuses to run.
const char *kChildDb = "ROSTELA_CRASH_CHILD_DB";
const char *kChildRoot = "ROSTELA_CRASH_CHILD_ROOT";

} // namespace

// The syncing process: one track-3 run against the parent's stand-in server.
// Not a test of its own: the ChildProcess suites are left out of the test list
// and run only by the test that starts them.
TEST(ChildProcessSyncCrash, RunsOneSync)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty(kChildDb)) << "started without the parent's database";
    // The child opens the parent's file and then sets it up, so the schema is in place even if an
    // earlier killed run broke off.
    runSync(SQLiteManager::instance().initialize(qEnvironmentVariable(kChildDb)));
    runSync(SQLiteManager::instance().setupDatabase());
    FFDevEnvironmentValues::instance().ApiRoot = qEnvironmentVariable(kChildRoot);
    InstallationSettings::instance().httpTimeoutSeconds = 10;
    SyncFixture::signInDevice();
    // The stop flag is cleared and the online check forced true, so the child's run is never put
    // off before its main body.
    FFAppState::instance().shouldStopSync = false;
    SyncSingleton::instance().setOnlineCheck([] { return true; });
    runSync(backgroundSync(3));
    runSync(SyncSingleton::instance().pause()).reset(); // lets the clean-up finish
    runSync(SQLiteManager::instance().close());
}

// The three moments: when the second person page is asked for, while the attendance import is
// committing, and while an upload waits for an answer that never comes.
enum class KillPoint { PersonPage2, AttendanceImport, Upload };

class SyncCrash : public ::testing::TestWithParam<KillPoint>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("varnrosteladb.db"));
        {
            // The handle lives only in this block, so the file is closed before any child opens
            // it.
            auto db = SqliteDatabase::open(m_path);
            performSetupDatabase(*db);
            // Three check-ins not yet uploaded.
            for (int p = 1; p <= 3; ++p)
                db->execute("INSERT INTO Attendance VALUES (?, 10, ?, 1, 0, 0)", { p, today() });
        }
        ASSERT_TRUE(server.listen());
        server.setAccount(SyncFixture::kUser, SyncFixture::kPassword, SyncFixture::kToken,
            QStringLiteral("2099-01-01T00:00:00Z"));
        QJsonArray people;
        for (int i = 1; i <= kPeople; ++i)
            people.append(QJsonObject { { "personId", i }, { "firstName", "P" }, { "lastName", "Q" },
                { "barcodes", QJsonArray { QStringLiteral("B%1").arg(i) } } });
        server.setData("/api/person", people);
        QJsonArray attendance;
        for (int i = 1; i <= kServerAttendance; ++i)
            attendance.append(QJsonObject { { "personId", i }, { "sessionId", 20 }, { "sessionDate", yesterday() },
                { "isAttended", true } });
        server.setData("/api/attendance", attendance);
    }

    // Runs the child to its end, killing it when `killNow` says so.
    int runChild(const std::function<bool(const RecordedRequest &)> &killAt = {})
    {
        // Starts this same executable, filtered to the child test, and waits until it finishes or
        // the 60 s guard fires. Each request the server records is offered to killAt, and only the
        // first match calls onKillPoint.
        ChildProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildDb, m_path);
        env.insert(kChildRoot, server.root());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bool killed = false;
        const QMetaObject::Connection watch
            = QObject::connect(&server, &StandInServer::requestRecorded, [&](const RecordedRequest &r) {
                  // `killed` makes the kill happen once, even when later requests match too.
                  if (killAt && !killed && killAt(r)) {
                      killed = true;
                      onKillPoint(child);
                  }
              });
        QEventLoop loop;
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(60000);
        child.start(QCoreApplication::applicationFilePath(), { "--gtest_filter=ChildProcessSyncCrash.RunsOneSync" });
        loop.exec();
        // The handler captures locals by reference, so it is disconnected before they go out of
        // scope.
        QObject::disconnect(watch);
        // Only the guard's timeout leaves the child running here; it is killed and the case fails.
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
            ADD_FAILURE() << "the child did not end";
        }
        m_killed = killed;
        // A killed child ends with CrashExit, which becomes -1. A finished child's exit code is 0
        // only if its test passed.
        return child.exitStatus() == QProcess::CrashExit ? -1 : child.exitCode();
    }

    // At the attendance import the kill waits until its commits are under way
    // (polled after the server has answered, never inside its handler).
    void onKillPoint(QProcess &child)
    {
        // The person page and upload points kill at once, from inside the request handler.
        if (GetParam() != KillPoint::AttendanceImport) {
            child.kill();
            return;
        }
        // Polls every millisecond until committedWrites is three above its value at the GET, or
        // the child has ended. The timer belongs to the child, so it is deleted along with it.
        const quint32 start = committedWrites(m_path);
        auto *poll = new QTimer(&child);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, start, &child] {
            if (committedWrites(m_path) >= start + 3 || child.state() != QProcess::Running) {
                poll->stop();
                child.kill();
            }
        });
        poll->start(1);
    }

    // Each check opens its own connection after the child has ended.
    QString integrity() { return SqliteDatabase::open(m_path)->scalar("PRAGMA integrity_check").toString(); }
    qint64 count(const char *sql) { return SqliteDatabase::open(m_path)->scalar(sql).toLongLong(); }

    QTemporaryDir m_dir;
    QString m_path;
    StandInServer server;
    bool m_killed = false;
};

TEST_P(SyncCrash, KilledRunLosesNothingAndTheNextCompletes)
{
    std::function<bool(const RecordedRequest &)> at;
    switch (GetParam()) {
    case KillPoint::PersonPage2:
        at = [](const RecordedRequest &r) { return r.path == "/api/person" && r.rawQuery.contains("page=2"); };
        break;
    case KillPoint::AttendanceImport:
        at = [](const RecordedRequest &r) { return r.method == "GET" && r.path == "/api/attendance"; };
        break;
    case KillPoint::Upload:
        // The PUT never gets an answer, so the kill comes while the three check-ins are taken for
        // upload but not yet settled.
        server.script("PUT", "/api/attendance", ScriptedReply::hanging());
        at = [](const RecordedRequest &r) { return r.method == "PUT" && r.path == "/api/attendance"; };
        break;
    }
    const int first = runChild(at);
    ASSERT_TRUE(m_killed) << "the kill point was never reached";
    EXPECT_EQ(first, -1);

    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 10 AND Attended = 1"), 3)
        << "the check-ins are all still there";
    // A killed run never logs a time, whichever point it was killed at.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog WHERE SyncDate IS NOT NULL"), 0);
    const qint64 people = count("SELECT COUNT(*) FROM Person");
    const qint64 imported = count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 20");
    // Partial commits are never seen: people come in whole pages and attendance in whole hundreds.
    EXPECT_EQ(people % 1000, 0) << "only whole pages";
    EXPECT_EQ(imported % 100, 0) << "only whole hundreds";
    switch (GetParam()) {
    case KillPoint::PersonPage2:
        EXPECT_EQ(people, 1000) << "the first page was committed";
        EXPECT_EQ(count("SELECT COUNT(*) FROM Barcode"), 1000);
        break;
    case KillPoint::AttendanceImport:
        EXPECT_GE(imported, 200) << "the kill came after the third commit had begun";
        EXPECT_LT(imported, kServerAttendance);
        break;
    case KillPoint::Upload:
        EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 10 AND SyncComplete = 2"), 3)
            << "taken for upload, to be sent again";
        break;
    }

    // The scripts are dropped so the second run gets plain answers. The requests are cleared so
    // that the PUT count below covers only the second run.
    server.clearScripts();
    server.clearRequests();
    // The second child must finish its test with no failure, then log track 3 with every person,
    // every server row and the three check-ins uploaded.
    EXPECT_EQ(runChild(), 0);
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog WHERE SyncTrack = 3 AND SyncDate IS NOT NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), kPeople);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 20"), kServerAttendance);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SessionId = 10 AND Attended = 1 AND SyncComplete = 1"), 3);
    if (GetParam() == KillPoint::Upload) {
        EXPECT_EQ(server.requestsTo("PUT", "/api/attendance").size(), 3) << "the undecided uploads went again";
    }
}

INSTANTIATE_TEST_SUITE_P(Points, SyncCrash,
    ::testing::Values(KillPoint::PersonPage2, KillPoint::AttendanceImport, KillPoint::Upload),
    [](const auto &info) {
        switch (info.param) {
        case KillPoint::PersonPage2: return std::string("DuringPersonPage2");
        case KillPoint::AttendanceImport: return std::string("DuringAttendanceImport");
        case KillPoint::Upload: return std::string("DuringAnUpload");
        }
        // Reached only by a value outside the three cases; it keeps every path returning a name.
        return std::string();
    });

#endif
