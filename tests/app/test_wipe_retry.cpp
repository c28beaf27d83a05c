// The sign-in page's wipe of a device found signed out, on a disk with room
// for the copy of what waits but not for the emptying: each try that fails
// waits twice as long as the one before, up to a minute; the one copy is
// written once and used by every try while the file has not changed; the
// cause is logged once, not once a try; and the page says why and when it is
// tried again. The pauses are held by the test and let go one by one, and the
// clock stands still, so nothing really waits. The unsure cases: the data
// changes between two tries (a new copy is made, the first one stays), and
// the cause changes (one new log line). And after a log-out under another
// program's lock, the page says why at once, without a try of its own first.
#include "start_fixture.h"

#include "core/async.h"
#include "core/clock.h"
#include "db/database_worker_stats.h"
#include "support/failing_disk.h"
#include "support/message_capture.h"
#include "support/qt_printers.h"
#include "sync/sync_service.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/actions/log_out.h"
#include "ui/pages/main/login_model.h"
#include "ui/pages/main/login_widget.h"
#include "ui/tessel/nav/app_state_notifier.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using std::chrono::milliseconds;

constexpr int kWaitingRows = 4;
const QDateTime kWipeNow(QDate(2026, 12, 16), QTime(10, 15, 0));
const QString kKeptWords = "Records not yet sent were kept in a copy of this device's data: ";
const QString kNotEmptiedWords
    = "This device's data could not be emptied (%1), so nothing has been deleted. Nobody can sign in until this "
      "device's data is emptied; that is tried again by itself at %2.";

// The wipe's pauses, each held until the test lets it go.
class HeldPauses
{
public:
    HeldPauses()
    {
        m_release.setSingleShot(true);
        LoginModel::setRetryPause([this](milliseconds pause) { return hold(pause); });
    }
    ~HeldPauses() { LoginModel::setRetryPause({}); }
    HeldPauses(const HeldPauses &) = delete;
    HeldPauses &operator=(const HeldPauses &) = delete;

    const std::vector<milliseconds> &asked() const { return m_asked; }
    bool waitForAsked(size_t count) const
    {
        return QTest::qWaitFor([&] { return m_asked.size() >= count; }, 20000);
    }
    // Lets the pause go, and waits for the try after it to end: the next
    // pause is asked for, or `done`.
    bool release(const std::function<bool()> &done = [] { return false; })
    {
        const size_t before = m_asked.size();
        m_release.start(0);
        return QTest::qWaitFor([&] { return m_asked.size() > before || done(); }, 20000);
    }

private:
    QCoro::Task<void> hold(milliseconds pause)
    {
        m_asked.push_back(pause);
        co_await untilSignalOrGone(&m_release, &QTimer::timeout);
    }

    QTimer m_release;
    std::vector<milliseconds> m_asked;
};

class WipeRetry : public StartFixture
{
protected:
    void SetUp() override
    {
        StartFixture::SetUp();
        Clock::setInstance(&m_clock);
        ASSERT_TRUE(QDir().mkpath(folder));
        m_disk = std::make_unique<ScopedSmallDisk>(folder);
        makeDatabase(kWaitingRows);
        // Pages the emptying does not journal: the copy is larger than the emptying's journal.
        SqliteDatabase::open(path)->executeScript(
            "CREATE TABLE Filler (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
            "INSERT INTO Filler SELECT randomblob(200) FROM n");
        // Signed out, with the last user's school and first download.
        storeState(QJsonObject { { "ff_clientId", "12" }, { "ff_initialUploadFinished", "true" } });
    }
    void TearDown() override
    {
        m_readOnly.reset();
        m_disk->lift();
        endWhatAStartLeft();
        m_disk.reset();
        Clock::setInstance(nullptr);
        StartFixture::TearDown();
    }

    // Room for one more copy of the file, and not for the emptying after it.
    void roomForOneCopy() { m_disk->leaveFree(QFileInfo(path).size() + 4096); }

