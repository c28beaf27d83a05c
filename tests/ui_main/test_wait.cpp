/*
 * Tests the Wait page that a signed-in device sees before a school is downloaded. The WaitPage
 * fixture restores a signed-in state, and open() routes to "Wait" and waits for its opening.
 * Helpers find children by object name, click Proceed, count settings requests to the scripted
 * server and read a track's SyncLog date. The tests cover the size text, a track-2 sync when the
 * device already has a Client row, the track-3 download into Home, a failed download, leaving
 * mid-download and a cancelled log-out.
 */
#include "main_fixture.h"

#include "ui/actions/confirm_dialog.h"
#include "ui/pages/main/home_widget.h"
#include "ui/pages/main/shimmer_overlay.h"
#include "ui/pages/main/wait_widget.h"
#include "ui/tessel/ff_button_widget.h"

#include <QChildEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <functional>

namespace {

// Calls `seen` for each event of `type` that `watched` gets.
class EventSpy : public QObject
{
public:
    EventSpy(QObject *watched, QEvent::Type type, std::function<void(QEvent *)> seen)
        : m_type(type)
        , m_seen(std::move(seen))
    {
        // The filter is installed at once, so every matching event from construction on reaches
        // the callback.
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            m_seen(event);
        // Returning false lets each event go on to the watched object as usual; the spy only
        // looks.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(QEvent *)> m_seen;
};

class WaitPage : public MainRoadTest
{
protected:
    void SetUp() override
    {
        MainRoadTest::SetUp();
        restoreState(signedIn());
    }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT works only in functions returning
    // void; callers ASSERT on the result.
    WaitWidget *open()
    {
        openWindow("Wait");
        auto *w = page<WaitWidget>();
        EXPECT_NE(w, nullptr);
        // The lambda tests w first, so a missing page makes the wait time out rather than
        // dereference null.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w && w->openingDone(); }, 5000));
        return w;
    }
    QString sizeText(WaitWidget *w) { return w->findChild<QLabel *>("WaitSizeText")->text(); }
    bool visible(WaitWidget *w, const char *name) { return w->findChild<QWidget *>(name)->isVisible(); }
    void proceed(WaitWidget *w) { QTest::mouseClick(w->findChild<FFButtonWidget *>("WaitProceed"), Qt::LeftButton); }
    // Tests treat a new GET of the application settings as the sign that a sync run has started.
    int settingsReloads() const { return int(server.requestsTo("GET", "/api/applicationsetting").size()); }
    // Tests read a null result as the track having no logged sync date.
    QVariant syncDate(int track) { return scalar("SELECT SyncDate FROM SyncLog WHERE SyncTrack = ?", { track }); }
};

struct SizeCase
{
    const char *name;
    const char *stored; // the "DownloadSize" of school 10000, or null
    const char *shown;
};

class WaitSize : public WaitPage, public ::testing::WithParamInterface<SizeCase>
{
};

TEST_P(WaitSize, NewDeviceShowsTheDownloadSize)
{
    // Only a non-null value is inserted; the NoSetting and Empty cases both expect the same shown
    // size.
    if (GetParam().stored)
        exec("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (10000, 'DownloadSize', ?)", { GetParam().stored });
    WaitWidget *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->findChild<QLabel *>("WaitTitle")->text(), "Welcome to Rostela");
    EXPECT_TRUE(sizeText(w).contains(QStringLiteral("<b>(approx. %1)</b>").arg(GetParam().shown)))
        << sizeText(w).toStdString();
    EXPECT_TRUE(
        sizeText(w).startsWith("Before you can begin we need to download your school, lesson and student data."));
    EXPECT_TRUE(visible(w, "WaitProceed"));
    EXPECT_TRUE(visible(w, "WaitLogOut"));
    EXPECT_FALSE(visible(w, "WaitPleaseWait"));
    // Every wrapped line of the card's texts is shown, none cut off.
    for (const char *name : { "WaitSizeText", "WaitHint" }) {
        auto *label = w->findChild<QLabel *>(name);
        // heightForWidth is the height the wrapped text needs at the label's current width, so a
        // label at least that tall cuts off no line.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
    }
    // No data on the device: no sync is started by the opening.
    EXPECT_EQ(settingsReloads(), 0);
}

// The last argument names each instance after its case, for example
// Cases/WaitSize.NewDeviceShowsTheDownloadSize/Stored.
INSTANTIATE_TEST_SUITE_P(Cases, WaitSize,
    ::testing::Values(SizeCase { "NoSetting", nullptr, "2.41 MB" }, SizeCase { "Empty", "", "2.41 MB" },
        SizeCase { "Stored", "5.6 MB", "5.6 MB" }),
    [](const ::testing::TestParamInfo<SizeCase> &i) { return std::string(i.param.name); });

TEST_F(WaitPage, DeviceWithDataSyncsTrackTwoAtOnceAndKeepsTheFirstSize)
{
    exec("INSERT INTO Client (ClientId, ClientName) VALUES (3, 'Central')");
    exec("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (10000, 'DownloadSize', '9 MB')");
    WaitWidget *w = open();
    ASSERT_NE(w, nullptr);
    // The stored 9 MB is not shown: the text keeps the size the page opened with.
    EXPECT_TRUE(sizeText(w).contains("(approx. 2.41 MB)"));
    EXPECT_TRUE(visible(w, "WaitProceed"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !syncDate(2).isNull(); }, 5000));
    // waitIdle after the track-2 date appears lets the request count settle before it is checked.
    waitIdle();
    EXPECT_GE(settingsReloads(), 1);
}

