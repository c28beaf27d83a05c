// A start whose database file cannot be used: the window says so instead of
// the kiosk vanishing, and its one action, behind the staff PIN, keeps the
// damaged file aside and starts again with a new database. A file another
// program holds is in use, not damaged: it is waited for.
#include "start_fixture.h"

#include "ui/pages/main/login_widget.h"
#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_dialog.h"
#include "support/file_mode.h"
#include "support/qt_printers.h"

#include <QPushButton>
#include <QFile>
#include <QPointer>

namespace {

struct DamageCase
{
    const char *name;
    // Makes the damaged file at `path` from a good database file there.
    void (*damage)(const QString &path);
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.name;
}

void randomBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray bytes;
    for (int i = 0; i < 64 * 1024; ++i)
        bytes.append(char((i * 7919 + 13) % 251));
    f.write(bytes);
}

void truncated(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.resize(f.size() / 3);
}

const QString kDamagedTitle = "The local data could not be opened";

class DatabaseProblemStart : public StartFixture, public ::testing::WithParamInterface<DamageCase>
{
protected:
    void SetUp() override
    {
        StartFixture::SetUp();
        makeDatabase(3);
        SqliteDatabase::open(path)->executeScript(
            "CREATE TABLE Filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 3000) INSERT INTO Filler SELECT randomblob(100) FROM n");
        GetParam().damage(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        damaged = f.readAll();
    }

    QByteArray damaged;
};

TEST_P(DatabaseProblemStart, TheWindowSaysSoAndStartsAgainBehindThePin)
{
    RootWindow *root = start();
    ASSERT_NE(root, nullptr);
    auto *problem = root->findChild<DatabaseProblemWidget *>();
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(root->router(), nullptr); // no kiosk over a database it cannot use
    EXPECT_EQ(labelText(problem, "DatabaseProblemTitle"), kDamagedTitle);
    EXPECT_FALSE(labelText(problem, "DatabaseProblemReason").isEmpty());
    EXPECT_EQ(problem->findChild<FFButtonWidget *>("DatabaseProblemStartAgain")->text(),
        "Keep the damaged file aside and start again");
    // A log beside it (another program touched the file meanwhile) belongs to it and goes with it.
    writeTestFile(path + "-wal", "log of the damaged file");

    // A wrong PIN moves nothing.
    ASSERT_NO_FATAL_FAILURE(keepAsideWithPin(root, "1111"));
    QTest::keyClick(root->findChild<PinPadWidget *>(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->findChild<PinPadWidget *>() == nullptr; }, 5000));
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_EQ(root->router(), nullptr);

    ASSERT_NO_FATAL_FAILURE(keepAsideWithPin(root, kStartPin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->router() != nullptr; }, 10000));

    // The damaged file is kept with its log, byte for byte, beside the new one.
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 2) << kept.join(", ").toStdString();
    QFile old(keptPath(kept.at(0)));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), damaged);
    EXPECT_EQ(kept.at(1), kept.at(0) + "-wal");
    EXPECT_TRUE(isOwnerOnly(path));
    EXPECT_EQ(SqliteDatabase::open(path)->scalar("SELECT MAX(DBVersion) FROM Version").toInt(), 20);
    auto *notice = root->findChild<TesselDialog *>("DataKeptNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(),
        "The damaged file was kept aside, unchanged, as " + kept.at(0) + " in " + QDir::toNativeSeparators(folder)
            + "; records in it that were not yet sent will not be sent from this device.");

    // As a new device: no school and no finished first download, so the
    // sign-in page asks for the password and the first download follows.
    EXPECT_FALSE(FFAppState::instance().initialUploadFinished());
    EXPECT_EQ(FFAppState::instance().clientId(), 0);
    AppStateNotifier::instance().stopShowingSplashImage();
    LoginWidget *login = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (login = root->findChild<LoginWidget *>()) && login->openingDone(); },
        5000));
    EXPECT_EQ(login->openingDecision(), LoginOpening::LoginRequired);
}

INSTANTIATE_TEST_SUITE_P(Damage, DatabaseProblemStart,
    ::testing::Values(DamageCase { "RandomBytes", randomBytes }, DamageCase { "Truncated", truncated }),
    [](const auto &info) { return std::string(info.param.name); });

// The start over a file it cannot use at once.
class ProblemStart : public StartFixture
{
protected:
    // A file of a later version that lacks a table this kiosk reads.
    void makeLaterVersionFile()
    {
        makeDatabase(2);
        SqliteDatabase::open(path)->executeScript("UPDATE Version SET DBVersion = 25; DROP TABLE Tag");
    }
    // The window started and the page it shows for the file.
    DatabaseProblemWidget *startOnProblemPage()
    {
        m_root = start();
        return m_root ? m_root->findChild<DatabaseProblemWidget *>() : nullptr;
    }
    RootWindow *m_root = nullptr;
};

// ---- another program holds the file

using DatabaseInUse = ProblemStart;

// The hourly sync, a backup tool or a shell writing while the kiosk starts:
// a file that needs no step is only read, so the kiosk starts at once and
// the other program's commit goes through.
TEST_F(DatabaseInUse, AnUpToDateFileStartsTheKioskWhileAnotherProgramWrites)
{
    makeDatabase(40);
    ASSERT_NO_FATAL_FAILURE(holdWithAnotherProgram());
    RootWindow *root = start();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->router(), nullptr);
    EXPECT_EQ(root->findChild<DatabaseProblemWidget *>(), nullptr);
    EXPECT_EQ(releaseHolder(), "committed");
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_EQ(waitingIn(path), 40);
}

