/*
 * Tests the manager's clearing and backup operations on a file that is opened and set up before
 * each test. Two helpers find the tables to work on from the file's own catalogue and column
 * types. One seeds a row into each table other than Version, and the other counts rows across
 * those same tables, so no test lists tables by hand. The clearing tests cover emptying with the
 * schema kept, a write that arrives during a clearing, waiting rows that keep coming back, and a
 * delete that fails. The backup tests compare the returned bytes with the file on disk, remove the
 * file, and take copies while two connections write.
 */
#include "db_fixture.h"

#include "db/database_error.h"

#include <QFile>
#include <atomic>
#include <thread>

namespace {
// A row in each of the 29 data tables, values by declared type.
void seedEveryTable(SqliteDatabase &db)
{
    // The tables come from sqlite_master, so a table added by a later schema step is seeded
    // without any change here.
    for (const SqliteRow &t : db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'Version'")) {
        const QString table = t.textValue("name").value();
        QStringList names, marks;
        QVariantList values;
        for (const SqliteRow &c : db.query("SELECT name, type FROM pragma_table_info(?)", { table })) {
            names << c.textValue("name").value();
            marks << "?";
            // The match ignores case but needs the exact word integer, so INTEGER matches and int
            // does not; any other declared type gets the text x.
            if (c.textValue("type").value().compare("integer", Qt::CaseInsensitive) == 0)
                values << QVariant(qint64(0)); // SyncComplete 0: waiting for upload
            else
                values << QVariant(QStringLiteral("x"));
        }
        db.execute(
            ("INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")").toStdString(),
            values);
    }
}

// This counts the same set of tables that seedEveryTable fills, so right after seeding it equals
// the number of those tables.
qint64 rowsInDataTables(SqliteDatabase &db)
{
    qint64 total = 0;
    for (const SqliteRow &t : db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'Version'"))
        total += db.scalar(("SELECT count(*) FROM " + t.textValue("name").value()).toStdString()).toLongLong();
    return total;
}
}

class Maintenance : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        openAndSetUp();
    }
};

// ---- clearing ------------------------------------------------------------

TEST_F(Maintenance, ClearingEmptiesEveryDataTableAndKeepsTheSchema)
{
    seedEveryTable(*raw());
    // 29 is one seeded row per data table.
    ASSERT_EQ(rowsInDataTables(*raw()), 29);
    // Confirms that the seeded rows count as data to upload, so the clearing below runs with
    // waiting rows present.
    ASSERT_TRUE(runSync(db().anyDataToUpload()));

    runSync(db().clearDatabase(DestructiveStep::LogOutClear));

    EXPECT_EQ(rowsInDataTables(*raw()), 0);
    for (const auto &r : runSync(db().getTableCounts()))
        EXPECT_EQ(r.recordCount(), 0) << r.tableName().toStdString();
    EXPECT_EQ(readSchemaVersion(*raw()), 20);
    EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE type = 'view' AND name = 'vwPeopleOvertraining'"), 1);
    // A setup run after the clearing finds no step left, which shows the clearing kept the file at
    // the current schema version.
    int stepsRun = 0;
    runSync(db().run([&stepsRun](SqliteDatabase &d) { performSetupDatabase(d, [&stepsRun](int) { ++stepsRun; }); }));
    EXPECT_EQ(stepsRun, 0);
}

TEST_F(Maintenance, AWaitingRowWrittenDuringTheClearingIsClearedByASecondRound)
{
    seedEveryTable(*raw());
    // Holding the task without awaiting it lets the late write below be issued while the clearing
    // is still pending.
    QCoro::Task<QList<GuardOutcome>> clearing = db().clearDatabase(DestructiveStep::LogOutClear);
    // Queued behind the first round's transaction, ahead of its check.
    QFuture<void> lateWrite
        = db().run([](SqliteDatabase &d) { d.execute("INSERT INTO SessionPerson VALUES (5, 5, 0)"); });
    runSync(std::move(clearing));
    // The clearing returns only after the late write has run, and the row that write added is gone
    // as well.
    EXPECT_TRUE(lateWrite.isFinished());
    EXPECT_EQ(rowsInDataTables(*raw()), 0);
}

TEST_F(Maintenance, ClearingEndsWithAnErrorWhenWaitingRowsKeepComing)
{
    // Every round leaves a new waiting note behind.
    raw()->executeScript("INSERT INTO StudentNote VALUES (1, 1, '2026-01-01T00:00:00', 'again', 'u', 0);"
                         "CREATE TRIGGER Again AFTER DELETE ON StudentNote BEGIN "
                         "INSERT INTO StudentNote VALUES (1, 1, '2026-01-01T00:00:00', 'again', 'u', 0); END");
    // Because the trigger puts a waiting row back after each delete, the waiting count never
    // reaches zero, and the test expects the clearing to give up with the round limit named in its
    // message.
    try {
        runSync(db().clearDatabase(DestructiveStep::LogOutClear));
        FAIL() << "the clearing did not end with an error";
    } catch (const DatabaseError &e) {
        EXPECT_STREQ(e.what(),
            "The database could not be cleared: rows waiting for upload were still being written "
            "after 5 rounds");
    }
}

