// A sync that meets a damaged file fails as a run, and says so: the
// process's damage listener hears of it, and the background task's process
// ends with a failure for the scheduler that started it.
#include "support/damaged_file.h"
#include "sync_fixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

namespace {

class DamagedFile : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
             "PhotoConsent, SyncComplete) VALUES (1000, 14, 1, 'Ada', 'Lovelace', 1, 0, 0, 0, 1)");
        exec("INSERT INTO Attendance VALUES (1000, 10, '2026-12-15', 1, 0, 0)");
    }
    void TearDown() override
    {
        SQLiteManager::instance().setDamageListener({});
        SyncFixture::TearDown();
    }
};

} // namespace

TEST_F(DamagedFile, ASyncStepThatMeetsItTellsTheDamageListener)
{
    QStringList told;
    SQLiteManager::instance().setDamageListener([&told](const QString &reason) { told << reason; });
    ASSERT_NO_FATAL_FAILURE(overwriteFirstPage(m_path, "Person"));
    sync(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 5000));
    EXPECT_TRUE(told.first().contains("malformed")) << told.first().toStdString();
    EXPECT_EQ(SyncSingleton::instance().failedRuns() > 0, true);
    // Told once for the file, however many steps meet it after.
    sync(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(told.size(), 1);
}

TEST_F(DamagedFile, TheBackgroundTaskEndsWithAFailure)
{
    ASSERT_NO_FATAL_FAILURE(overwriteFirstPage(m_path, "Person"));
    std::unique_ptr<QProcess> task = startBackgroundTask(QStringLiteral(R"({"track":3})"));
    QDeadlineTimer bound(20000);
    while (task->state() != QProcess::NotRunning && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(task->state(), QProcess::NotRunning) << "the background task had not ended after 20 s";
    EXPECT_EQ(task->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(task->exitCode(), 0);
    EXPECT_TRUE(task->readAllStandardError().contains("malformed"));
}
