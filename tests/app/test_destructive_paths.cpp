// Every step that drops, deletes, empties or moves the device's data, each
// reached the way the kiosk reaches it, with rows waiting for upload or
// none, with the copy of the data working or failing, and with the
// destruction itself working or failing (another program holds the file, the
// file takes no writes, the disk is full, the file is damaged), and with the
// file's index of waiting rows leaving them out. While rows wait they are
// never lost: they are kept in a copy first (and the page says so in one
// sentence), or, when that copy cannot be made, nothing is destroyed (and the
// page says that instead). The guard counts them in their tables, never
// through an index; an index that disagrees is damage, and the file is kept. A destruction that fails
// resets nothing and says so; where its cause may pass, it is tried again.
#include "start_fixture.h"

#include "db/schema.h"
#include "support/damaged_file.h"
#include "support/failing_disk.h"
#include "support/label_fit.h"
#include "support/qt_printers.h"
#include "support/stand_in_server.h"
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
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <limits>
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
enum class IndexLie {
    None,
    LeavesThemOut, // the writes that put the waiting check-ins in it
    HoldsOthers, // as many rows as wait, one of them sent and another left out
};

struct Row
{
    Path path;
    bool waiting;
    Copy copy;
    Destroy destroy = Destroy::Succeeds;
    // The index of waiting check-ins lost writes made to it.
    IndexLie indexLies = IndexLie::None;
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
        + name(r.destroy)
        + (r.indexLies == IndexLie::LeavesThemOut ? "_IndexLeavesThemOut"
                : r.indexLies == IndexLie::HoldsOthers ? "_IndexHoldsOthers"
                                                       : "");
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
const QString kKeptDamaged = "This device's data was found damaged, so all of it was kept in a copy: ";
// Said of a copy that could not be made; the words of why may stand between its two halves.
const QString kNotKept = "Records not yet sent could not be kept in a copy";
const QString kNothingDeleted = "so nothing has been deleted.";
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
            // The index a later kiosk keeps of them; another program's for a file of this version.
            if (r.indexLies != IndexLie::None)
                db->execute(
                    "CREATE INDEX ixWaitingAttendance ON Attendance (SyncComplete) WHERE SyncComplete IN (0, 2)");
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
        if (r.indexLies == IndexLie::LeavesThemOut) {
            ASSERT_NO_FATAL_FAILURE(loseWaitingRowsFromIndex(path, "Attendance"));
        } else if (r.indexLies == IndexLie::HoldsOthers) {
            ASSERT_NO_FATAL_FAILURE(swapWaitingRowInIndex(path, "Attendance"));
        }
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
            m_disk->leaveFree(freeLeft());
    }

    // The room a full disk leaves: too little for the copy (moving a file
    // needs none, so for a damaged one the disk is full to the last byte), or
    // room for the copy and nothing more; the less of the two when both fail.
    qint64 freeLeft() const
    {
        const Row &r = GetParam();
        const bool moves = r.path == Path::DamagedFile;
        qint64 left = std::numeric_limits<qint64>::max();
        if (r.copy == Copy::FullDisk)
            left = moves ? 0 : before.size() / 2;
        if (r.destroy == Destroy::FullDisk)
            left = std::min(left, r.waiting && !moves ? before.size() + 4096 : qint64(0));
        return left;
    }

    static bool bothFail(const Row &r) { return r.copy != Copy::Succeeds && r.destroy != Destroy::Succeeds; }

    // The copy can be written, and nothing more.
    void failTheDestruction()
    {
        switch (GetParam().destroy) {
        case Destroy::Succeeds:
        case Destroy::Corrupt: // in the file already
            break;
        case Destroy::Locked:
            // With a folder that is to take no changes, the other program has
            // written no journal there yet: its commit then needs none.
            if (GetParam().path != Path::DamagedFile) {
                ASSERT_NO_FATAL_FAILURE(holdWithAnotherProgram(bothFail(GetParam())));
            }
            break;
        case Destroy::ReadOnlyFile:
            m_immutable = std::make_unique<ScopedImmutableFile>(path);
            break;
        case Destroy::FullDisk:
            m_disk->leaveFree(freeLeft());
            break;
        }
    }

    // The other program opens the file before the folder or the disk stops taking changes.
    void failBeforeTheStep()
    {
        ASSERT_NO_FATAL_FAILURE(failTheDestruction());
        failTheCopy();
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
            m_logOutTitle = confirm->title();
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
        return db->scalar("SELECT count(*) FROM Attendance NOT INDEXED").toLongLong() == 0;
    }

    bool fileUnchanged() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll() == before;
    }

    // The app state of the device as it was before the path.
    static bool notReset() { return FFAppState::instance().clientId() == kSchool; }

    QByteArray before;
    // The log-out question's title, when it was asked.
    QString m_logOutTitle;
    RootWindow *m_root = nullptr;
    QPointer<LoginWidget> m_login;
    std::unique_ptr<ScopedReadOnlyFolder> m_readOnly;
    std::unique_ptr<ScopedImmutableFile> m_immutable;
    std::unique_ptr<ScopedSmallDisk> m_disk;
};