TEST_F(WaitPage, ProceedClearsTrackThreeDownloadsAndOpensHomeWithTheFirstSchool)
{
    // Another school had been chosen before.
    restoreState([] {
        auto v = signedIn();
        v.insert("ff_clientId", "7");
        v.insert("ff_clientName", "Zulu");
        return v;
    }());
    exec("INSERT INTO Client (ClientId, ClientName) VALUES (7, 'Zulu'), (5, 'Alpha'), (6, 'Bravo')");
    exec("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (5, 'CompanyLogo', 'null')");
    exec("INSERT INTO SyncLog (SyncTrack, SyncDate) VALUES (3, '2020-01-01T00:00:00')");
    WaitWidget *w = open();
    ASSERT_NE(w, nullptr);
    waitIdle();
    // The track-3 run shows what it has started on: slow it down.
    server.script("GET", "/api/applicationsetting", ScriptedReply::delayed(200));
    proceed(w);
    EXPECT_FALSE(visible(w, "WaitProceed"));
    EXPECT_FALSE(visible(w, "WaitLogOut"));
    EXPECT_TRUE(visible(w, "WaitPleaseWait"));
    EXPECT_TRUE(w->shimmer()->running());
    EXPECT_TRUE(w->shimmer()->looping());

    auto *home = waitForPage<HomeWidget>("Home");
    ASSERT_NE(home, nullptr);
    // Only Home is left on the router stack; Wait is not kept beneath it.
    EXPECT_EQ(m_router->stackRouteNames(), QStringList { "Home" });
    const FFAppState &s = FFAppState::instance();
    EXPECT_EQ(s.clientId(), 5);
    EXPECT_EQ(s.clientName(), "Alpha");
    EXPECT_EQ(s.companyLogo(), ""); // "null" reads as no logo
    // The old track-3 time was cleared; the run logged a new one.
    const QString logged = syncDate(3).toString();
    EXPECT_FALSE(logged.isEmpty());
    EXPECT_NE(logged, "2020-01-01T00:00:00");
    // The stored values are written after the app state changes, so the pending writes are awaited
    // before the store is read.
    runSync(FFAppState::instance().waitForWrites());
    EXPECT_EQ(store->values.value("ff_clientId"), "5");
    EXPECT_EQ(store->values.value("ff_clientName"), "Alpha");
}

// After the download, Home is made hidden in one turn of the event loop and
// opens in a later one: the page that opens is the one made then.
TEST_F(WaitPage, HomeIsMadeInATurnOfItsOwnBeforeItOpens)
{
    exec("INSERT INTO Client (ClientId, ClientName) VALUES (5, 'Alpha')");
    WaitWidget *w = open();
    ASSERT_NE(w, nullptr);
    waitIdle();
    auto *stack = m_router->findChild<QStackedWidget *>("FFRouterStack");
    ASSERT_NE(stack, nullptr);
    QPointer<QWidget> made;
    QString madeAt;
    bool turnPassed = false;
    QTimer turn;
    turn.setSingleShot(true);
    QObject::connect(&turn, &QTimer::timeout, [&] { turnPassed = true; });
    // Marks the first child added to the router stack that holds a HomeWidget. It records the
    // route current at that moment and starts a 0 ms timer, which can fire only on a later turn of
    // the event loop.
    EventSpy added(stack, QEvent::ChildAdded, [&](QEvent *e) {
        auto *host = qobject_cast<QWidget *>(static_cast<QChildEvent *>(e)->child());
        if (!made && host && host->findChild<HomeWidget *>()) {
            made = host->findChild<HomeWidget *>();
            madeAt = m_router->currentRouteName();
            turn.start(0);
        }
    });
    bool openedAfterATurn = false;
    // At each change of location to Home, this records whether the timer had already fired, that
    // is, whether the opening came a turn later. w is the context object.
    QObject::connect(m_router, &FFRouter::locationChanged, w, [&] {
        if (m_router->currentRouteName() == "Home")
            openedAfterATurn = turnPassed;
    });
    proceed(w);
    auto *home = waitForPage<HomeWidget>("Home");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home, made.data());
    EXPECT_EQ(madeAt, "Wait");
    EXPECT_TRUE(openedAfterATurn);
    // No spare Home is left in the router: the page that was made is the one that opened.
    EXPECT_EQ(m_router->spare("Home"), nullptr);
    EXPECT_EQ(home->findChild<QLabel *>("HomeSchoolName")->text(), "Alpha");
}