    // The newest sign-in page once its opening is done.
    LoginWidget *openedLogin(RootWindow *root)
    {
        AppStateNotifier::instance().stopShowingSplashImage();
        LoginWidget *login = nullptr;
        const bool opened = QTest::qWaitFor(
            [&] {
                const auto pages = root->findChildren<LoginWidget *>();
                login = pages.isEmpty() ? nullptr : pages.last();
                return login && login->openingDone();
            },
            20000);
        return opened ? login : nullptr;
    }
    // The kiosk started on the device, the disk with room for one copy: its
    // sign-in page once the first try has failed, and the copy it made.
    LoginWidget *startedFailing(HeldPauses &pauses, QString *copy)
    {
        roomForOneCopy();
        RootWindow *root = start();
        LoginWidget *login = root ? openedLogin(root) : nullptr;
        EXPECT_NE(login, nullptr) << "no sign-in page";
        if (!login || !pauses.waitForAsked(1))
            return nullptr;
        EXPECT_EQ(keptFiles().size(), 1) << keptFiles().join(", ").toStdString();
        *copy = keptFiles().isEmpty() ? QString() : keptPath(keptFiles().first());
        return login;
    }
    // What the guard logs of a copy that stays.
    static QString keptLine(int rows, const QString &copy)
    {
        return QString("%1 rows waiting for upload were kept in %2").arg(rows).arg(copy);
    }
    static QString said(LoginWidget *login) { return login->findChild<QLabel *>("LoginError")->text(); }
    static QString at(milliseconds pause) { return kWipeNow.addMSecs(pause.count()).time().toString("HH:mm:ss"); }

    static bool wiped() { return FFAppState::instance().clientId() == 0; }

    FixedClock m_clock { kWipeNow };
    std::unique_ptr<ScopedSmallDisk> m_disk;
    std::unique_ptr<ScopedReadOnlyFolder> m_readOnly;
};

} // namespace

TEST_F(WipeRetry, BacksOffAndUsesItsOneCopyUntilTheDiskHasRoom)
{
    HeldPauses pauses;
    MessageCapture log;
    QString copy;
    LoginWidget *login = startedFailing(pauses, &copy);
    ASSERT_NE(login, nullptr);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(said(login), kNotEmptiedWords.arg("the disk is full", "10:15:01"));
    const QDateTime written = QFileInfo(copy).lastModified();
    const qint64 used = m_disk->used();

    for (const milliseconds expected : { milliseconds(2000), milliseconds(4000), milliseconds(8000),
             milliseconds(16000), milliseconds(32000), milliseconds(60000), milliseconds(60000) }) {
        ASSERT_TRUE(pauses.release()) << "no try after the pause of " << pauses.asked().back().count() << " ms";
        EXPECT_EQ(pauses.asked().back(), expected);
        EXPECT_EQ(said(login), kNotEmptiedWords.arg("the disk is full", at(expected)));
    }
    EXPECT_EQ(pauses.asked().front(), milliseconds(1000));
    // The one copy, written once: not a byte more on the disk.
    EXPECT_EQ(keptFiles(), QStringList { QFileInfo(copy).fileName() });
    EXPECT_EQ(QFileInfo(copy).lastModified(), written);
    EXPECT_EQ(m_disk->used(), used);
    EXPECT_EQ(log.containing("The device is not emptied").size(), 1);
    // Said once, as it was kept: it stays from then on.
    EXPECT_EQ(log.containing("were kept in"), QStringList { keptLine(kWaitingRows, copy) });
    EXPECT_TRUE(login->model()->wipePending());
    EXPECT_EQ(waitingIn(path), kWaitingRows);

    m_disk->lift();
    ASSERT_TRUE(pauses.release(wiped));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login->model()->wipePending(); }, 10000));
    EXPECT_EQ(keptFiles(), QStringList { QFileInfo(copy).fileName() });
    EXPECT_EQ(waitingIn(copy), kWaitingRows);
    EXPECT_EQ(said(login), kKeptWords + QFileInfo(copy).fileName());
    EXPECT_EQ(log.containing("were kept in"), QStringList { keptLine(kWaitingRows, copy) });
}