// What a page says of a copy's fault where the step meets it first: the
// folder takes no new file (nor a journal), or the disk is full.
QString copyWords(const Row &r)
{
    if (r.copy == Copy::FullDisk)
        return atStart(r.path) ? "The disk is full" : "the disk is full";
    return atStart(r.path) ? "The local data cannot be written" : "cannot be written";
}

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
            // A file whose index disagrees with its table is damaged, and said to be.
            EXPECT_EQ(said, (r.indexLies != IndexLie::None ? kKeptDamaged : kKept) + kept.first());
            EXPECT_TRUE(destroyed());
        }
        if (r.path == Path::LogOut) {
            EXPECT_EQ(m_logOutTitle, "Pending Data Uploads");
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
            EXPECT_TRUE(said.contains(kNotKept) && said.contains(kNothingDeleted)) << said.toStdString();
            // A disk that is full is called so, and a folder that takes no new file is not called damaged.
            if (r.copy == Copy::FullDisk) {
                EXPECT_TRUE(said.contains("the disk is full", Qt::CaseInsensitive)) << said.toStdString();
            }
            EXPECT_FALSE(said.contains("damaged") || said.contains("could not be opened")) << said.toStdString();
            EXPECT_TRUE(notReset());
        }
        return;
    }
    // Nothing waited: no copy is made, and the step goes ahead where the disk
    // lets it. Where it does not (the folder takes no journal), nothing is
    // reset and the page says why; only a step that was taken resets.
    EXPECT_TRUE(kept.isEmpty()) << kept.join(", ").toStdString();
    EXPECT_FALSE(said.startsWith(kKept)) << said.toStdString();
    EXPECT_FALSE(said.startsWith("<")) << said.toStdString();
    const bool taken = destroyed();
    if (r.copy == Copy::Succeeds) {
        EXPECT_TRUE(taken);
    }
    if (atStart(r.path)) {
        EXPECT_EQ(said.isEmpty(), taken) << said.toStdString();
    } else {
        EXPECT_EQ(notReset(), !taken) << said.toStdString();
        if (!taken) {
            EXPECT_TRUE(said.contains(kNothingDeleted)) << said.toStdString();
        }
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
        EXPECT_TRUE(said.contains(failedWords(r))) << said.toStdString();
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

class BothFail : public DestructivePaths
{
protected:
    // The sign-in page's line, or the page of the local data, whichever shows.
    QString shown()
    {
        if (const QString problem = problemPage(m_root); !problem.isEmpty())
            return problem;
        auto *error = m_login ? m_login->findChild<QLabel *>("LoginError") : nullptr;
        return error && error->isVisible() ? error->text() : QString();
    }
};

// The copy cannot be made and the destruction could not be done either.
// Whichever is met first, nothing is destroyed, nothing is reset and no copy
// is claimed, and the page says why. When the other program lets go, the step
// meets the other fault and still destroys nothing that waits; once both
// causes have passed, the sign-in page's wipe goes ahead by itself.
TEST_P(BothFail, NothingIsDestroyedOrReset)
{
    const Row &r = GetParam();
    const bool moves = r.path == Path::DamagedFile;
    const QString said = run();
    RecordProperty("said", said.toStdString());
    EXPECT_FALSE(said.startsWith("<")) << said.toStdString();
    EXPECT_FALSE(said.startsWith(kKept)) << said.toStdString();
    EXPECT_TRUE(notReset()) << said.toStdString();

    if (moves) {
        EXPECT_TRUE(said.startsWith("It could not be done: ")) << said.toStdString();
        // The file is locked, or read-only, before the folder or the disk is met.
        if (r.destroy == Destroy::Locked || r.destroy == Destroy::ReadOnlyFile) {
            EXPECT_TRUE(said.contains(failedWords(r))) << said.toStdString();
        }
        liftFaults();
        const QStringList kept = keptFiles();
        if (r.copy == Copy::FullDisk && r.destroy == Destroy::FullDisk) {
            // Moved whole (that needs no room); the new data could not be made.
            ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
            QFile f(keptPath(kept.first()));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);
        } else {
            EXPECT_TRUE(kept.isEmpty()) << kept.join(", ").toStdString();
            EXPECT_TRUE(fileUnchanged());
        }
        return;
    }

    // Another program's lock is met before anything is written; of the other
    // faults, whichever the step meets first is named.
    if (r.destroy == Destroy::Locked) {
        EXPECT_TRUE(said.contains(failedWords(r))) << said.toStdString();
    } else {
        EXPECT_TRUE(said.contains(failedWords(r)) || said.contains(copyWords(r))) << said.toStdString();
    }
    if (!atStart(r.path) && r.destroy != Destroy::Corrupt) {
        // Nobody signs in over the last user's data.
        ASSERT_NE(m_login, nullptr);
        EXPECT_TRUE(m_login->model()->wipePending());
        EXPECT_FALSE(m_login->findChild<FFButtonWidget *>("LoginButton")->isEnabled());
    }

    if (r.destroy == Destroy::Locked) {
        // The other program lets go; the copy's fault stays.
        EXPECT_EQ(releaseHolder(), "committed");
        const auto wentOn = [&] {
            return atStart(r.path) ? m_root->router() != nullptr : !FFAppState::instance().clientId();
        };
        const bool metAgain = QTest::qWaitFor(
            [&] {
                const QString now = shown();
                return wentOn() || (!now.isEmpty() && now != said);
            },
            20000);
        ASSERT_TRUE(metAgain) << "the step was not tried again once the other program had let go";
        const QString then = shown();
        RecordProperty("then", then.toStdString());
        if (r.waiting) {
            // The copy cannot be made: nothing that waits is destroyed.
            EXPECT_FALSE(wentOn()) << then.toStdString();
            EXPECT_TRUE(then.contains(kNotKept) && then.contains(kNothingDeleted)) << then.toStdString();
            EXPECT_TRUE(then.contains(copyWords(r))) << then.toStdString();
            EXPECT_TRUE(notReset());
        } else if (!wentOn()) {
            // Nothing waited, but the folder or the disk took no journal either.
            EXPECT_TRUE(then.contains(copyWords(r))) << then.toStdString();
            EXPECT_TRUE(notReset());
        }
    }

    liftFaults();
    if (atStart(r.path) || r.destroy == Destroy::Corrupt) {
        // Nothing tries a failed start again by itself, and a damaged file waits for its own page.
        if (!m_root->router()) {
            EXPECT_TRUE(keptFiles().isEmpty()) << keptFiles().join(", ").toStdString();
            if (r.destroy == Destroy::Corrupt) {
                EXPECT_TRUE(fileUnchanged());
            } else {
                EXPECT_EQ(waitingIn(path), r.waiting ? kWaiting : 0);
                EXPECT_FALSE(destroyed());
            }
        }
        return;
    }
    // Both causes have passed: the wipe goes ahead by itself, keeping what waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FFAppState::instance().clientId(); }, 20000))
        << "the wipe was not taken once its causes had passed: " << shown().toStdString();
    EXPECT_TRUE(destroyed());
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), r.waiting ? 1 : 0) << kept.join(", ").toStdString();
    if (r.waiting) {
        EXPECT_EQ(waitingIn(keptPath(kept.first())), kWaiting);
    }
}

