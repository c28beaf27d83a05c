/*
 * Checks small shared components: the empty-state views, the spinner, the desktop scan notice, the
 * footer whose double tap opens the PIN lock, the company logo fetched from a local server, the
 * listener that reloads after a sync, and the one-time opening run on a page's first show. Several
 * tests touch global state in FFAppState and InstallationSettings, so each fixture resets what it
 * changes in SetUp or TearDown. Asynchronous work is held open by gates: ReloadGate and
 * OpeningGate keep a coroutine suspended until the test releases it. Tests then poll with qWaitFor
 * or run one processEvents turn to see what was queued.
 */
#include "core/app_state.h"
#include "core/installation_settings.h"
#include "router_fixture.h"
#include "picture_reply.h"
#include "run_sync.h"
#include "stand_in_server.h"
#include "ui/actions/staff_lock_request.h"
#include "ui/components/company_logo_widget.h"
#include "ui/components/first_show_opening.h"
#include "ui/components/loading_spinner_widget.h"
#include "ui/components/mobile_scan.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/no_data_profile_widget.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/sync_listener_widget.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/tessel/tessel_theme.h"

#include <QCoroSignal>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// ---- empty-state views

struct NoDataCase
{
    QString given;
    // Expected text; an empty given falls back to "Data not found".
    QString shown;
};

class EmptyStateViews : public ::testing::TestWithParam<NoDataCase>
{
};

TEST_P(EmptyStateViews, ShowTheTextOrDataNotFound)
{
    // Both the list view and the section view must apply the same fallback.
    NoDataWidget list(GetParam().given);
    NoDataProfileWidget section(GetParam().given);
    EXPECT_EQ(list.text(), GetParam().shown);
    EXPECT_EQ(section.text(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyStateViews,
    ::testing::Values(NoDataCase { "", "Data not found" },
        NoDataCase { "No results to display.", "No results to display." },
        NoDataCase { "No packages found.", "No packages found." }));

TEST(SmallComponents, SpinnerIsPrimaryAndSized)
{
    LoadingSpinnerWidget spinner;
    EXPECT_EQ(spinner.size(), QSize(200, 200));
    // The indicator is a child of the spinner; its colour must be the theme's primary and it fills
    // the spinner's 200 by 200.
    auto *indicator = spinner.findChild<MyCircularProgressIndicator *>();
    ASSERT_NE(indicator, nullptr);
    EXPECT_EQ(indicator->colour(), TesselTheme::of(&spinner).primary());
    EXPECT_EQ(indicator->size(), QSize(200, 200));
}

TEST(SmallComponents, MobileScanShowsTheDesktopNotice)
{
    // The first two arguments set the size checked below.
    MobileScan scan(280, 280, 4);
    EXPECT_EQ(scan.notice(),
        QStringLiteral("Scan mode isn\u2019t available on desktop. Please use a mobile/tablet "
                       "device, or connect a barcode scanner."));
    EXPECT_EQ(scan.size(), QSize(280, 280));
}

TEST(SmallComponents, ProvidedModelOutlivesItsView)
{
    // The model is created outside the view and deleted by the test; the view must initialise it
    // but must not dispose it when the view goes away.
    auto *model = new NoDataModel;
    {
        NoDataWidget first(QString(), wrapWithModel(model));
        EXPECT_TRUE(model->initialized());
    }
    EXPECT_FALSE(model->disposed());
    delete model;
}

// ---- footer banner

class Footer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A known app PIN, so the test can enter 1357 on the pad.
        InstallationSettings::instance().defaultAppPin = QStringLiteral("1357");
        // Resets the settings struct so that settings left by earlier tests cannot affect the
        // lock.
        FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s = SettingsStruct(); });
        // Two routes are pushed so the footer sits on a page above Home; the right PIN must lead
        // back to Home.
        m_router.router()->push(QStringLiteral("Home"));
        m_router.router()->push(QStringLiteral("SelfCheckInModes"));
        // Wired as every page that shows it wires it.
        m_footer = openStaffLockOnRequest(new VarnFooterWidget(nullptr, m_router.currentPage()));
        m_footer->resize(220, 60);
        m_footer->show();
    }
    // Clears the PIN so later tests start without one.
    void TearDown() override { InstallationSettings::instance().defaultAppPin.clear(); }

    // Looks up the lock by object name anywhere in the router window, so null means no lock is
    // open.
    PinPadWidget *lock() const { return m_router.window()->findChild<PinPadWidget *>("PinLockScreen"); }

    RouterWindow m_router;
    VarnFooterWidget *m_footer = nullptr;
};

TEST_F(Footer, SingleTapDoesNothing)
{
    ASSERT_TRUE(m_footer->isVisible());
    QTest::mouseClick(m_footer, Qt::LeftButton);
    // A lock would open inside the tap's own handling; what the tap queued runs once.
    QCoreApplication::processEvents();
    EXPECT_EQ(lock(), nullptr);
    EXPECT_FALSE(m_footer->lockRunning());
}

