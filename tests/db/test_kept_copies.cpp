// The copies the data guard keeps of rows waiting for upload stay bounded: a
// try that ends before its destruction (a crash, a failure) leaves no second
// copy of the same data, a step tried again writes its copy once, and the
// only copy of a row is never taken away.
#include "db_fixture.h"

#include "db/data_guard.h"
#include "db/database_error.h"
#include "support/child_tests.h"
#include "support/failing_disk.h"
#include "support/message_capture.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <sqlite3.h>
#include <string>

namespace {

class KeptCopies : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(beforeTheFile());
        openAndSetUp();
        for (int person = 1; person <= 3; ++person)
            raw()->execute("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
                           "VALUES (?, 7, '2026-12-16', 1, 0, 0)",
                { person });
    }
    // The folder the file is made in, before it is.
    virtual void beforeTheFile() { }

    QString folder() const { return QFileInfo(m_path).absolutePath(); }
    QStringList kept() const
    {
        return QDir(folder()).entryList({ QStringLiteral("varnrosteladb-kept-*") }, QDir::Files, QDir::Name);
    }
    QString keptPath(const QString &name) const { return QDir(folder()).filePath(name); }
    // What a try that ended between its copy and its destruction left: the
    // database's image beside it.
    QString leftByAnEarlierTry(const QString &name)
    {
        auto db = raw();
        const QByteArray image = db->readTransaction([&] { return db->serialize(); });
        const QString path = QDir(folder()).filePath(name);
        writeTestFile(path, image);
        return path;
    }
    static QStringList keptBy(const QList<GuardOutcome> &outcomes)
    {
        QStringList paths;
        for (const GuardOutcome &o : outcomes)
            paths << o.keptPath;
        return paths;
    }
    static qint64 waitingIn(const QString &file)
    {
        return SqliteDatabase::open(file)
            ->scalar("SELECT count(*) FROM Attendance NOT INDEXED WHERE SyncComplete IN (0, 2)")
            .toLongLong();
    }
};

} // namespace

TEST_F(KeptCopies, ACopyOfTheSameDataKeptBeforeIsUsedAgain)
{
    const QString earlier = leftByAnEarlierTry(QStringLiteral("varnrosteladb-kept-20261201-080000.db"));
    const QStringList copies = keptBy(runSync(db().clearDatabase(DestructiveStep::LogOutClear)));
    ASSERT_EQ(copies, QStringList { earlier });
    EXPECT_EQ(kept(), QStringList { QFileInfo(earlier).fileName() });
    EXPECT_EQ(waitingIn(earlier), 3);
    EXPECT_EQ(count("SELECT count(*) FROM Attendance"), 0);
}

TEST_F(KeptCopies, ACopyOfOtherDataKeptBeforeStaysAndANewOneIsMade)
{
    const QString earlier = leftByAnEarlierTry(QStringLiteral("varnrosteladb-kept-20261201-080000.db"));
    raw()->execute("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
                   "VALUES (4, 7, '2026-12-16', 1, 0, 0)");
    const QStringList copies = keptBy(runSync(db().clearDatabase(DestructiveStep::LogOutClear)));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_NE(copies.first(), earlier);
    EXPECT_EQ(kept().size(), 2);
    EXPECT_EQ(waitingIn(copies.first()), 4);
    EXPECT_EQ(waitingIn(earlier), 3);
}

// The destruction fails after its copy, and the file still holds every row.
// A step that is not tried again by itself leaves no copy behind: it is no
// one's only copy.
TEST_F(KeptCopies, ACopyMadeForAStepNotTriedAgainGoesWhenItFails)
{
    raw()->executeScript("CREATE TRIGGER Refuse BEFORE DELETE ON Tag BEGIN SELECT RAISE(ABORT, 'tag kept'); END;"
                         "INSERT INTO Tag (PersonId, Description, Colour) VALUES (1, 'x', 'red')");
    MessageCapture log;
    QFuture<void> failed = db().run([](SqliteDatabase &d) {
        guardedDestroy({ DestructiveStep::ForeignTables, &d, d.path(), [&d] { d.execute("DELETE FROM Tag"); } },
            QDateTime(QDate(2026, 12, 16), QTime(10, 15)));
    });
    EXPECT_THROW(runSync(std::move(failed)), DatabaseError);
    EXPECT_TRUE(kept().isEmpty()) << kept().join(", ").toStdString();
    EXPECT_TRUE(log.containing("were kept in").isEmpty()) << log.containing("kept").join(", ").toStdString();
    EXPECT_EQ(waitingIn(m_path), 3);
}

