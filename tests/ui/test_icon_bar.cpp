/*
 * Tests the icon bar. They check which buttons show for given IconBarOptions, and where each
 * button leads when the bar comes from makeIconBar, which answers its requests with navigation. A
 * bare IconBarWidget, by contrast, only emits request signals and changes no route, except Back,
 * which still pops. Further tests cover the refresh callback, the sync banner that follows
 * FFAppState's syncInProgress, and a model supplied from outside outliving its bar. FFAppState is
 * a process-wide singleton, so every test that sets syncInProgress clears it again before it ends.
 */
#include "core/app_state.h"
#include "router_fixture.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/sync_status_banner_widget.h"
#include "ui/pages/page_icon_bar.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// visibleButtons reports names in this order, so each case's expected list must follow it.
const QStringList kButtons { "IconBarBack", "IconBarLogOut", "IconBarAddPerson", "IconBarSessionNotes",
    "IconBarSettings", "IconBarRefresh" };

// Looks each name up among the bar's descendants. A button that is missing or hidden is left out
// of the result.
QStringList visibleButtons(const QWidget &bar)
{
    QStringList out;
    for (const QString &name : kButtons)
        if (auto *b = bar.findChild<TesselIconButton *>(name); b && b->isVisible())
            out << name;
    return out;
}

// One parameterised case. configure changes default-constructed options, and shown lists the
// expected visible buttons in kButtons order.
struct BarCase
{
    const char *name;
    std::function<void(IconBarOptions &)> configure;
    QStringList shown;
};

class IconBarButtons : public ::testing::TestWithParam<BarCase>
{
};

TEST_P(IconBarButtons, ShowsWhatTheScreenAsksFor)
{
    RouterWindow w;
    IconBarOptions o;
    GetParam().configure(o);
    // A bare bar with a null model, parented to the router's current page.
    auto *bar = new IconBarWidget(o, nullptr, w.currentPage());
    bar->show();
    EXPECT_EQ(visibleButtons(*bar), GetParam().shown) << GetParam().name;
}

// The "defaults" case expects only Back, so Back is on and every other button is off by default. A
// client id shows AddPerson and a session id shows SessionNotes.
INSTANTIATE_TEST_SUITE_P(Cases, IconBarButtons,
    ::testing::Values(BarCase { "defaults", [](IconBarOptions &) {}, { "IconBarBack" } },
        BarCase { "home",
            [](IconBarOptions &o) {
                o.showBack = false;
                o.showSettings = true;
                o.addNewPersonClientId = 3;
            },
            { "IconBarAddPerson", "IconBarSettings" } },
        BarCase { "settings menu", [](IconBarOptions &o) { o.showLogout = true; }, { "IconBarBack", "IconBarLogOut" } },
        BarCase { "register",
            [](IconBarOptions &o) {
                o.showSettings = true;
                o.showRefresh = true;
                o.addNewPersonClientId = 3;
                o.sessionNotesSessionId = 8;
            },
            { "IconBarBack", "IconBarAddPerson", "IconBarSessionNotes", "IconBarSettings", "IconBarRefresh" } }));