TEST_F(WipeRetry, ANewCopyWhenTheDataChangesAndALogLinePerNewCause)
{
    HeldPauses pauses;
    MessageCapture log;
    QString first;
    LoginWidget *login = startedFailing(pauses, &first);
    ASSERT_NE(login, nullptr);
    ASSERT_FALSE(first.isEmpty());

    // A check-in written between two tries: the copy made before no longer
    // holds everything, so it stays, and a new one is made.
    m_disk->lift();
    SqliteDatabase::open(path)->execute("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, "
                                        "SyncComplete) VALUES (99, 7, '2026-12-16', 1, 0, 0)");
    roomForOneCopy();
    ASSERT_TRUE(pauses.release());
    ASSERT_EQ(keptFiles().size(), 2) << keptFiles().join(", ").toStdString();
    const QString second = keptPath(keptFiles().constLast() == QFileInfo(first).fileName() ? keptFiles().constFirst()
                                                                                         : keptFiles().constLast());
    EXPECT_EQ(waitingIn(first), kWaitingRows);
    EXPECT_EQ(waitingIn(second), kWaitingRows + 1);
    EXPECT_EQ(log.containing("were kept in"),
        (QStringList { keptLine(kWaitingRows, first), keptLine(kWaitingRows + 1, second) }));
    EXPECT_EQ(log.containing("The device is not emptied").size(), 1); // the same cause

    // The folder stops taking changes: a new cause, said and logged once.
    m_readOnly = std::make_unique<ScopedReadOnlyFolder>(folder);
    ASSERT_TRUE(pauses.release());
    EXPECT_EQ(said(login), kNotEmptiedWords.arg("the file cannot be written", at(pauses.asked().back())));
    ASSERT_TRUE(pauses.release());
    EXPECT_EQ(log.containing("The device is not emptied").size(), 2);
    // It takes changes again, but the disk is still full: the first cause again, logged again.
    m_readOnly.reset();
    ASSERT_TRUE(pauses.release());
    EXPECT_EQ(said(login), kNotEmptiedWords.arg("the disk is full", at(pauses.asked().back())));
    EXPECT_EQ(log.containing("The device is not emptied").size(), 3);
    EXPECT_EQ(keptFiles().size(), 2) << keptFiles().join(", ").toStdString();

    m_disk->lift();
    ASSERT_TRUE(pauses.release(wiped));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login->model()->wipePending(); }, 10000));
    EXPECT_EQ(said(login), kKeptWords + QFileInfo(second).fileName());
    EXPECT_EQ(log.containing("were kept in"),
        (QStringList { keptLine(kWaitingRows, first),
            keptLine(kWaitingRows + 1, second) }));
}

// Log-out met another program's lock, which it waited for: the sign-in page
// it opens says so at once, rather than after waiting as long again, and
// tries again after its pause.
TEST_F(WipeRetry, AfterALogOutUnderALockTheSentenceShowsAtOnce)
{
    m_disk->lift();
    storeState(QJsonObject { { "ff_LoginDetails", R"({"Username":"frontdesk"})" }, { "ff_clientId", "12" },
        { "ff_initialUploadFinished", "true" } });
    HeldPauses pauses;
    RootWindow *root = start();
    ASSERT_NE(root, nullptr);
    LoginWidget *form = openedLogin(root);
    ASSERT_NE(form, nullptr);
    runSync(syncIdle());
    ASSERT_NO_FATAL_FAILURE(holdWithAnotherProgram());
    auto task = logOut(form);
    ConfirmDialog *confirm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (confirm = root->findChild<ConfirmDialog *>("LogOutDialog")); }, 10000));
    QTest::mouseClick(confirm->yesButton(), Qt::LeftButton);
    runSync(std::move(task));
    const quint64 jobs = databaseJobsPosted();

    LoginWidget *login = openedLogin(root);
    ASSERT_NE(login, nullptr);
    ASSERT_NE(login, form);
    EXPECT_EQ(said(login), kNotEmptiedWords.arg("another program is using the file", "10:15:01"));
    // Said without a try of its own first.
    EXPECT_EQ(databaseJobsPosted(), jobs);
    EXPECT_TRUE(login->model()->wipePending());

    EXPECT_EQ(releaseHolder(), "committed");
    ASSERT_TRUE(pauses.release(wiped));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login->model()->wipePending(); }, 10000));
    ASSERT_EQ(keptFiles().size(), 1);
    EXPECT_EQ(waitingIn(keptPath(keptFiles().first())), kWaitingRows);
    EXPECT_EQ(said(login), kKeptWords + keptFiles().first());
}
