/*
 * Tests how the database manager opens its file, how its job worker behaves, and how it reports
 * damage. The opening tests cover creating folders and the file, the connection settings, the
 * default path, a file that is not a database, folders that cannot be made, and owner-only rights,
 * including the copy a clearing keeps. The worker tests check that calls before initialize or
 * after close fail without touching the file, that jobs run in the order issued, and how rows and
 * bound values come back. They also check that errors carry SQLite's code and text, and that a
 * failed transaction, batch or unfinished transaction leaves no rows. The last tests check that
 * damage to the open file reaches the damage listener whichever way a job meets it, and that
 * damage to another file does not.
 */
#include "db_fixture.h"

#include "db/database_error.h"
#include "db/queries/read_query.h"
#include "support/damaged_file.h"
#include "support/file_mode.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <sqlite3.h>

namespace {
// Queues a query job on the manager and awaits its rows. sql is captured by value because the job
// can run after this coroutine has suspended and its own copy of sql is gone.
QCoro::Task<QList<SqliteRow>> readAll(SQLiteManager &m, std::string sql)
{
    auto rows = m.run([sql](SqliteDatabase &d) { return d.query(sql); });
    co_return co_await rows;
}
}

// ---- opening --------------------------------------------------------------

TEST_F(DbFixture, OpenCreatesMissingFoldersAndFile)
{
    // m_path lies under folders that do not exist yet, so initialize has to create the folders as
    // well as the file.
    EXPECT_FALSE(QFileInfo::exists(m_path));
    runSync(db().initialize(m_path));
    EXPECT_TRUE(db().isInitialized());
    EXPECT_TRUE(QFileInfo::exists(m_path));
}

TEST_F(DbFixture, OpenSetsJournalSynchronousAndBusyTimeout)
{
    runSync(db().initialize(m_path));
    const auto settings
        = runSync(readAll(db(), "SELECT * FROM pragma_journal_mode, pragma_synchronous, pragma_busy_timeout"));
    ASSERT_EQ(settings.size(), 1);
    EXPECT_EQ(settings[0].data().at(0).second.toString(), "delete");
    EXPECT_EQ(settings[0].data().at(1).second.toLongLong(), 2); // FULL
    EXPECT_EQ(settings[0].data().at(2).second.toLongLong(), 5000);
}

TEST(DbPath, DefaultPathFollowsTheWorkingDirectory)
{
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString path = SQLiteManager::defaultDatabasePath();
    // The old directory is put back before any check, so a failing expectation cannot leave the
    // process inside the temporary folder.
    QDir::setCurrent(before);
    // The expected value uses the canonical form of the temporary folder, since the current
    // directory comes back with symbolic links resolved.
    EXPECT_EQ(QDir::fromNativeSeparators(path),
        QDir(dir.path()).canonicalPath() + "/assets/sqlite_db_files/varnrosteladb.db");
}

TEST_F(DbFixture, AFileThatIsNotADatabaseFailsClearlyAndIsKept)
{
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QFile f(m_path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A non-empty file whose header is not SQLite's, so SQLite reports it as not a database
    // instead of treating it as a new, empty one.
    const QByteArray junk(8192, 'x');
    f.write(junk);
    f.close();
    try {
        runSync(db().initialize(m_path));
        FAIL() << "opened a file that is not a database";
    } catch (const DatabaseError &e) {
        // The mask keeps only the primary result code, so an extended code built on SQLITE_NOTADB
        // matches as well.
        EXPECT_EQ(e.code() & 0xff, SQLITE_NOTADB);
        EXPECT_NE(QString::fromStdString(e.what()).indexOf(m_path), -1);
    }
    EXPECT_FALSE(db().isInitialized());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk); // nothing of it is lost
}