// The wipe of a device found signed out, on a disk with room for its copy but
// not for the emptying: the copy is written once and kept for every try after,
// which neither reads nor writes the data again while the file has not changed
// (no byte more is taken on the disk). The copy is logged once, as it is kept:
// it stays from then on, whether the process ends or the file changes before
// the next try. When the file changes between tries, the copy made before
// stays, and a new one is made. Once room is made, the wipe goes ahead with
// the copy it has.
class FailingWipe : public KeptCopies
{
protected:
    void SetUp() override
    {
        KeptCopies::SetUp();
        // Rows the emptying does not journal: the copy is larger than the emptying's journal.
        raw()->executeScript("CREATE TABLE Filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                             "FROM n WHERE i < 4000) INSERT INTO Filler SELECT randomblob(200) FROM n");
    }
    void beforeTheFile() override
    {
        ASSERT_TRUE(QDir().mkpath(folder()));
        m_disk = std::make_unique<ScopedSmallDisk>(folder());
    }
    void TearDown() override
    {
        KeptCopies::TearDown();
        m_disk.reset();
    }

    // Room for one more copy of the file, and not for the emptying after it.
    void roomForOneCopy() { m_disk->leaveFree(QFileInfo(m_path).size() + 4096); }
    void tryTheWipe()
    {
        try {
            runSync(db().clearDatabase(DestructiveStep::SignedOutWipe));
            ADD_FAILURE() << "the wipe went ahead";
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("full"))) << e.what();
        }
    }
    // A first try with room for its copy only: the copy it made.
    QString failedOnce()
    {
        roomForOneCopy();
        tryTheWipe();
        EXPECT_EQ(kept().size(), 1) << kept().join(", ").toStdString();
        return kept().isEmpty() ? QString() : keptPath(kept().first());
    }
    // Room is made: the try after goes ahead; the copy it says it kept.
    QString wipedOnceThereIsRoom()
    {
        m_disk->lift();
        const QList<GuardOutcome> outcome = runSync(db().clearDatabase(DestructiveStep::SignedOutWipe));
        EXPECT_EQ(outcome.size(), 1);
        EXPECT_EQ(waitingIn(m_path), 0);
        return outcome.isEmpty() ? QString() : outcome.first().keptPath;
    }

    std::unique_ptr<ScopedSmallDisk> m_disk;
};

TEST_F(FailingWipe, WritesItsCopyOnceAndUsesItForEveryTry)
{
    MessageCapture log;
    const QString copy = failedOnce();
    ASSERT_FALSE(copy.isEmpty());
    const QDateTime written = QFileInfo(copy).lastModified();
    const qint64 used = m_disk->used();
    for (int attempt = 0; attempt < 4; ++attempt)
        tryTheWipe();
    EXPECT_EQ(kept(), QStringList { QFileInfo(copy).fileName() });
    EXPECT_EQ(QFileInfo(copy).lastModified(), written);
    EXPECT_EQ(m_disk->used(), used);
    EXPECT_EQ(log.containing("were kept in"), QStringList { "3 rows waiting for upload were kept in " + copy });
    EXPECT_EQ(waitingIn(m_path), 3);
    EXPECT_EQ(waitingIn(copy), 3);

    EXPECT_EQ(wipedOnceThereIsRoom(), copy);
    EXPECT_EQ(kept(), QStringList { QFileInfo(copy).fileName() });
    EXPECT_EQ(QFileInfo(copy).lastModified(), written);
    EXPECT_EQ(log.containing("were kept in"), QStringList { "3 rows waiting for upload were kept in " + copy });
}

TEST_F(FailingWipe, MakesANewCopyWhenTheFileChangedBetweenTries)
{
    MessageCapture log;
    const QString first = failedOnce();
    ASSERT_FALSE(first.isEmpty());
    // A check-in written between two tries (room for it, then for one more copy).
    m_disk->lift();
    raw()->execute("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
                   "VALUES (4, 7, '2026-12-16', 1, 0, 0)");
    roomForOneCopy();
    tryTheWipe();
    ASSERT_EQ(kept().size(), 2) << kept().join(", ").toStdString();
    const QString second = keptPath(kept().constLast() == QFileInfo(first).fileName() ? kept().constFirst()
                                                                                     : kept().constLast());
    EXPECT_EQ(waitingIn(first), 3);
    EXPECT_EQ(waitingIn(second), 4);
    EXPECT_EQ(log.containing("were kept in"),
        (QStringList { "3 rows waiting for upload were kept in " + first,
            "4 rows waiting for upload were kept in " + second }));

    EXPECT_EQ(wipedOnceThereIsRoom(), second);
    EXPECT_EQ(log.containing("were kept in"),
        (QStringList { "3 rows waiting for upload were kept in " + first,
            "4 rows waiting for upload were kept in " + second }));
}

