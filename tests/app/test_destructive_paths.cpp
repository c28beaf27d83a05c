// Every step that drops, deletes, empties or moves the device's data, each
// reached the way the kiosk reaches it, with rows waiting for upload or
// none, with the copy of the data working or failing, and with the
// destruction itself working or failing (another program holds the file, the
// file takes no writes, the disk is full, the file is damaged). While rows
// wait they are never lost: they are kept in a copy first (and the page says
// so in one sentence), or, when that copy cannot be made, nothing is
// destroyed (and the page says that instead). A destruction that fails
// resets nothing and says so; where its cause may pass, it is tried again.
#include "start_fixture.h"

#include "db/schema.h"
#include "support/damaged_file.h"
#include "support/failing_disk.h"
#include "support/qt_printers.h"
#include "sync/sync_service.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/actions/log_out.h"
#include "ui/components/snack_bar.h"
#include "ui/pages/main/login_model.h"
#include "ui/pages/main/login_widget.h"
#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_dialog.h"

#include <QFile>
#include <QPushButton>
#include <memory>

namespace {

enum class Path {
    ForeignFile, // tables without a Version table: the entry check drops them
    EmptyVersion, // an empty Version beside the tables: the same drop
    OlderVersion, // a file at version 15: step 15 deletes payer contacts
    DamagedFile, // not a database: the page moves it aside
    SignedOutWipe, // found signed out: the sign-in page empties the device
    LogOut, // log-out empties the database
};
enum class Copy { Succeeds, ReadOnlyFolder, FullDisk };
enum class Destroy { Succeeds, Locked, ReadOnlyFile, FullDisk, Corrupt };

struct Row
{
    Path path;
    bool waiting;
    Copy copy;
    Destroy destroy = Destroy::Succeeds;
};

const char *name(Path p)
{
    switch (p) {
    case Path::ForeignFile: return "ForeignFile";
    case Path::EmptyVersion: return "EmptyVersion";
    case Path::OlderVersion: return "OlderVersion";
    case Path::DamagedFile: return "DamagedFile";
    case Path::SignedOutWipe: return "SignedOutWipe";
    case Path::LogOut: return "LogOut";
    }
    return "?";
}
const char *name(Copy c)
{
    switch (c) {
    case Copy::Succeeds: return "CopySucceeds";
    case Copy::ReadOnlyFolder: return "ReadOnlyFolder";
    case Copy::FullDisk: return "FullDisk";
    }
    return "?";
}
const char *name(Destroy d)
{
    switch (d) {
    case Destroy::Succeeds: return "";
    case Destroy::Locked: return "_DestroyLocked";
    case Destroy::ReadOnlyFile: return "_DestroyReadOnly";
    case Destroy::FullDisk: return "_DestroyFullDisk";
    case Destroy::Corrupt: return "_DestroyCorrupt";
    }
    return "?";
}
std::string rowName(const Row &r)
{
    return std::string(name(r.path)) + (r.waiting ? "_RowsWaiting_" : "_NoneWaiting_") + name(r.copy)
        + name(r.destroy);
}
void PrintTo(const Row &r, std::ostream *os)
{
    *os << rowName(r);
}

bool atStart(Path p)
{
    return p == Path::ForeignFile || p == Path::EmptyVersion || p == Path::OlderVersion;
}

constexpr int kWaiting = 4;
constexpr qint64 kSchool = 12;
const QString kKept = "Records not yet sent were kept in a copy of this device's data: ";
const QString kNotKept = "Records not yet sent could not be kept in a copy, so nothing has been deleted.";
const QString kDamagedFileTitle = "The local data could not be opened";

class DestructivePaths : public StartFixture, public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        StartFixture::SetUp();
        const Row &r = GetParam();
        if (r.copy == Copy::FullDisk || r.destroy == Destroy::FullDisk) {
            ASSERT_TRUE(QDir().mkpath(folder));
            m_disk = std::make_unique<ScopedSmallDisk>(folder);
        }
        makeDatabase(r.waiting ? kWaiting : 0, r.path == Path::OlderVersion ? 15 : 20);
        auto db = SqliteDatabase::open(path);
        // Pages no step touches: the copy is larger than any journal a step writes.
        db->executeScript("CREATE TABLE Filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 4000) INSERT INTO Filler SELECT randomblob(200) FROM n");
        switch (r.path) {
        case Path::ForeignFile:
            db->execute("DROP TABLE Version");
            break;
        case Path::EmptyVersion:
            db->execute("DELETE FROM Version");
            break;
        case Path::OlderVersion:
            db->execute("INSERT INTO EmergencyContact VALUES (5, 1, 'Pat', 'Payer', '0400', 1)");
            break;
        case Path::DamagedFile:
            db.reset();
            // Another program in it before it was damaged: its lock stays.
            if (r.destroy == Destroy::Locked) {
                ASSERT_NO_FATAL_FAILURE(holdWithAnotherProgram());
            }
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_TRUE(f.resize(f.size() / 3));
            }
            break;
        case Path::SignedOutWipe:
            // Nothing to sign in with, but a school and a first download: what a reset would clear.
            storeState(QJsonObject { { "ff_clientId", QString::number(kSchool) },
                { "ff_initialUploadFinished", "true" } });
            break;
        case Path::LogOut:
            // A user name without a password: the sign-in form, where log-out is offered.
            storeState(QJsonObject { { "ff_LoginDetails", R"({"Username":"frontdesk"})" },
                { "ff_clientId", QString::number(kSchool) }, { "ff_initialUploadFinished", "true" } });
            break;
        }
        db.reset();
        if (r.destroy == Destroy::Corrupt) {
            ASSERT_NO_FATAL_FAILURE(overwriteFirstPage(path, r.path == Path::OlderVersion ? "EmergencyContact" : "Attendance"));
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }

    void TearDown() override
    {
        liftFaults();
        releaseHolder();
        // The file system under the folder goes last, once nothing has the database open.
        endWhatAStartLeft();
        m_disk.reset();
        StartFixture::TearDown();
    }

    void liftFaults()
    {
        m_readOnly.reset();
        m_immutable.reset();
        if (m_disk)
            m_disk->lift();
    }

    void failTheCopy()
    {
        if (GetParam().copy == Copy::ReadOnlyFolder)
            m_readOnly = std::make_unique<ScopedReadOnlyFolder>(folder);
        else if (GetParam().copy == Copy::FullDisk)
            // Moving a file needs no room: for a damaged one the disk is full to the last byte.
            m_disk->leaveFree(GetParam().path == Path::DamagedFile ? 0 : before.size() / 2);
    }

    // The copy can be written, and nothing more.
    void failTheDestruction()
    {
        switch (GetParam().destroy) {
        case Destroy::Succeeds:
        case Destroy::Corrupt: // in the file already
            break;
        case Destroy::Locked:
            if (GetParam().path != Path::DamagedFile) {
                ASSERT_NO_FATAL_FAILURE(holdWithAnotherProgram());
            }
            break;
        case Destroy::ReadOnlyFile:
            m_immutable = std::make_unique<ScopedImmutableFile>(path);
            break;
        case Destroy::FullDisk:
            m_disk->leaveFree(GetParam().waiting && GetParam().path != Path::DamagedFile ? before.size() + 4096 : 0);
            break;
        }
    }

    void failBeforeTheStep()
    {
        failTheCopy();
        failTheDestruction();
    }

    // What shows once a page has said its say about the destruction.
    QString problemPage(RootWindow *root)
    {
        auto *page = root->findChild<DatabaseProblemWidget *>();
        if (!page || !page->isVisible())
            return {};
        if (page->showsInUse())
            return labelText(page, "DatabaseProblemTitle");
        return labelText(page, "DatabaseProblemTitle") + " | " + labelText(page, "DatabaseProblemReason");
    }

    // Drives the path as the kiosk does; returns what the page says.
    QString run()
    {
        const Path p = GetParam().path;
        if (atStart(p))
            failBeforeTheStep();
        if (p == Path::DamagedFile && GetParam().destroy == Destroy::ReadOnlyFile)
            failTheDestruction();
        RootWindow *root = start();
        if (!root)
            return "<no window>";
        m_root = root;
        switch (p) {
        case Path::ForeignFile:
        case Path::EmptyVersion:
        case Path::OlderVersion: {
            if (auto *notice = root->findChild<TesselDialog *>("DataKeptNotice"))
                return notice->text();
            return problemPage(root);
        }
        case Path::DamagedFile: {
            failTheCopy();
            if (GetParam().destroy == Destroy::FullDisk)
                failTheDestruction();
            keepAsideWithPin(root, kStartPin);
            auto *page = root->findChild<DatabaseProblemWidget *>();
            const bool ended = QTest::qWaitFor(
                [&] { return root->router() || (page && page->findChild<QLabel *>("DatabaseProblemError")->isVisible()); },
                10000);
            if (!ended)
                return "<the keep-aside did not end>";
            if (auto *notice = root->findChild<TesselDialog *>("DataKeptNotice"))
                return notice->text();
            return labelText(page, "DatabaseProblemError");
        }
        case Path::SignedOutWipe:
            failBeforeTheStep();
            return loginError(root);
        case Path::LogOut: {
            if (loginError(root).startsWith("<"))
                return "<no sign-in form>";
            // The start-up sync holds its lock file for a moment; a folder
            // made read-only then keeps that file, which is not this row's case.
            runSync(syncIdle());
            failBeforeTheStep();
            auto task = logOut(root->findChild<LoginWidget *>());
            ConfirmDialog *confirm = nullptr;
            if (!QTest::qWaitFor(
                    [&] { return (confirm = root->findChild<ConfirmDialog *>("LogOutDialog")) || !problemPage(root).isEmpty(); },
                    10000))
                return "<no log-out dialog>";
            if (!confirm) {
                runSync(std::move(task));
                return problemPage(root);
            }
            QTest::mouseClick(confirm->yesButton(), Qt::LeftButton);
            runSync(std::move(task));
            if (const QString problem = problemPage(root); !problem.isEmpty())
                return problem;
            const QString snack = currentSnackBarText(root);
            const QString error = loginError(root);
            return snack.isEmpty() ? error : snack;
        }
        }
        return "?";
    }

    // The sign-in page's line once it has made its opening decision (or the
    // page of a damaged file, which takes its place).
    QString loginError(RootWindow *root)
    {
        AppStateNotifier::instance().stopShowingSplashImage();
        LoginWidget *login = nullptr;
        const bool decided = QTest::qWaitFor(
            [&] {
                if (!problemPage(root).isEmpty())
                    return true;
                const auto pages = root->findChildren<LoginWidget *>();
                login = pages.isEmpty() ? nullptr : pages.last();
                return login && login->openingDone();
            },
            10000);
        if (!decided)
            return "<no sign-in page>";
        if (const QString problem = problemPage(root); !problem.isEmpty())
            return problem;
        m_login = login;
        auto *error = login->findChild<QLabel *>("LoginError");
        return error->isVisible() ? error->text() : QString();
    }

    // Whether the step's destruction took place.
    bool destroyed() const
    {
        auto db = SqliteDatabase::open(path);
        if (GetParam().path == Path::OlderVersion)
            return db->scalar("SELECT count(*) FROM EmergencyContact WHERE Relation = 'Payer'").toLongLong() == 0;
        return db->scalar("SELECT count(*) FROM Attendance").toLongLong() == 0;
    }

    bool fileUnchanged() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll() == before;
    }

    // The app state of the device as it was before the path.
    static bool notReset() { return FFAppState::instance().clientId() == kSchool; }

    QByteArray before;
    RootWindow *m_root = nullptr;
    QPointer<LoginWidget> m_login;
    std::unique_ptr<ScopedReadOnlyFolder> m_readOnly;
    std::unique_ptr<ScopedImmutableFile> m_immutable;
    std::unique_ptr<ScopedSmallDisk> m_disk;
};

