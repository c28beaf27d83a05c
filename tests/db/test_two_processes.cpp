/*
 * Checks that writers on one file wait for each other's locks instead of failing. One test blocks
 * on another connection's exclusive transaction; the other has a child process write while the
 * fixture inserts 150 rows of its own.
 */
#include "db_fixture.h"
#include "support/child_process.h"

#include <QProcess>
#include <QTimer>

// A lock held by another connection is waited for (busy_timeout), not failed.
TEST_F(DbFixture, AWriteWaitsForALockHeldByAnotherConnection)
{
    openAndSetUp();
    auto other = raw();
    other->execute("BEGIN EXCLUSIVE");
    other->execute("INSERT INTO LookupGender (GenderId, Description) VALUES (1, 'other')");

    // Queued while the other connection's EXCLUSIVE lock is held, so this insert must block until
    // the commit below.
    QFuture<void> write = db().run(
        [](SqliteDatabase &d) { d.execute("INSERT INTO LookupGender (GenderId, Description) VALUES (2, 'ours')"); });
    // The other side finishes its transaction while ours is already waiting.
    QTimer::singleShot(300, [&other] { other->execute("COMMIT"); });
    // A lock error reported instead of waited out would throw here.
    EXPECT_NO_THROW(runSync(std::move(write)));
    EXPECT_EQ(count("SELECT count(*) FROM LookupGender"), 2);
}

TEST_F(DbFixture, TwoProcessesWriteOneFileAndLoseNothing)
{
    openAndSetUp();
    ChildProcess child;
    child.start(QStringLiteral(DB_WRITER_PROCESS), { m_path, "10000", "150" });
    ASSERT_TRUE(child.waitForStarted());

    QList<QFuture<void>> writes;
    for (qint64 id = 0; id < 150; ++id)
        writes << db().run([id](SqliteDatabase &d) {
            d.execute("INSERT INTO LookupGender (GenderId, Description) VALUES (?, 'parent')", { id });
        });
    for (QFuture<void> &w : writes)
        EXPECT_NO_THROW(runSync(std::move(w)));

    ASSERT_TRUE(child.endWithin(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM LookupGender WHERE Description = 'parent'"), 150);
    EXPECT_EQ(count("SELECT count(*) FROM LookupGender WHERE Description = 'child'"), 150);
    // Both sides' 150 rows must survive, and the file must pass SQLite's integrity check.
    EXPECT_EQ(raw()->scalar("PRAGMA integrity_check").toString(), "ok");
}