TEST_F(Footer, DoubleTapOpensTheLockAndThePinLeadsHome)
{
    ASSERT_TRUE(m_footer->isVisible());
    QTest::mouseDClick(m_footer, Qt::LeftButton);
    // The lock opens asynchronously after the double tap, so the test polls for it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return lock() != nullptr; }, 2000));
    EXPECT_TRUE(lock()->isVisible());
    EXPECT_TRUE(m_footer->lockRunning());
    // A second double tap while the lock is up opens no second lock.
    QTest::mouseDClick(m_footer, Qt::LeftButton);
    EXPECT_EQ(m_router.window()->findChildren<PinPadWidget *>().size(), 1);
    // Taps 1, 3, 5 and 7, the PIN set in SetUp; the right PIN leaves only the initial route and
    // Home on the stack.
    for (const char *k : { "PinKey1", "PinKey3", "PinKey5", "PinKey7" })
        QTest::mouseClick(lock()->findChild<QPushButton *>(k), Qt::LeftButton);
    EXPECT_EQ(m_router.router()->stackRouteNames(), (QStringList { "_initialize", "Home" }));
}

TEST(FooterLockState, RunsFromAnAnsweredRequestUntilTheLockCloses)
{
    QWidget window;
    auto *footer = new VarnFooterWidget(nullptr, &window);
    footer->resize(220, 60);
    window.show();
    int requests = 0;
    // Nobody answers yet: every double tap asks again, nothing counts as running.
    QTest::mouseDClick(footer, Qt::LeftButton);
    EXPECT_FALSE(footer->lockRunning());
    // A receiver on lockRequested is what makes a double tap count: from here lockRunning turns
    // true and further double taps are ignored.
    QObject::connect(footer, &VarnFooterWidget::lockRequested, [&requests] { ++requests; });
    QTest::mouseDClick(footer, Qt::LeftButton);
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(footer->lockRunning());
    QTest::mouseDClick(footer, Qt::LeftButton);
    EXPECT_EQ(requests, 1);
    // lockClosed ends the running state, so the next double tap asks again and takes requests to
    // 2.
    footer->lockClosed();
    EXPECT_FALSE(footer->lockRunning());
    QTest::mouseDClick(footer, Qt::LeftButton);
    EXPECT_EQ(requests, 2);
}

// ---- company logo

TEST(CompanyLogo, FollowsTheSchoolsAddressAndFallsBack)
{
    // A local server that answers the logo path with a 40 by 20 red PNG and skips the auth check.
    StandInServer server;
    ASSERT_TRUE(server.listen());
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    server.setCheckAuth(false);
    server.script("GET", "/logo.png", pngReply(img));

    // Starts from an empty address so the widget begins with its built-in picture.
    FFAppState::instance().update([] { FFAppState::instance().setCompanyLogo(QString()); });
    CompanyLogoWidget logo;
    EXPECT_TRUE(logo.showingBuiltIn());

    const QString address = server.root() + QStringLiteral("/logo.png");
    FFAppState::instance().update([&] { FFAppState::instance().setCompanyLogo(address); });
    // The fetch is asynchronous; the widget reports the address only once the picture from it is
    // shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logo.shownAddress() == address; }, 5000));

    FFAppState::instance().update([] { FFAppState::instance().setCompanyLogo(QString()); });
    // Clearing the address falls back to the built-in logo at once, without waiting.
    EXPECT_TRUE(logo.showingBuiltIn());

    // An address that is not http(s) is never fetched.
    FFAppState::instance().update([] { FFAppState::instance().setCompanyLogo("file:///etc/passwd"); });
    // Refused before any request is made; what the change queued runs once.
    QCoreApplication::processEvents();
    EXPECT_TRUE(logo.showingBuiltIn());
    // Leaves FFAppState with an empty logo for later tests.
    FFAppState::instance().update([] { FFAppState::instance().setCompanyLogo(QString()); });
}

// ---- sync listener

// A reload that stays open until released, so a test controls its end.
class ReloadGate : public QObject
{
    Q_OBJECT
public:
    int started = 0;
    int running = 0;
    // Highest running count seen; a value of 1 shows that reloads never overlapped.
    int maxRunning = 0;
    bool hold = false;

    // Counts the start and tracks concurrency; when hold is set it stays suspended until
    // release(), and each release ends every reload then waiting.
    QCoro::Task<void> reload()
    {
        ++started;
        maxRunning = qMax(maxRunning, ++running);
        if (hold)
            co_await qCoro(this, &ReloadGate::released);
        --running;
    }
    void release() { emit released(); }
signals:
    void released();
};

void raiseSyncCompleted()
{
    // Raises the flag inside an FFAppState update so that listeners are told of the change.
    FFAppState::instance().update([] { FFAppState::instance().syncCompleted = true; });
}

class SyncListener : public ::testing::Test
{
protected:
    // syncCompleted is global and some tests leave it raised, so it is lowered after each test.
    void TearDown() override { FFAppState::instance().syncCompleted = false; }
    ReloadGate gate;
};

