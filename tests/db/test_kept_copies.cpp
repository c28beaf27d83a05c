// The copies the data guard keeps of rows waiting for upload stay bounded: a
// try that ends before its destruction (a crash, a failure) leaves no second
// copy of the same data, and never takes away the only copy of a row.
#include "db_fixture.h"

#include "db/database_error.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class KeptCopies : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        openAndSetUp();
        for (int person = 1; person <= 3; ++person)
            raw()->execute("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
                           "VALUES (?, 7, '2026-12-16', 1, 0, 0)",
                { person });
    }

    QString folder() const { return QFileInfo(m_path).absolutePath(); }
    QStringList kept() const
    {
        return QDir(folder()).entryList({ QStringLiteral("varnrosteladb-kept-*") }, QDir::Files, QDir::Name);
    }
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
    qint64 waitingIn(const QString &file)
    {
        return SqliteDatabase::open(file)
            ->scalar("SELECT count(*) FROM Attendance WHERE SyncComplete IN (0, 2)")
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

// The destruction fails after its copy: the file still holds every row, so
// the copy made for that try is no one's only copy and goes again.
TEST_F(KeptCopies, ACopyMadeForADestructionThatFailedGoesAgain)
{
    raw()->executeScript("CREATE TRIGGER Refuse BEFORE DELETE ON Tag BEGIN SELECT RAISE(ABORT, 'tag kept'); END;"
                         "INSERT INTO Tag (PersonId, Description, Colour) VALUES (1, 'x', 'red')");
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_THROW(runSync(db().clearDatabase(DestructiveStep::SignedOutWipe)), DatabaseError);
    EXPECT_TRUE(kept().isEmpty()) << kept().join(", ").toStdString();
    EXPECT_EQ(waitingIn(m_path), 3);
}