// The copy kept for the next try was taken away or changed meanwhile: the
// data is copied again rather than trusted to it.
TEST_F(FailingWipe, MakesANewCopyWhenItsCopyWasTakenAway)
{
    const QString copy = failedOnce();
    ASSERT_TRUE(QFile::remove(copy));
    const QString again = wipedOnceThereIsRoom();
    EXPECT_EQ(kept(), QStringList { QFileInfo(again).fileName() });
    EXPECT_EQ(waitingIn(again), 3);
}

// What this process has handed to write calls so far (the database worker is one of its threads).
qint64 writtenByThisProcess()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// The emptying journals the rows it deletes: with room for much of that
// journal but not all, each try would write it until the disk is full, then
// delete it, for as long as the disk stays as full. A try with no more room
// than the last one that failed so fails at once, writing nothing; once the
// disk has more room, it is tried again.
TEST_F(FailingWipe, TriesTheEmptyingAgainOnlyWithMoreRoomThanBefore)
{
    raw()->executeScript("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                         "INSERT INTO Barcode (PersonId, Barcode) SELECT i, hex(randomblob(100)) FROM n");
    const qint64 size = QFileInfo(m_path).size();
    // Room for the copy, and for half of the emptying's journal.
    m_disk->leaveFree(size + size / 2);
    tryTheWipe();
    ASSERT_EQ(kept().size(), 1) << kept().join(", ").toStdString();
    const qint64 before = writtenByThisProcess();
    ASSERT_GE(before, 0);
    for (int attempt = 0; attempt < 3; ++attempt)
        tryTheWipe();
    EXPECT_LT(writtenByThisProcess() - before, size / 8) << "tries with no more room wrote the journal again";
    EXPECT_EQ(waitingIn(m_path), 3);

    EXPECT_FALSE(wipedOnceThereIsRoom().isEmpty());
    EXPECT_EQ(count("SELECT count(*) FROM Barcode"), 0);
}

// Another program that keeps the file in write-ahead mode commits into its
// -wal file and leaves the file itself (its header, its size) as it was:
// the copy kept for the next try no longer holds every row, and is not used.
TEST_F(FailingWipe, MakesANewCopyWhileAnotherProgramWritesAheadOfTheFile)
{
    ASSERT_FALSE(failedOnce().isEmpty());
    m_disk->lift();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto otherWrites = [&](int person) {
        const std::string sql = "INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, "
                                "SyncComplete) VALUES ("
            + std::to_string(person) + ", 7, '2026-12-16', 1, 0, 0)";
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    };
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
    otherWrites(4);
    roomForOneCopy();
    tryTheWipe();
    m_disk->lift();
    otherWrites(5);
    const QList<GuardOutcome> outcome = runSync(db().clearDatabase(DestructiveStep::SignedOutWipe));
    // The last connection in write-ahead mode puts its rows into the file as it closes.
    sqlite3_close(other);
    ASSERT_EQ(outcome.size(), 1);
    EXPECT_EQ(waitingIn(outcome.first().keptPath), 5) << "a row another program wrote was emptied without a copy";
}

// Not a test of its own: one try of the wipe in a process of its own, on the
// file the test that starts it names, which then ends.
TEST(ChildProcessFailingWipe, TriesOnce)
{
    SQLiteManager manager;
    runSync(manager.initialize(qEnvironmentVariable("ROSTELA_TEST_WIPED_FILE")));
    EXPECT_THROW(runSync(manager.clearDatabase(DestructiveStep::SignedOutWipe)), DatabaseError);
    runSync(manager.close());
}

// The process whose wipe failed ends (the kiosk is restarted, switched off)
// before a try of it goes ahead: the copy it leaves was said to stay, as the
// next process makes a copy of its own once the file has changed.
TEST_F(FailingWipe, ACopyLeftByAProcessThatEndedWasSaidToStay)
{
    roomForOneCopy();
    QProcessEnvironment env;
    env.insert(QStringLiteral("ROSTELA_TEST_WIPED_FILE"), m_path);
    const ChildTestRun child = runChildTests(QStringLiteral("ChildProcessFailingWipe.TriesOnce"), env);
    ASSERT_TRUE(child.ended);
    ASSERT_EQ(child.exitCode, 0) << child.output.toStdString();
    ASSERT_EQ(kept().size(), 1) << kept().join(", ").toStdString();
    const QString left = keptPath(kept().first());
    EXPECT_TRUE(child.output.contains("3 rows waiting for upload were kept in " + left)) << child.output.toStdString();

    m_disk->lift();
    raw()->execute("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
                   "VALUES (4, 7, '2026-12-16', 1, 0, 0)");
    const QString made = wipedOnceThereIsRoom();
    EXPECT_NE(made, left);
    EXPECT_EQ(waitingIn(made), 4);
    EXPECT_EQ(waitingIn(left), 3);
}