TEST_F(SyncListener, ReloadsAfterASyncAndLowersTheFlag)
{
    SyncListenerWidget listener([this] { return gate.reload(); });
    EXPECT_TRUE(listener.listening());
    FFAppState::instance().update(); // no sync completed: nothing
    EXPECT_EQ(gate.started, 0);
    raiseSyncCompleted();
    // The listener lowers the flag once its reload has ended, so the flag going false marks the
    // reload's end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FFAppState::instance().syncCompleted; }, 2000));
    EXPECT_EQ(gate.started, 1);
}

TEST_F(SyncListener, DisposedListenerNoLongerReloads)
{
    {
        // Destroyed at the end of this block, before the sync is raised.
        SyncListenerWidget listener([this] { return gate.reload(); });
    }
    raiseSyncCompleted();
    // A live listener starts its reload on the next turn: that turn runs here.
    QCoreApplication::processEvents();
    EXPECT_EQ(gate.started, 0);
    EXPECT_TRUE(FFAppState::instance().syncCompleted); // stays raised for a later listener
}

TEST_F(SyncListener, SyncDuringReloadCausesExactlyOneMoreAndNoneInParallel)
{
    // hold keeps the first reload open so that later syncs arrive while it runs.
    gate.hold = true;
    SyncListenerWidget listener([this] { return gate.reload(); });
    raiseSyncCompleted();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.started == 1; }, 2000));
    // Two more syncs while the reload runs start nothing now and add up to a single pending
    // reload.
    raiseSyncCompleted();
    raiseSyncCompleted();
    EXPECT_EQ(gate.started, 1);
    gate.release();
    // Releasing the first reload starts exactly one more.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.started == 2; }, 2000));
    EXPECT_TRUE(FFAppState::instance().syncCompleted); // not lowered until the second reload ends
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FFAppState::instance().syncCompleted; }, 2000));
    EXPECT_EQ(gate.started, 2);
    EXPECT_EQ(gate.maxRunning, 1);
}

TEST_F(SyncListener, TwoListenersBothReload)
{
    ReloadGate other;
    // Both listeners see the same sync and each must run its own reload.
    SyncListenerWidget below([this] { return gate.reload(); });
    SyncListenerWidget above([&other] { return other.reload(); });
    raiseSyncCompleted();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FFAppState::instance().syncCompleted; }, 2000));
    EXPECT_EQ(gate.started, 1);
    EXPECT_EQ(other.started, 1);
}

TEST_F(SyncListener, FailingReloadStillLowersTheFlag)
{
    // Throws before any suspension; the listener must still lower the flag.
    SyncListenerWidget listener([]() -> QCoro::Task<void> {
        throw std::runtime_error("list query failed");
        co_return;
    });
    raiseSyncCompleted();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FFAppState::instance().syncCompleted; }, 2000));
}

// ---- a page's opening

// An opening that waits until the gate fires.
struct OpeningGate
{
    // A timer whose timeout ends the opening; the tests make it single-shot.
    QTimer gate;
    int opened = 0;
    int done = 0;
    // Returns an opening that counts itself in opened and then waits for the gate's timeout.
    std::function<QCoro::Task<void>()> open()
    {
        return [this]() -> QCoro::Task<void> {
            ++opened;
            co_await qCoro(&gate, &QTimer::timeout);
        };
    }
};

TEST(FirstShowOpening, OpensOnceFromTheFirstShowOn)
{
    OpeningGate g;
    g.gate.setSingleShot(true);
    QWidget page;
    page.resize(100, 100);
    const FirstShowOpening *opening
        = new FirstShowOpening(&page, QStringLiteral("test opening"), g.open(), [&g] { ++g.done; });
    // Events run before the page is shown must not start the opening.
    QCoreApplication::processEvents();
    EXPECT_EQ(g.opened, 0) << "opened before it was shown";

    page.show();
    EXPECT_EQ(g.opened, 0) << "opened inside the show, before its first frame";
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.opened == 1; }, 2000));
    EXPECT_FALSE(opening->isDone());
    // start(0) fires the timeout on a later turn of the event loop, which ends the opening.
    g.gate.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opening->isDone(); }, 2000));
    EXPECT_EQ(g.done, 1);

    // Hiding and showing the page again must not run the opening a second time.
    page.hide();
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(g.opened, 1);
    EXPECT_EQ(g.done, 1);
}

TEST(FirstShowOpening, APageGoneMeanwhileIsNotTold)
{
    OpeningGate g;
    g.gate.setSingleShot(true);
    auto *page = new QWidget;
    new FirstShowOpening(page, QStringLiteral("test opening"), g.open(), [&g] { ++g.done; });
    page->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.opened == 1; }, 2000));
    // The page is deleted while its opening still waits on the gate.
    delete page;
    QSignalSpy fired(&g.gate, &QTimer::timeout);
    g.gate.start(0);
    // The timeout firing resumes the opening; done must still stay 0 because its page is gone.
    ASSERT_TRUE(fired.wait(2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(g.done, 0);
}

} // namespace

#include "test_components.moc"