class IconBar : public ::testing::Test
{
protected:
    // A page's bar: its requests answered as the pages answer them.
    IconBarWidget *makeBar(IconBarOptions o)
    {
        // Parented to the router's current page and shown, so its buttons pass click's visibility
        // check.
        auto *bar = makeIconBar(std::move(o), nullptr, m_router.currentPage());
        bar->show();
        return bar;
    }
    // The ASSERTs abort only this helper, not the calling test. A missing, hidden or disabled
    // button still ends the click, but the test's later expectations run and fail on their own.
    static void click(IconBarWidget *bar, const char *name)
    {
        auto *b = bar->findChild<TesselIconButton *>(name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible());
        ASSERT_TRUE(b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    RouterWindow m_router;
};

TEST_F(IconBar, AddPersonPreselectsTheSchool)
{
    // After this push the depth is 2, as the bare-bar test confirms. AddPerson then pushes a third
    // entry.
    m_router.router()->push("Home");
    IconBarOptions o;
    o.showBack = false;
    o.addNewPersonClientId = 42;
    click(makeBar(o), "IconBarAddPerson");
    // The client id 42 travels as the currentClientId query parameter.
    EXPECT_EQ(m_router.router()->currentLocation(), "/createNewPerson?currentClientId=42");
    EXPECT_EQ(m_router.router()->depth(), 3);
}

TEST_F(IconBar, SessionNotesOpensTheSessionsNote)
{
    IconBarOptions o;
    o.sessionNotesSessionId = 1234;
    click(makeBar(o), "IconBarSessionNotes");
    // The session id becomes the sessionId query parameter of the note page.
    EXPECT_EQ(m_router.router()->currentLocation(), "/lessonNote?sessionId=1234");
}

TEST_F(IconBar, SettingsPushesAndBackPops)
{
    m_router.router()->push("Home");
    IconBarOptions o;
    o.showSettings = true;
    click(makeBar(o), "IconBarSettings");
    EXPECT_EQ(m_router.router()->currentRouteName(), "SettingsMain");
    // The settings page's own bar closes it again.
    IconBarWidget *settingsBar = new IconBarWidget(IconBarOptions {}, nullptr, m_router.currentPage());
    settingsBar->show();
    click(settingsBar, "IconBarBack");
    EXPECT_EQ(m_router.router()->currentRouteName(), "Home");
}

// The bar itself only asks: a bar nobody answers opens nothing.
TEST_F(IconBar, TheBareBarSignalsItsRequestsAndNavigatesNowhere)
{
    m_router.router()->push("Home");
    IconBarOptions o;
    o.showBack = false;
    o.showSettings = true;
    o.showRefresh = true;
    o.addNewPersonClientId = 42;
    o.sessionNotesSessionId = 8;
    // Every optional button is on, but the bar is built bare, so its clicks can only emit signals.
    auto *bar = new IconBarWidget(o, nullptr, m_router.currentPage());
    bar->show();
    QStringList asked;
    // Each handler records its request with the id it carries, in click order.
    QObject::connect(bar, &IconBarWidget::addPersonRequested, [&](qint64 id) { asked << QString("person %1").arg(id); });
    QObject::connect(
        bar, &IconBarWidget::sessionNotesRequested, [&](qint64 id) { asked << QString("notes %1").arg(id); });
    QObject::connect(bar, &IconBarWidget::settingsRequested, [&] { asked << "settings"; });
    QObject::connect(bar, &IconBarWidget::refreshRequested, [&] { asked << "refresh"; });
    for (const char *name : { "IconBarAddPerson", "IconBarSessionNotes", "IconBarSettings", "IconBarRefresh" })
        click(bar, name);
    // The wait allows for requests delivered after the clicks return. It gives up after 5000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 4; }, 5000));
    EXPECT_EQ(asked, (QStringList { "person 42", "notes 8", "settings", "refresh" }));
    // Nothing was pushed: the route is still Home and the depth is still 2.
    EXPECT_EQ(m_router.router()->currentRouteName(), "Home");
    EXPECT_EQ(m_router.router()->depth(), 2);
}

TEST_F(IconBar, RefreshRunsTheScreensReload)
{
    int reloads = 0;
    IconBarOptions o;
    o.showRefresh = true;
    // The coroutine counts its runs. Refresh must start it once per click.
    o.onAction = [&reloads]() -> QCoro::Task<void> {
        ++reloads;
        co_return;
    };
    IconBarWidget *bar = makeBar(o);
    click(bar, "IconBarRefresh");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }, 2000));
    // A sync already running changes nothing for the reload.
    FFAppState::instance().update([] { FFAppState::instance().syncInProgress = true; });
    click(bar, "IconBarRefresh");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 2; }, 2000));
    FFAppState::instance().update([] { FFAppState::instance().syncInProgress = false; });
}

TEST_F(IconBar, BannerShowsWhileASyncRuns)
{
    // Default options still give the bar a banner, hidden while no sync runs.
    IconBarWidget *bar = makeBar({});
    ASSERT_NE(bar->banner(), nullptr);
    EXPECT_FALSE(bar->banner()->isVisible());
    FFAppState::instance().update([] { FFAppState::instance().syncInProgress = true; });
    EXPECT_TRUE(bar->banner()->isVisible());
    // The text ends with a single ellipsis character (U+2026), not three dots.
    EXPECT_EQ(bar->banner()->text(), QStringLiteral("Fetching latest data\u2026"));
    EXPECT_EQ(bar->banner()->height(), 30);
    FFAppState::instance().update([] { FFAppState::instance().syncInProgress = false; });
    EXPECT_FALSE(bar->banner()->isVisible());
}

TEST_F(IconBar, ScreenOwnedModelSurvivesTheBar)
{
    // The test owns the model. wrapWithModel returns the pointer the bar is handed.
    auto *model = new IconBarModel;
    IconBarModel *provided = wrapWithModel(model);
    {
        // The bar lives only in this block, so its destructor runs before the checks below.
        IconBarWidget bar(IconBarOptions {}, provided);
        EXPECT_NE(model->syncStatusBannerModel, nullptr);
    }
    // Destroying the bar neither disposed the model nor cleared its banner model. Only an explicit
    // disposeModel clears syncStatusBannerModel, and then the test deletes the model itself.
    EXPECT_FALSE(model->disposed());
    EXPECT_NE(model->syncStatusBannerModel, nullptr);
    model->disposeModel();
    EXPECT_EQ(model->syncStatusBannerModel, nullptr);
    delete model;
}

} // namespace