// A file that needs a step must wait for the write lock: the page says the
// data is in use, and the kiosk goes on by itself once the file is free.
TEST_F(DatabaseInUse, AFileThatNeedsAStepWaitsAndGoesOnByItself)
{
    makeDatabase(5);
    SqliteDatabase::open(path)->execute("UPDATE Version SET DBVersion = 19");
    ASSERT_NO_FATAL_FAILURE(holdWithAnotherProgram());
    DatabaseProblemWidget *page = startOnProblemPage();
    ASSERT_NE(page, nullptr);
    RootWindow *root = m_root;
    EXPECT_TRUE(page->showsInUse());
    EXPECT_EQ(labelText(page, "DatabaseProblemTitle"), "The local data is in use by another program");
    EXPECT_EQ(labelText(page, "DatabaseProblemExplanation"),
        "Another program is using the file that holds this device's school data. The kiosk will go on by itself "
        "as soon as the file is free.");
    EXPECT_FALSE(page->findChild<FFButtonWidget *>("DatabaseProblemStartAgain")->isVisible());
    EXPECT_EQ(root->router(), nullptr);

    EXPECT_EQ(releaseHolder(), "committed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->router() != nullptr; }, 15000));
    EXPECT_EQ(SqliteDatabase::open(path)->scalar("SELECT MAX(DBVersion) FROM Version").toInt(), 20);
    EXPECT_EQ(waitingIn(path), 5);
    EXPECT_TRUE(keptFiles().isEmpty());
}

// A file that cannot be used (a later version lacking a table) while another
// program works in it: the keep-aside action moves nothing and says why.
TEST_F(DatabaseInUse, AnUnusableFileHeldByAnotherProgramIsNotMoved)
{
    makeLaterVersionFile();
    DatabaseProblemWidget *page = startOnProblemPage();
    ASSERT_NE(page, nullptr);
    RootWindow *root = m_root;
    // Not damaged: of another version.
    EXPECT_EQ(labelText(page, "DatabaseProblemTitle"), "The local data is of another version");
    EXPECT_EQ(page->findChild<FFButtonWidget *>("DatabaseProblemStartAgain")->text(),
        "Keep the file aside and start again");
    EXPECT_TRUE(labelText(page, "DatabaseProblemReason").contains("version 25")) << labelText(page, "DatabaseProblemReason").toStdString();

    ASSERT_NO_FATAL_FAILURE(holdWithAnotherProgram());
    ASSERT_NO_FATAL_FAILURE(keepAsideWithPin(root, kStartPin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<QLabel *>("DatabaseProblemError")->isVisible(); },
        10000));
    EXPECT_TRUE(labelText(page, "DatabaseProblemError").contains("another program is using the file"))
        << labelText(page, "DatabaseProblemError").toStdString();
    EXPECT_TRUE(keptFiles().isEmpty());
    EXPECT_EQ(root->router(), nullptr);
    EXPECT_EQ(releaseHolder(), "committed");
    EXPECT_EQ(waitingIn(path), 2);
}

// ---- a file of another version

using OtherVersionStart = ProblemStart;

// A file of a later version that lacks a table this kiosk reads is kept
// aside as what it is: the page and the notice after it never call it damaged.
TEST_F(OtherVersionStart, IsKeptAsideAsAFileOfAnotherVersion)
{
    makeLaterVersionFile();
    DatabaseProblemWidget *page = startOnProblemPage();
    ASSERT_NE(page, nullptr);
    RootWindow *root = m_root;
    EXPECT_EQ(labelText(page, "DatabaseProblemTitle"), "The local data is of another version");
    EXPECT_FALSE(labelText(page, "DatabaseProblemExplanation").contains("is damaged"))
        << labelText(page, "DatabaseProblemExplanation").toStdString();
    ASSERT_NO_FATAL_FAILURE(keepAsideWithPin(root, kStartPin));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->router() != nullptr; }, 10000));
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
    EXPECT_EQ(waitingIn(keptPath(kept.first())), 2);
    auto *notice = root->findChild<TesselDialog *>("DataKeptNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(),
        "The file was kept aside, unchanged, as " + kept.first() + " in " + QDir::toNativeSeparators(folder)
            + "; records in it that were not yet sent will not be sent from this device.");
}
// ---- the notice of a copy kept at start

using KeptNotice = ProblemStart;

// A device that opens straight into the PIN lock: the notice of the copy
// kept at start stays above the lock, where it can be read, until it is closed.
TEST_F(KeptNotice, IsReadAboveThePinLockThatOpensAfterIt)
{
    makeDatabase(2);
    SqliteDatabase::open(path)->execute("DROP TABLE Version");
    RootWindow *root = start();
    ASSERT_NE(root, nullptr);
    auto *notice = root->findChild<TesselDialog *>("DataKeptNotice");
    ASSERT_NE(notice, nullptr);
    AppStateNotifier::instance().stopShowingSplashImage();
    PinPadWidget *pad = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (pad = root->findChild<PinPadWidget *>()) && pad->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->children().indexOf(notice) > root->children().indexOf(pad); }, 2000))
        << "the notice lies under the PIN lock";
    EXPECT_TRUE(notice->isVisible());
    // What a finger meets where the notice's button is: the button, not the lock.
    QPushButton *ok = notice->buttons().constFirst();
    const QPoint atOk = ok->mapTo(root, ok->rect().center());
    QWidget *met = root->childAt(atOk);
    ASSERT_NE(met, nullptr);
    EXPECT_TRUE(met == ok || ok->isAncestorOf(met)) << met->metaObject()->className();
    QPointer<TesselDialog> shown(notice);
    QTest::mouseClick(met, Qt::LeftButton, {}, met->mapFrom(root, atOk));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, 5000));
    // Closed, it leaves the lock as it was.
    EXPECT_TRUE(pad->isVisible());
}
} // namespace