TEST_F(DbFixture, AFolderThatCannotBeCreatedFailsClearly)
{
    // A plain file takes the name of the first folder the database path needs, so that folder
    // cannot be created.
    QFile blocker(m_dir.filePath("assets"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    try {
        runSync(db().initialize(m_path));
        FAIL();
    } catch (const DatabaseError &e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("Cannot create the database folder")) << e.what();
    }
}

// Names, birth dates, phones and medical conditions: owner-only, whether the
// file is new or was left readable by an earlier version.
TEST_F(DbFixture, TheDatabaseFolderAndFileAreTheOwnersAlone)
{
    const QString folder = m_dir.filePath("data");
    const QString file = folder + "/varnrosteladb.db";
    runSync(db().initialize(file));
    runSync(db().setupDatabase());
    EXPECT_EQ(QFile::permissions(folder) & 0x0077, QFileDevice::Permissions()); // nothing for group or others
    EXPECT_TRUE(isOwnerOnly(file));
    runSync(db().close());

    // Opens the folder to reading and entering, and the file to reading, for group and others; the
    // second initialize must take those rights away again.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7755));
    QFile::setPermissions(file, QFileDevice::Permissions(0x6644));
    runSync(db().initialize(file));
    EXPECT_EQ(QFile::permissions(folder) & 0x0077, QFileDevice::Permissions()); // nothing for group or others
    EXPECT_TRUE(isOwnerOnly(file));
    // The copy kept aside of waiting rows holds the same data, and is the owner's alone too.
    SqliteDatabase::open(file)->execute("INSERT INTO SessionNote VALUES (1, '2026-01-01', 'n', 'u', 0)");
    const QList<GuardOutcome> kept = runSync(db().clearDatabase(DestructiveStep::LogOutClear));
    // A single outcome is expected, and its keptPath names the copy.
    ASSERT_EQ(kept.size(), 1);
    const QString copy = kept.first().keptPath;
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(file).absolutePath());
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith("varnrosteladb-kept-"));
    EXPECT_TRUE(isOwnerOnly(copy));
    // The copy still holds the waiting row that the clearing removed from the live file.
    EXPECT_EQ(SqliteDatabase::open(copy)->scalar("SELECT count(*) FROM SessionNote").toInt(), 1);
}

TEST_F(DbFixture, AFolderThatCannotBeWrittenFailsClearly)
{
    // A file where the folder should be: no folder can be made or written
    // there, whatever rights the tests run with (CI runs them as root).
    const QString blocked = m_dir.filePath("blocked");
    QFile stand(blocked);
    ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
    stand.close();
    // Both a folder nested below the plain file and the plain file used directly as a folder must
    // fail.
    EXPECT_THROW(runSync(db().initialize(blocked + "/sub/varnrosteladb.db")), DatabaseError);
    EXPECT_THROW(runSync(db().initialize(blocked + "/varnrosteladb.db")), DatabaseError);
    // The failed attempts leave the blocking file as it was.
    EXPECT_TRUE(QFileInfo(blocked).isFile());
}

// ---- the worker -----------------------------------------------------------

TEST_F(DbFixture, AnOperationBeforeInitialiseFailsAsNotInitialised)
{
    EXPECT_THROW(runSync(db().getTableCounts()), DatabaseNotInitialisedError);
    EXPECT_THROW(runSync(db().setupDatabase()), DatabaseNotInitialisedError);
    EXPECT_FALSE(QFileInfo::exists(m_path)); // no operation opens the file by itself
}

TEST_F(DbFixture, AnOperationAfterCloseFailsAsNotInitialised)
{
    runSync(db().initialize(m_path));
    runSync(db().close());
    // After close the manager is back in the uninitialised state, so calls fail exactly as they do
    // before initialize.
    EXPECT_THROW(runSync(db().anyDataToUpload()), DatabaseNotInitialisedError);
}

TEST_F(DbFixture, AWriteIssuedWithoutWaitingIsSeenByTheNextRead)
{
    openAndSetUp();
    // Issued and dropped: the job is queued at the call, before any suspension.
    for (int track = 1; track <= 4; ++track)
        db().addSyncLog(QStringLiteral("2026-01-0%1T00:00:00").arg(track), track);
    // The read can see the fourth date only if all four unawaited writes ran before it.
    const auto rows = runSync(db().getSyncLog(1));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].syncDate(), QStringLiteral("2026-01-04T00:00:00"));
}

TEST_F(DbFixture, JobsRunInTheOrderIssued)
{
    runSync(db().initialize(m_path));
    QList<QFuture<void>> pending;
    // The table is created and awaited first, so none of the 200 inserts can run before it exists.
    runSync(db().run([](SqliteDatabase &d) { d.executeScript("CREATE TABLE T (Seq integer)"); }));
    for (qint64 i = 0; i < 200; ++i)
        pending << db().run([i](SqliteDatabase &d) { d.execute("INSERT INTO T (Seq) VALUES (?)", { i }); });
    // Ordering by rowid gives insertion order, so any job run out of turn shows up as a Seq in the
    // wrong place.
    const auto rows = runSync(readAll(db(), "SELECT Seq FROM T ORDER BY rowid"));
    ASSERT_EQ(rows.size(), 200);
    for (qint64 i = 0; i < 200; ++i)
        EXPECT_EQ(rows[i].intValue("Seq"), i);
}