TEST_F(Maintenance, AFailingDeleteEmptiesNoTable)
{
    seedEveryTable(*raw());
    // RAISE(ABORT) makes only the Tag delete fail, and its text becomes the error the caller sees.
    raw()->executeScript("CREATE TRIGGER Refuse BEFORE DELETE ON Tag BEGIN SELECT RAISE(ABORT, 'tag kept'); END");
    try {
        runSync(db().clearDatabase(DestructiveStep::LogOutClear));
        FAIL();
    } catch (const DatabaseError &e) {
        EXPECT_STREQ(e.what(), "tag kept");
    }
    // All 29 rows remain, so the deletes already done in other tables were undone together with
    // the failed one.
    EXPECT_EQ(rowsInDataTables(*raw()), 29);
}

// ---- backup --------------------------------------------------------------

TEST_F(Maintenance, TheBackupIsTheFileOnDiskNamedRostelaBackup)
{
    seedEveryTable(*raw());
    // The backup comes back as an uploaded-file value with a fixed name, no original file name and
    // no image fields set.
    const FFUploadedFile file = runSync(db().getDatabaseBackupFile());
    EXPECT_EQ(file.name, QStringLiteral("rostela_backup.db"));
    EXPECT_EQ(file.originalFilename, QString());
    EXPECT_FALSE(file.height || file.width || file.blurHash);
    QFile onDisk(m_path);
    ASSERT_TRUE(onDisk.open(QIODevice::ReadOnly));
    // The bytes must match the file on disk byte for byte, read after the seeding.
    EXPECT_EQ(file.bytes, onDisk.readAll());
}

TEST_F(Maintenance, TheBackupOfAMissingFileFailsWithItsPath)
{
    ASSERT_TRUE(QFile::remove(m_path)); // the connection stays open on the unlinked file
    try {
        runSync(db().getDatabaseBackupFile());
        FAIL();
    } catch (const std::exception &e) {
        // The test expects the failure even though the open connection could still read the
        // unlinked file, and the message ends with the configured path.
        EXPECT_EQ(QString::fromStdString(e.what()), "Database file not found at: " + m_path);
    }
}

TEST_F(Maintenance, ABackupTakenDuringWritesIsConsistent)
{
    std::atomic<bool> stop { false };
    std::atomic<int> written { 0 };
    // Raised as each copy starts, and at the stop.
    std::atomic<int> copyTurns { 0 };
    // Each call raises the turn count and wakes a writer that is blocked in wait, letting it write
    // one more batch.
    const auto nextTurn = [&copyTurns] {
        ++copyTurns;
        copyTurns.notify_all();
    };
    // Another connection (as the background task's would) writes batch after batch.
    std::thread writer([this, &stop, &written, &copyTurns] {
        // A connection of its own on the same file, so its writes compete for SQLite's file lock
        // with the manager's connection.
        auto other = SqliteDatabase::open(m_path);
        try {
            int turn = 0;
            for (qint64 batch = 0; !stop; ++batch) {
                QList<QVariantList> rows;
                for (qint64 i = 0; i < 50; ++i)
                    rows << QVariantList { batch * 50 + i, QString("note %1").arg(i).repeated(20) };
                // Each batch of 50 rows goes in as one unit, and the copy check relies on this: a
                // copy holding part of a batch would show a count that is not a multiple of 50.
                other->executeBatch("INSERT INTO LookupGender (GenderId, Description) VALUES (?, ?)", rows);
                ++written;
                // One batch per copy, written while that copy is taken: back-to-back transactions would starve
                // every other connection.
                copyTurns.wait(turn);
                // wait returns once the count differs from turn; reading the count afresh means
                // turns raised while the batch ran are not waited for again.
                turn = copyTurns.load();
            }
        } catch (const std::exception &e) {
            ADD_FAILURE() << "writer: " << e.what();
        }
    });
    QList<QFuture<void>> ownWrites;
    int copies = 0;
    // Writes the backup bytes to a file of their own and opens that file with SQLite, so each copy
    // is judged by SQLite's own checks rather than compared with a file that keeps changing.
    const auto checkCopy = [this](const QByteArray &bytes, int i) {
        const QString path = m_dir.filePath(QStringLiteral("copy%1.db").arg(i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        auto copy = SqliteDatabase::open(path);
        EXPECT_EQ(copy->scalar("PRAGMA integrity_check").toString(), "ok") << "copy " << i;
        // Whole batches only.
        EXPECT_EQ(copy->scalar("SELECT count(*) FROM LookupGender").toLongLong() % 50, 0);
        EXPECT_EQ(readSchemaVersion(*copy), 20);
        copy.reset();
        QFile::remove(path);
    };
    // The loop takes at least 20 copies and then keeps going until the writer has finished 20
    // batches, stopping at 2000 copies at most.
    try {
        // Copies until the writer has been at work for a while.
        for (; copies < 20 || (written < 20 && copies < 2000); ++copies) {
            // Writes of this process interleave as well.
            ownWrites << db().run([copies](SqliteDatabase &d) {
                d.execute("INSERT INTO Client (ClientId, ClientName) VALUES (?, 'c')", { copies });
            });
            // Releases the writer for one batch, to be written while this copy is taken.
            nextTurn();
            checkCopy(runSync(db().getDatabaseBackupFile()).bytes.value(), copies);
        }
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    stop = true;
    // The final turn wakes a writer that is blocked in wait so it can see stop, and join can then
    // return.
    nextTurn();
    writer.join();
    // Each of this process's own inserts is awaited, so a failure in any of them is reported.
    for (QFuture<void> &w : ownWrites)
        EXPECT_NO_THROW(runSync(std::move(w)));
    EXPECT_GE(written.load(), 20);
}