TEST_F(WaitPage, DownloadWithoutSchoolStaysWithAnErrorAndTheButtons)
{
    exec("INSERT INTO SyncLog (SyncTrack, SyncDate) VALUES (3, '2020-01-01T00:00:00')");
    WaitWidget *w = open();
    ASSERT_NE(w, nullptr);
    // The run's sign-in check fails: nothing is downloaded.
    server.script("GET", "/api/applicationsetting", ScriptedReply::withStatus(500));
    server.script("POST", "/api/security", ScriptedReply::withStatus(500));
    proceed(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(w, "WaitError"); }, 5000));
    EXPECT_EQ(w->findChild<QLabel *>("WaitError")->text(),
        "No school could be downloaded. Check the connection and press Proceed to try again.");
    EXPECT_TRUE(visible(w, "WaitProceed"));
    EXPECT_TRUE(visible(w, "WaitLogOut"));
    EXPECT_FALSE(visible(w, "WaitPleaseWait"));
    EXPECT_FALSE(w->shimmer()->running());
    // After the failure, the page's model no longer counts as started.
    EXPECT_FALSE(w->model()->started);
    EXPECT_EQ(m_router->currentRouteName(), "Wait");
    EXPECT_EQ(FFAppState::instance().clientId(), 0);
    EXPECT_TRUE(syncDate(3).isNull()); // cleared before the download
    EXPECT_TRUE(FFAppState::instance().tokenRefreshFailed);

    // Once the server answers again, Proceed gets there.
    server.clearScripts();
    exec("INSERT INTO Client (ClientId, ClientName) VALUES (9, 'Hillside')");
    // Proceed is clicked again only once its loading state has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->findChild<FFButtonWidget *>("WaitProceed")->loading(); }, 2000));
    proceed(w);
    ASSERT_NE(waitForPage<HomeWidget>("Home"), nullptr);
    EXPECT_EQ(FFAppState::instance().clientName(), "Hillside");
}

TEST_F(WaitPage, ClosedDuringTheDownloadNavigatesNowhere)
{
    exec("INSERT INTO Client (ClientId, ClientName) VALUES (5, 'Alpha')");
    WaitWidget *w = open();
    ASSERT_NE(w, nullptr);
    waitIdle();
    server.script("GET", "/api/applicationsetting", ScriptedReply::delayed(300));
    const int before = settingsReloads();
    proceed(w);
    // Closed once the download's run is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settingsReloads() > before; }, 5000));
    m_router->go("SettingsMain");
    flush();
    waitIdle();
    // The download goes on from the run's end at once; anything it still read has answered.
    settleDatabase();
    EXPECT_EQ(m_router->stackRouteNames(), QStringList { "SettingsMain" });
    // No school was chosen: the download that went on after leaving did not set one.
    EXPECT_EQ(FFAppState::instance().clientId(), 0);
}

TEST_F(WaitPage, LogMeOutCancelledLeavesThePage)
{
    WaitWidget *w = open();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->findChild<FFButtonWidget *>("WaitLogOut"), Qt::LeftButton);
    QPointer<ConfirmDialog> d;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The confirm dialog is a top-level widget, so it is found by scanning all widgets for
            // a visible ConfirmDialog.
            for (QWidget *top : QApplication::allWidgets())
                if (auto *c = qobject_cast<ConfirmDialog *>(top); c && c->isVisible())
                    d = c;
            return d != nullptr;
        },
        3000));
    EXPECT_EQ(d->title(), "About to Log Out");
    // The click is sent only after the dialog window is exposed, so it lands on a shown button.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    QTest::mouseClick(d->noButton(), Qt::LeftButton);
    // d is a QPointer, so this check also passes if the dialog was deleted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d || !d->isVisible(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->findChild<FFButtonWidget *>("WaitLogOut")->loading(); }, 3000));
    EXPECT_EQ(m_router->stackRouteNames(), QStringList { "Wait" });
    // The username is unchanged, so cancelling kept the user signed in.
    EXPECT_EQ(FFAppState::instance().LoginDetails().username(), kUser);
    EXPECT_TRUE(visible(w, "WaitProceed"));
}

} // namespace