TEST_F(DbFixture, RowsKeepSelectOrderAndSqliteTypes)
{
    runSync(db().initialize(m_path));
    // The columns are deliberately not in alphabetical order, and there is one value for each
    // SQLite storage class, including NULL and a blob.
    const auto rows
        = runSync(readAll(db(), "SELECT 'x' AS Zeta, 7 AS Alpha, 2.5 AS Mid, NULL AS Empty, x'00ff' AS Bytes"));
    ASSERT_EQ(rows.size(), 1);
    const SqliteRow &r = rows[0];
    QStringList names;
    for (const auto &c : r.data())
        names << c.first;
    // data() keeps the SELECT's column order rather than sorting the names.
    EXPECT_EQ(names, (QStringList { "Zeta", "Alpha", "Mid", "Empty", "Bytes" }));
    EXPECT_EQ(r.textValue("Zeta"), QStringLiteral("x"));
    EXPECT_EQ(r.intValue("Alpha"), 7);
    EXPECT_EQ(r.doubleValue("Mid"), 2.5);
    EXPECT_TRUE(r.isNull("Empty"));
    EXPECT_EQ(r.value("Bytes").toByteArray(), QByteArray::fromHex("00ff"));
    // The typed getters throw on a value of another storage class instead of converting it.
    EXPECT_THROW(r.intValue("Zeta"), std::runtime_error);
    EXPECT_THROW(r.textValue("Alpha"), std::runtime_error);
}

TEST_F(DbFixture, AQueryWithoutRowsGivesAnEmptyList)
{
    openAndSetUp();
    const auto rows
        = runSync(db().run([](SqliteDatabase &d) { return readQuery<SqliteRow>(d, "SELECT * FROM Person"); }));
    EXPECT_TRUE(rows.isEmpty());
}

// One case: a name that also becomes the test's name, the value to bind, and what reading it back
// must give.
struct BoundValueCase
{
    const char *name;
    QVariant value;
    QVariant expected;
};
// gtest prints parameters through PrintTo, so failures show the case name instead of a raw dump of
// the struct.
inline void PrintTo(const BoundValueCase &c, std::ostream *os)
{
    *os << c.name;
}

class BoundValues : public DbFixture, public ::testing::WithParamInterface<BoundValueCase>
{
};

// Every value is stored exactly as passed: no trimming, quoting or escaping.
TEST_P(BoundValues, AreStoredExactlyAsPassed)
{
    runSync(db().initialize(m_path));
    const QVariant value = GetParam().value;
    const auto rows = runSync(db().run([value](SqliteDatabase &d) {
        d.executeScript("CREATE TABLE IF NOT EXISTS V (Value)");
        d.execute("INSERT INTO V (Value) VALUES (?)", { value });
        return d.query("SELECT Value FROM V");
    }));
    ASSERT_EQ(rows.size(), 1);
    const QVariant stored = rows[0].value("Value");
    // Null and non-null are compared first, because the type and value checks below only make
    // sense for a stored value.
    EXPECT_EQ(stored.isNull(), GetParam().expected.isNull());
    if (!stored.isNull()) {
        // The type check catches a value that compares equal but came back as a different type,
        // for example a number returned as text.
        EXPECT_EQ(stored.typeId(), GetParam().expected.typeId());
        EXPECT_EQ(stored, GetParam().expected);
    }
}

