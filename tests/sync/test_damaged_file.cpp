// A sync that meets a damaged file fails as a run, and says so: the
// process's damage listener hears of it, and the background task's process
// ends with a failure for the scheduler that started it. So wherever the
// run meets it: at its first step, inside an import's write job, which
// catches its error to report the elements it skipped before it rethrows, or
// in an index of waiting rows that leaves out rows its table holds or holds
// others (a full run checks it against the table: never other rows sent, unsaid).
#include "support/child_process.h"
#include "support/damaged_file.h"
#include "sync_fixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QTest>
#include <functional>

namespace {

struct DamagedTable
{
    const char *name;
    std::function<void(const QString &path)> damage;
    // What the damage is told as.
    const char *said;
};

void PrintTo(const DamagedTable &c, std::ostream *os)
{
    *os << c.name;
}

class DamagedFile : public SyncFixture, public ::testing::WithParamInterface<DamagedTable>
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
             "PhotoConsent, SyncComplete) VALUES (1000, 14, 1, 'Ada', 'Lovelace', 1, 0, 0, 0, 1)");
        exec("INSERT INTO Attendance VALUES (1000, 10, '2026-12-15', 1, 0, 0)");
        // The run's first import writes this agreement.
        server.setData(QStringLiteral("/api/agreement"),
            QJsonArray { QJsonObject { { "agreementReference", "DD-1" }, { "payerFirstName", "Bo" } } });
    }
    void TearDown() override
    {
        SQLiteManager::instance().setDamageListener({});
        SyncFixture::TearDown();
    }
};

} // namespace

TEST_P(DamagedFile, ASyncStepThatMeetsItTellsTheDamageListener)
{
    QStringList told;
    SQLiteManager::instance().setDamageListener([&told](const QString &reason) { told << reason; });
    const int failedBefore = SyncSingleton::instance().failedRuns();
    ASSERT_NO_FATAL_FAILURE(GetParam().damage(m_path));
    sync(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 5000)) << "the damage listener was never told";
    EXPECT_TRUE(told.first().contains(GetParam().said)) << told.first().toStdString();
    EXPECT_GT(SyncSingleton::instance().failedRuns(), failedBefore);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog WHERE SyncDate IS NOT NULL"), 0);
    // The check-in went up, or it still waits in its table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance NOT INDEXED WHERE SyncComplete IN (0, 2)")
            + qint64(server.requestsTo("PUT", "/api/attendance").size()),
        1);
    // Told once for the file, however many steps meet it after.
    sync(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 1);
}

TEST_P(DamagedFile, TheBackgroundTaskEndsWithAFailure)
{
    ASSERT_NO_FATAL_FAILURE(GetParam().damage(m_path));
    std::unique_ptr<ChildProcess> task = startBackgroundTask(QStringLiteral(R"({"track":3})"));
    QDeadlineTimer bound(20000);
    while (task->state() != QProcess::NotRunning && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(task->state(), QProcess::NotRunning) << "the background task had not ended after 20 s";
    EXPECT_EQ(task->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(task->exitCode(), 0);
    EXPECT_TRUE(task->standardError().contains(GetParam().said));
}

INSTANTIATE_TEST_SUITE_P(Where, DamagedFile,
    ::testing::Values(
        DamagedTable { "AtTheFirstStep", [](const QString &path) { overwriteFirstPage(path, "Person"); }, "malformed" },
        DamagedTable {
            "InAnImportsWrite", [](const QString &path) { overwriteFirstPage(path, "Agreement"); }, "malformed" },
        DamagedTable { "InAnIndexOfWaitingRows",
            [](const QString &path) { loseWaitingRowsFromIndex(path, "Attendance"); }, "ixWaitingAttendance" },
        // As many rows as the table, one of them sent already and another left out.
        DamagedTable { "InAnIndexThatHoldsAnotherRow",
            [](const QString &path) {
                SqliteDatabase::open(path)->execute("INSERT INTO Attendance VALUES (1000, 11, '2026-12-14', 1, 0, 1)");
                swapWaitingRowInIndex(path, "Attendance");
            },
            "ixWaitingAttendance" }),
    [](const auto &info) { return std::string(info.param.name); });
