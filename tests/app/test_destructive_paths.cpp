// Every step that drops, deletes, empties or moves the device's data, each
// reached the way the kiosk reaches it, with rows waiting for upload or
// none, and with the copy of the data working or failing. While rows wait
// they are never lost: they are kept in a copy first (and the page says so
// in one sentence), or, when that copy cannot be made, nothing is destroyed
// (and the page says that instead).
#include "start_fixture.h"

#include "db/schema.h"
#include "support/failing_disk.h"
#include "sync/sync_service.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/actions/log_out.h"
#include "ui/components/snack_bar.h"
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

struct Row
{
    Path path;
    bool waiting;
    Copy copy;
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
std::string rowName(const Row &r)
{
    return std::string(name(r.path)) + (r.waiting ? "_RowsWaiting_" : "_NoneWaiting_") + name(r.copy);
}
void PrintTo(const Row &r, std::ostream *os)
{
    *os << rowName(r);
}

constexpr int kWaiting = 4;
const QString kKept = "Records not yet sent were kept in a copy of this device's data: ";
const QString kNotKept = "Records not yet sent could not be kept in a copy, so nothing has been deleted.";

class DestructivePaths : public StartFixture, public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        StartFixture::SetUp();
        const Row &r = GetParam();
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
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_TRUE(f.resize(f.size() / 3));
            }
            break;
        case Path::SignedOutWipe:
            storeState(QJsonObject {});
            break;
        case Path::LogOut:
            // A user name without a password: the sign-in form, where log-out is offered.
            storeState(QJsonObject { { "ff_LoginDetails", R"({"Username":"frontdesk"})" } });
            break;
        }
        db.reset();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }

    void TearDown() override
    {
        m_fullDisk.reset();
        m_readOnly.reset();
        StartFixture::TearDown();
    }

    void failTheCopy()
    {
        if (GetParam().copy == Copy::ReadOnlyFolder)
            m_readOnly = std::make_unique<ScopedReadOnlyFolder>(folder);
        else if (GetParam().copy == Copy::FullDisk)
            m_fullDisk = std::make_unique<ScopedFileSizeLimit>(before.size() - 1);
    }

    // Drives the path as the kiosk does; returns what the page says.
    QString run()
    {
        const Path p = GetParam().path;
        if (p != Path::DamagedFile && p != Path::LogOut)
            failTheCopy();
        RootWindow *root = start();
        if (!root)
            return "<no window>";
        switch (p) {
        case Path::ForeignFile:
        case Path::EmptyVersion:
        case Path::OlderVersion: {
            if (auto *notice = root->findChild<TesselDialog *>("DataKeptNotice"))
                return notice->text();
            return labelText(root->findChild<DatabaseProblemWidget *>(), "DatabaseProblemReason");
        }
        case Path::DamagedFile: {
            failTheCopy();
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
            return loginError(root);
        case Path::LogOut: {
            if (loginError(root).startsWith("<"))
                return "<no sign-in form>";
            // The start-up sync holds its lock file for a moment; a folder
            // made read-only then keeps that file, which is not this row's case.
            runSync(syncIdle());
            failTheCopy();
            auto task = logOut(root->findChild<LoginWidget *>());
            ConfirmDialog *confirm = nullptr;
            if (!QTest::qWaitFor([&] { return (confirm = root->findChild<ConfirmDialog *>("LogOutDialog")); }, 5000))
                return "<no log-out dialog>";
            QTest::mouseClick(confirm->yesButton(), Qt::LeftButton);
            runSync(std::move(task));
            const QString snack = currentSnackBarText(root);
            const QString error = loginError(root);
            return snack.isEmpty() ? error : snack;
        }
        }
        return "?";
    }

    // The sign-in page's line once it has made its opening decision.
    QString loginError(RootWindow *root)
    {
        AppStateNotifier::instance().stopShowingSplashImage();
        LoginWidget *login = nullptr;
        const bool decided = QTest::qWaitFor(
            [&] {
                const auto pages = root->findChildren<LoginWidget *>();
                login = pages.isEmpty() ? nullptr : pages.last();
                return login && login->openingDone();
            },
            5000);
        if (!decided)
            return "<no sign-in page>";
        auto *error = login->findChild<QLabel *>("LoginError");
        return error->isVisible() ? error->text() : QString();
    }

    bool destroyed() const
    {
        auto db = SqliteDatabase::open(path);
        if (GetParam().path == Path::OlderVersion)
            return db->scalar("SELECT count(*) FROM EmergencyContact WHERE Relation = 'Payer'").toLongLong() == 0;
        return db->scalar("SELECT count(*) FROM Attendance").toLongLong() == 0;
    }

    QByteArray before;
    std::unique_ptr<ScopedReadOnlyFolder> m_readOnly;
    std::unique_ptr<ScopedFileSizeLimit> m_fullDisk;
};

TEST_P(DestructivePaths, NothingWaitingIsLost)
{
    const Row &r = GetParam();
    const QString said = run();
    m_fullDisk.reset();
    m_readOnly.reset();
    const QStringList kept = keptFiles();
    // A file that cannot be used is kept whole by moving it, whatever it holds;
    // only a folder that takes no change stops that.
    const bool moves = r.path == Path::DamagedFile;
    const bool copyFails = moves ? r.copy == Copy::ReadOnlyFolder : r.copy != Copy::Succeeds;
    const bool keeps = moves || r.waiting;

    if (keeps && !copyFails) {
        ASSERT_EQ(kept.size(), 1) << kept.join(", ").toStdString() << " / page: " << said.toStdString();
        if (moves) {
            QFile f(keptPath(kept.first()));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);
            EXPECT_EQ(said, "The damaged file was kept aside, unchanged, as " + kept.first());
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
            EXPECT_TRUE(said.startsWith(kNotKept)) << said.toStdString();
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

std::vector<Row> everyRow()
{
    std::vector<Row> rows;
    for (Path p : { Path::ForeignFile, Path::EmptyVersion, Path::OlderVersion, Path::DamagedFile, Path::SignedOutWipe,
             Path::LogOut })
        for (bool waiting : { true, false })
            for (Copy c : { Copy::Succeeds, Copy::ReadOnlyFolder, Copy::FullDisk })
                rows.push_back({ p, waiting, c });
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DestructivePaths, ::testing::ValuesIn(everyRow()), [](const auto &info) { return rowName(info.param); });

} // namespace
