/*
 * Checks that the home page's sync banner follows the app state's sync flag. SetUp signs in, opens
 * Home, finds the banner and records its visibility at every FFAppState::changed notification into
 * m_seen. Tests either run a background sync of a given track or set syncInProgress directly, then
 * check that history and the banner's end state: visible, fading, turning, text and height.
 */
#include "main_fixture.h"

#include "sync/sync_service.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/sync_status_banner_widget.h"
#include "ui/pages/main/home_widget.h"

#include <QElapsedTimer>
#include <QLabel>

namespace {

class SyncBanner : public MainRoadTest
{
protected:
    void SetUp() override
    {
        MainRoadTest::SetUp();
        restoreState(signedIn());
        openWindow("Home");
        // The banner is searched for among all of Home's children; the ASSERT stops the test here
        // if it is absent.
        m_banner = page<HomeWidget>()->findChild<SyncStatusBannerWidget *>();
        ASSERT_NE(m_banner, nullptr);
        // What the banner shows at each notification of the app state.
        QObject::connect(
            &FFAppState::instance(), &FFAppState::changed, m_banner, [this] { m_seen.append(m_banner->isVisible()); });
    }

    SyncStatusBannerWidget *m_banner = nullptr;
    QList<bool> m_seen;
};

TEST_F(SyncBanner, TrackOneNeverShowsIt)
{
    runSync(backgroundSync(1));
    // A non-empty history proves the app state did notify during the run, so the missing true
    // below means something.
    EXPECT_FALSE(m_seen.isEmpty());
    EXPECT_FALSE(m_seen.contains(true));
    EXPECT_FALSE(m_banner->isVisible());
}

TEST_F(SyncBanner, TrackTwoShowsItFromStartToEnd)
{
    // Slowing the settings reply keeps the run going long enough for the wait below to catch the
    // banner shown.
    server.script("GET", "/api/applicationsetting", ScriptedReply::delayed(100));
    auto run = backgroundSync(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_banner->isVisible(); }, 2000));
    EXPECT_TRUE(m_banner->fading());
    EXPECT_TRUE(m_banner->turning());
    EXPECT_EQ(m_banner->text(), QStringLiteral("Fetching latest data\u2026"));
    EXPECT_EQ(m_banner->height(), 30);
    runSync(std::move(run));
    EXPECT_TRUE(m_seen.contains(true));
    EXPECT_FALSE(m_banner->isVisible());
    EXPECT_FALSE(m_banner->turning());
}

TEST_F(SyncBanner, OfflineTrackTwoShowsItUntilTheRunStops)
{
    SyncSingleton::instance().setOnlineCheck([] { return false; });
    runSync(backgroundSync(2));
    // Offline, the run raises and lowers the banner exactly once: one notification with it shown,
    // then one with it hidden.
    EXPECT_EQ(m_seen, (QList<bool> { true, false }));
    EXPECT_FALSE(m_banner->isVisible());
}

TEST_F(SyncBanner, ShownAgainRightAwayItDoesNotFadeInAgain)
{
    FFAppState &s = FFAppState::instance();
    s.update([&] { s.syncInProgress = true; });
    ASSERT_TRUE(m_banner->fading());
    // The first fade-in must finish, so that any later fading() comes from a new fade.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_banner->fading(); }, 3000));
    // A run ends and its re-run starts: lowered and raised again at once.
    s.update([&] { s.syncInProgress = false; });
    s.update([&] { s.syncInProgress = true; });
    EXPECT_TRUE(m_banner->isVisible());
    EXPECT_FALSE(m_banner->fading());
    EXPECT_TRUE(m_banner->turning());
    // A real gap fades it in again: one that outlasts the grace, timed from after the hide.
    s.update([&] { s.syncInProgress = false; });
    QElapsedTimer gap;
    gap.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gap.elapsed() > SyncStatusBannerWidget::kReshowGraceMs; }, 5000));
    s.update([&] { s.syncInProgress = true; });
    EXPECT_TRUE(m_banner->fading());
    s.update([&] { s.syncInProgress = false; });
}

} // namespace