// Every path, waiting or not, with each way of failing the copy and each of
// failing the destruction. Two pairs are left out: a damaged file is that
// already, and the small disk (a file system in memory) does not hold a file
// made immutable against writes through a descriptor opened before it was, so
// a file the kiosk has open cannot be made read-only on it.
std::vector<Row> bothFailRows()
{
    std::vector<Row> rows;
    for (Path p : { Path::ForeignFile, Path::EmptyVersion, Path::OlderVersion, Path::DamagedFile, Path::SignedOutWipe,
             Path::LogOut })
        for (bool waiting : { true, false })
            for (Copy c : { Copy::ReadOnlyFolder, Copy::FullDisk })
                for (Destroy d : { Destroy::Locked, Destroy::ReadOnlyFile, Destroy::FullDisk, Destroy::Corrupt }) {
                    if (p == Path::DamagedFile && d == Destroy::Corrupt)
                        continue;
                    if (!atStart(p) && p != Path::DamagedFile && c == Copy::FullDisk && d == Destroy::ReadOnlyFile)
                        continue;
                    rows.push_back({ p, waiting, c, d });
                }
    return rows;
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

// Every step that counts rows, on a file whose index of waiting rows leaves
// them out or holds others (a file that cannot be used is kept whole,
// whatever it holds).
std::vector<Row> indexLiesRows()
{
    std::vector<Row> rows;
    for (IndexLie lie : { IndexLie::LeavesThemOut, IndexLie::HoldsOthers })
        for (Path p : { Path::ForeignFile, Path::EmptyVersion, Path::OlderVersion, Path::SignedOutWipe, Path::LogOut })
            for (Copy c : { Copy::Succeeds, Copy::FullDisk })
                rows.push_back({ p, true, c, Destroy::Succeeds, lie });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, DestructivePaths, ::testing::ValuesIn(rowsOf(false)),
    [](const auto &info) { return rowName(info.param); });
INSTANTIATE_TEST_SUITE_P(IndexLies, DestructivePaths, ::testing::ValuesIn(indexLiesRows()),
    [](const auto &info) { return rowName(info.param); });
INSTANTIATE_TEST_SUITE_P(Table, FailedDestruction, ::testing::ValuesIn(rowsOf(true)),
    [](const auto &info) { return rowName(info.param); });
INSTANTIATE_TEST_SUITE_P(Table, BothFail, ::testing::ValuesIn(bothFailRows()),
    [](const auto &info) { return rowName(info.param); });

// ---- the sign-in form while the device cannot be emptied

class WipeBeforeSignIn : public StartFixture
{
protected:
    void SetUp() override
    {
        StartFixture::SetUp();
        ASSERT_TRUE(server.listen());
        server.setAccount("frontdesk", "secret", "token-1", "2099-01-01T00:00:00Z");
        writeJson("assets/environment_values/environment.json",
            QJsonObject { { "QRLandingPage", server.root() + "/q" }, { "ApiRoot", server.root() },
                { "kelvoRoot", server.root() } });
        makeDatabase(kWaiting);
        // Signed out, with the last user's school and first download.
        storeState(QJsonObject { { "ff_clientId", QString::number(kSchool) }, { "ff_initialUploadFinished", "true" } });
    }

    int signIns() const { return int(server.requestsTo("POST", "/api/security").size()); }

    // Fills the form and tries both ways of sending it: Enter and the button.
    void trySigningIn(LoginWidget *login)
    {
        auto *user = login->findChild<QLineEdit *>("LoginUsername");
        auto *password = login->findChild<QLineEdit *>("LoginPassword");
        user->clear();
        password->clear();
        QTest::keyClicks(user, "frontdesk");
        QTest::keyClicks(password, "secret");
        QTest::keyClick(password, Qt::Key_Return);
        QTest::mouseClick(login->findChild<FFButtonWidget *>("LoginButton"), Qt::LeftButton);
    }

    StandInServer server;
};

// Another program holds the file, so the device found signed out cannot be
// emptied: the form takes no sign-in, by Enter or by its button, while the
// wipe waits for the file or has failed, and nothing is reset. Once the
// other program lets go, the wipe goes ahead by itself (keeping the rows not
// yet sent), and then the form signs in.
TEST_F(WipeBeforeSignIn, NobodySignsInUntilTheDeviceIsEmptied)
{
    ASSERT_NO_FATAL_FAILURE(holdWithAnotherProgram());
    RootWindow *root = start();
    ASSERT_NE(root, nullptr);
    AppStateNotifier::instance().stopShowingSplashImage();
    QPointer<LoginWidget> login;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (login = root->findChild<LoginWidget *>()) && login->openingDecision().has_value(); }, 10000));
    ASSERT_EQ(login->openingDecision(), LoginOpening::WipeDevice);
    // While the first try waits for the file.
    trySigningIn(login);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login || login->openingDone(); }, 15000));
    ASSERT_TRUE(login) << "the sign-in page was left: someone signed in over the last user's data";
    auto *error = login->findChild<QLabel *>("LoginError");
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().contains("another program is using the file")) << error->text().toStdString();
    // The one sentence that says why sign-in does nothing shows whole.
    const LabelFit fit = labelFit(error, error->text());
    EXPECT_TRUE(fit.whole()) << "its lines take " << fit.needed.height() << " px, shown in " << fit.shown.height();
    // After it failed, while it is tried again.
    trySigningIn(login);
    EXPECT_EQ(signIns(), 0);
    EXPECT_EQ(FFAppState::instance().clientId(), kSchool);
    EXPECT_FALSE(FFAppState::instance().LoginDetails().Username.has_value());
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(waitingIn(path), kWaiting);

    EXPECT_EQ(releaseHolder(), "committed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login->model()->wipePending(); }, 20000))
        << "the wipe was not tried again once the file was free";
    EXPECT_EQ(signIns(), 0);
    EXPECT_EQ(FFAppState::instance().clientId(), 0);
    const QStringList kept = keptFiles();
    ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString();
    EXPECT_EQ(waitingIn(keptPath(kept.first())), kWaiting);
    EXPECT_EQ(error->text(), kKept + kept.first());
    EXPECT_TRUE(login->findChild<FFButtonWidget *>("LoginButton")->isEnabled());

    QTest::mouseClick(login->findChild<FFButtonWidget *>("LoginButton"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return signIns() == 1; }, 10000)) << signIns();
}

} // namespace