// What a page says of a destruction that failed for each reason.
QString failedWords(const Row &r)
{
    switch (r.destroy) {
    case Destroy::Locked:
        return atStart(r.path) ? "The local data is in use by another program" : "another program is using the file";
    case Destroy::ReadOnlyFile:
        return atStart(r.path) ? "The local data cannot be written" : "the file cannot be written";
    case Destroy::FullDisk:
        return atStart(r.path) ? "The disk is full" : "the disk is full";
    case Destroy::Corrupt:
        return kDamagedFileTitle;
    case Destroy::Succeeds:
        break;
    }
    return {};
}

TEST_P(DestructivePaths, NothingWaitingIsLost)
{
    const Row &r = GetParam();
    const QString said = run();
    liftFaults();
    const QStringList kept = keptFiles();
    // A file that cannot be used is kept whole by moving it, whatever it holds;
    // only a folder that takes no change stops that.
    const bool moves = r.path == Path::DamagedFile;
    const bool copyFails = moves ? r.copy == Copy::ReadOnlyFolder : r.copy != Copy::Succeeds;
    const bool keeps = moves || r.waiting;

    if (moves && r.copy == Copy::FullDisk) {
        // Kept whole by its move, but no new data can be made on a full disk:
        // the page says so and nothing is reset.
        ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString() << " / page: " << said.toStdString();
        QFile f(keptPath(kept.first()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        EXPECT_TRUE(said.startsWith("It could not be done: the disk is full")) << said.toStdString();
        EXPECT_TRUE(notReset());
        return;
    }
    if (keeps && !copyFails) {
        ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString() << " / page: " << said.toStdString();
        if (moves) {
            QFile f(keptPath(kept.first()));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);
            // What it is, where it is, and that what waited in it will not go up.
            EXPECT_EQ(said,
                "The damaged file was kept aside, unchanged, as " + kept.first() + " in "
                    + QDir::toNativeSeparators(folder)
                    + "; records in it that were not yet sent will not be sent from this device.");
        } else {
            EXPECT_EQ(waitingIn(keptPath(kept.first())), kWaiting);
            EXPECT_EQ(said, kKept + kept.first());
            EXPECT_TRUE(destroyed());
        }
        return;
    }
    if (keeps) {
        // Nothing was destroyed, and the page says so.
        EXPECT_TRUE(kept.isEmpty()) << kept.join(", ").toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        if (moves) {
            EXPECT_EQ(f.readAll(), before);
            EXPECT_TRUE(said.startsWith("It could not be done: ")) << said.toStdString();
        } else {
            f.close();
            EXPECT_EQ(waitingIn(path), kWaiting);
            EXPECT_FALSE(destroyed());
            EXPECT_TRUE(said.contains(kNotKept)) << said.toStdString();
            // A disk that is full is called so.
            if (r.copy == Copy::FullDisk && atStart(r.path)) {
                EXPECT_TRUE(said.contains("the disk is full")) << said.toStdString();
            }
            EXPECT_TRUE(notReset());
        }
        return;
    }
    // Nothing waited: no copy is made, and the step goes ahead where the disk lets it.
    EXPECT_TRUE(kept.isEmpty()) << kept.join(", ").toStdString();
    EXPECT_FALSE(said.startsWith(kKept)) << said.toStdString();
    if (r.copy == Copy::Succeeds) {
        EXPECT_TRUE(destroyed());
    }
}

class FailedDestruction : public DestructivePaths
{
};

// The destruction itself fails, after a copy that could be made: nothing is
// destroyed, no copy is left or claimed, nothing is reset, and the page says
// why. Where the cause passes (the other program ends, space is freed, the
// file takes writes again), the sign-in page's wipe goes ahead by itself.
TEST_P(FailedDestruction, ResetsNothing)
{
    const Row &r = GetParam();
    const QString said = run();
    const bool moves = r.path == Path::DamagedFile;

    EXPECT_FALSE(said.startsWith(kKept)) << said.toStdString();
    EXPECT_FALSE(said.startsWith("<")) << said.toStdString();
    EXPECT_TRUE(notReset());
    if (moves && r.destroy == Destroy::FullDisk) {
        // The move needs no room: the file is kept whole, but no new data can
        // be made on the full disk, and the page says so.
        EXPECT_TRUE(said.startsWith("It could not be done: the disk is full")) << said.toStdString();
        liftFaults();
        const QStringList kept = keptFiles();
        ASSERT_FALSE(kept.isEmpty());
        QFile f(keptPath(kept.first()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        return;
    }
    if (moves) {
        EXPECT_TRUE(said.startsWith("It could not be done: ")) << said.toStdString();
        liftFaults();
        EXPECT_TRUE(keptFiles().isEmpty()) << keptFiles().join(", ").toStdString();
        EXPECT_TRUE(fileUnchanged());
        return;
    }
    EXPECT_TRUE(said.contains(failedWords(r))) << said.toStdString();
    if (!atStart(r.path) && r.destroy != Destroy::Corrupt) {
        // Nobody signs in over the last user's data.
        ASSERT_NE(m_login, nullptr);
        EXPECT_TRUE(m_login->model()->wipePending());
        EXPECT_FALSE(m_login->findChild<FFButtonWidget *>("LoginButton")->isEnabled());
    }
    const QByteArray holder = releaseHolder();
    liftFaults();
    if (r.destroy == Destroy::Corrupt) {
        // The damaged file stays as it was, for the page to keep aside.
        EXPECT_TRUE(keptFiles().isEmpty()) << keptFiles().join(", ").toStdString();
        EXPECT_TRUE(fileUnchanged());
        return;
    }
    if (atStart(r.path) && r.destroy != Destroy::Locked) {
        EXPECT_TRUE(keptFiles().isEmpty()) << keptFiles().join(", ").toStdString();
        EXPECT_EQ(waitingIn(path), r.waiting ? kWaiting : 0);
        EXPECT_FALSE(destroyed());
        return;
    }
    // The cause has passed: the step goes ahead by itself, keeping what waits.
    ASSERT_EQ(holder.isEmpty() || holder == "committed", true) << holder.toStdString();
    const bool wentOn = QTest::qWaitFor(
        [&] { return atStart(r.path) ? m_root->router() != nullptr : !FFAppState::instance().clientId(); }, 20000);
    ASSERT_TRUE(wentOn) << "the step was not taken once its cause had passed";
    EXPECT_TRUE(destroyed());
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), r.waiting ? 1 : 0) << kept.join(", ").toStdString();
    if (r.waiting) {
        EXPECT_EQ(waitingIn(keptPath(kept.first())), kWaiting);
    }
}

std::vector<Row> rowsOf(bool destructionFails)
{
    std::vector<Row> rows;
    for (Path p : { Path::ForeignFile, Path::EmptyVersion, Path::OlderVersion, Path::DamagedFile, Path::SignedOutWipe,
             Path::LogOut })
        for (bool waiting : { true, false }) {
            if (!destructionFails) {
                for (Copy c : { Copy::Succeeds, Copy::ReadOnlyFolder, Copy::FullDisk })
                    rows.push_back({ p, waiting, c });
                continue;
            }
            // A copy that fails destroys nothing (above); these fail after a copy that worked.
            for (Destroy d : { Destroy::Locked, Destroy::ReadOnlyFile, Destroy::FullDisk, Destroy::Corrupt })
                if (!(p == Path::DamagedFile && d == Destroy::Corrupt)) // a damaged file is that already
                    rows.push_back({ p, waiting, Copy::Succeeds, d });
        }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, DestructivePaths, ::testing::ValuesIn(rowsOf(false)),
    [](const auto &info) { return rowName(info.param); });
INSTANTIATE_TEST_SUITE_P(Table, FailedDestruction, ::testing::ValuesIn(rowsOf(true)),
    [](const auto &info) { return rowName(info.param); });

} // namespace