// A bool goes in as 1 and comes back as a 64-bit integer, because SQLite has no boolean type. The
// int case lies beyond 2^53, where a double can no longer hold every integer, so a trip through
// double would change it.
INSTANTIATE_TEST_SUITE_P(Values, BoundValues,
    ::testing::Values(BoundValueCase { "quote", QString("O'Brien \"x\"; DROP TABLE V; --"),
                          QString("O'Brien \"x\"; DROP TABLE V; --") },
        BoundValueCase { "blanks", QString("  padded  "), QString("  padded  ") },
        BoundValueCase { "unicode", QString::fromUtf8("Zoë 日本"), QString::fromUtf8("Zoë 日本") },
        BoundValueCase { "empty", QString(""), QString("") }, BoundValueCase { "null", QVariant(), QVariant() },
        BoundValueCase { "int", QVariant(qint64(-9007199254740993)), QVariant(qint64(-9007199254740993)) },
        BoundValueCase { "bool", QVariant(true), QVariant(qint64(1)) },
        BoundValueCase { "double", QVariant(0.25), QVariant(0.25) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DbFixture, AValueOfAnUnbindableTypeFails)
{
    runSync(db().initialize(m_path));
    // QDate is not among the types the binding accepts, and the test expects a DatabaseError
    // rather than some converted value.
    auto f = db().run([](SqliteDatabase &d) { return d.query("SELECT ?", { QVariant(QDate(2026, 1, 1)) }); });
    EXPECT_THROW(runSync(std::move(f)), DatabaseError);
}

TEST_F(DbFixture, AWrongNumberOfValuesFails)
{
    runSync(db().initialize(m_path));
    // Two placeholders with only one value is an error; the missing value is not filled with NULL.
    EXPECT_THROW(runSync(db().run([](SqliteDatabase &d) { return d.query("SELECT ?, ?", { 1 }); })), DatabaseError);
}

TEST_F(DbFixture, AnSqlErrorReachesTheCallerWithSqlitesMessage)
{
    openAndSetUp();
    try {
        runSync(db().run([](SqliteDatabase &d) { d.execute("INSERT INTO Client (ClientId) VALUES (1)"); }));
        FAIL();
    } catch (const DatabaseError &e) {
        // The extended code is kept rather than cut down to the primary SQLITE_CONSTRAINT, and the
        // text is SQLite's own message.
        EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_NOTNULL);
        EXPECT_STREQ(e.what(), "NOT NULL constraint failed: Client.ClientName");
    }
    // The failed statement left nothing, and the next job runs normally.
    EXPECT_EQ(runSync(db().run([](SqliteDatabase &d) { return d.scalar("SELECT count(*) FROM Client"); })).toInt(), 0);
}

TEST_F(DbFixture, ATransactionThatFailsLeavesNothing)
{
    openAndSetUp();
    auto job = db().transaction([](SqliteDatabase &d) {
        d.execute("INSERT INTO LookupGender (GenderId, Description) VALUES (1, 'A')");
        d.execute("INSERT INTO LookupGender (GenderId, Description) VALUES (1, 'B')"); // duplicate key
    });
    EXPECT_THROW(runSync(std::move(job)), DatabaseError);
    // The first insert, which worked on its own, is undone together with the one that failed.
    EXPECT_EQ(count("SELECT count(*) FROM LookupGender"), 0);
}

TEST_F(DbFixture, AJobThatLeavesATransactionOpenIsRolledBackAndFails)
{
    openAndSetUp();
    auto job = db().run([](SqliteDatabase &d) {
        // A plain BEGIN that the job never ends, so the job returns with its transaction still
        // open.
        d.execute("BEGIN");
        d.execute("INSERT INTO LookupGender (GenderId, Description) VALUES (1, 'A')");
    });
    // The worker fails the job and rolls it back, so the insert made inside that transaction is
    // gone.
    EXPECT_THROW(runSync(std::move(job)), DatabaseError);
    EXPECT_EQ(count("SELECT count(*) FROM LookupGender"), 0);
    // The connection is usable again.
    runSync(db().run(
        [](SqliteDatabase &d) { d.execute("INSERT INTO LookupGender (GenderId, Description) VALUES (2, 'B')"); }));
    EXPECT_EQ(count("SELECT count(*) FROM LookupGender"), 1);
}

TEST_F(DbFixture, ABatchIsOneTransaction)
{
    openAndSetUp();
    QList<QVariantList> rows { { 1, "A" }, { 2, "B" }, { 2, QVariant() } }; // the last breaks NOT NULL
    // REPLACE settles a NOT NULL conflict with the column's default only when there is one;
    // Description has none, so the third row aborts the batch.
    EXPECT_THROW(runSync(db().executeBatch("REPLACE INTO LookupGender (GenderId, Description) VALUES (?, ?)", rows)),
        DatabaseError);
    EXPECT_EQ(count("SELECT count(*) FROM LookupGender"), 0);
    rows.removeLast();
    runSync(db().executeBatch("REPLACE INTO LookupGender (GenderId, Description) VALUES (?, ?)", rows));
    EXPECT_EQ(count("SELECT count(*) FROM LookupGender"), 2);
}

TEST_F(DbFixture, ACachedStatementUsedInsideItsOwnLoopGetsASecondOne)
{
    openAndSetUp();
    const auto n = runSync(db().run([](SqliteDatabase &d) {
        d.executeBatch("INSERT INTO LookupGender (GenderId, Description) VALUES (?, ?)", { { 1, "A" }, { 2, "B" } });
        constexpr const char *sql = "SELECT GenderId FROM LookupGender WHERE GenderId >= ?";
        SqliteStatement outer = d.prepare(sql);
        outer.bindAll({ 1 });
        qint64 total = 0;
        // outer is still in the middle of its steps when query runs the same SQL, so handing back
        // the same cached statement would reset the outer loop.
        while (outer.step())
            total += d.query(sql, { outer.row().intValue("GenderId").value() }).size();
        return total;
    }));
    EXPECT_EQ(n, 3); // 2 rows from id 1, 1 row from id 2
}

// ---- damage met after the open --------------------------------------------

// Damage of the open file is told to the damage listener whichever way a job
// meets it: a read or a write that fails, a script, or an error the job
// catches itself and answers as it likes (an import keeps its skipped
// elements so). Another file's damage, or an error that is no damage, is
// not this file's.
struct DamageMeeting
{
    const char *name;
    // Runs on the worker with the open connection and the path of the second file, which only the
    // other-file case uses.
    std::function<void(SqliteDatabase &, const QString &otherFile)> job;
    // Whether the listener is expected to hear of the damage.
    bool told;
};

void PrintTo(const DamageMeeting &c, std::ostream *os)
{
    *os << c.name;
}

class DamageListener : public DbFixture, public ::testing::WithParamInterface<DamageMeeting>
{
};

TEST_P(DamageListener, HearsOfTheOpenFilesDamageOnly)
{
    openAndSetUp();
    raw()->execute("INSERT INTO LookupGender (GenderId, Description) VALUES (1, 'A')");
    const QString other = m_dir.filePath("other.db");
    // The copy is made before any damage, so both files start out the same.
    ASSERT_TRUE(QFile::copy(m_path, other));
    // Only one file is damaged: the open one when the case expects the listener to be told,
    // otherwise the copy. Either way the job runs against an intact file or a damaged one.
    ASSERT_NO_FATAL_FAILURE(overwriteFirstPage(GetParam().told ? m_path : other, "LookupGender"));
    QStringList told;
    db().setDamageListener([&told](const QString &reason) { told << reason; });

    const auto job = GetParam().job;
    try {
        // The job and the path are captured by value because the job runs on the worker.
        runSync(db().run([job, other](SqliteDatabase &d) { job(d, other); }));
    } catch (const std::exception &) {
        // The job fails as it would; the listener is what is looked at.
    }
    // The listener is told through the event loop: an answer queued after it comes after it.
    runSync(db().run([](SqliteDatabase &) {}));
    // Delivers the queued notice, which by then sits ahead of nothing still pending.
    QCoreApplication::processEvents();
    if (!GetParam().told) {
        EXPECT_TRUE(told.isEmpty()) << told.join(", ").toStdString();
        return;
    }
    ASSERT_EQ(told.size(), 1);
    // The reason carries SQLite's text for a damaged file.
    EXPECT_TRUE(told.first().contains("malformed")) << told.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Jobs, DamageListener,
    ::testing::Values(
        DamageMeeting { "ARead", [](SqliteDatabase &d, const QString &) { d.query("SELECT * FROM LookupGender"); },
            true },
        DamageMeeting { "AWriteInATransaction",
            [](SqliteDatabase &d, const QString &) {
                // The failing write happens inside the job's own transaction.
                d.transaction([&] { d.execute("INSERT INTO LookupGender (GenderId, Description) VALUES (2, 'B')"); });
            },
            true },
        DamageMeeting { "AScript",
            [](SqliteDatabase &d, const QString &) { d.executeScript("DELETE FROM LookupGender"); }, true },
        DamageMeeting { "AnErrorTheJobCatches",
            [](SqliteDatabase &d, const QString &) {
                // The job swallows the error itself, yet the listener must still hear of it.
                try {
                    d.query("SELECT * FROM LookupGender");
                } catch (const DatabaseError &) {
                }
            },
            true },
        DamageMeeting { "AnotherFilesDamage",
            [](SqliteDatabase &, const QString &other) {
                // A separate connection meets the damage in the other file, and that damage must
                // not be reported as the open file's.
                SqliteDatabase::open(other)->query("SELECT * FROM LookupGender");
            },
            false },
        DamageMeeting { "AnErrorThatIsNoDamage",
            [](SqliteDatabase &d, const QString &) { d.query("SELECT * FROM NoSuchTable"); }, false }),
    [](const auto &info) { return std::string(info.param.name); });
