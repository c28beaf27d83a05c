#pragma once

#include "app/app_routes.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "db/sqlite_manager.h"
#include "db_queries/query_fixture.h"
#include "support/placeholder_routes.h"
#include "support/router_window.h"
#include "support/run_sync.h"
#include "support/gui/placeholder_page.h"
#include "ui/tessel/nav/ff_router.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

// The kiosk pages over a real database file: the fixture writes the rows on
// its own connection, the pages read them through the process's manager.
// Today is Thursday 2026-03-12, 09:00 local time. The router holds the real
// pages of the mode chooser, pickers, QR code and registration results, and
// a placeholder for every other route, so a test sees where a page leads
// without running the page it leads to.
class KioskTest : public ::testing::Test, protected QueryFixture
{
protected:
    static constexpr const char *kToday = "2026-03-12";

    void SetUp() override
    {
        openDatabase();
        Clock::setInstance(&m_clock);
        FFAppState &state = FFAppState::instance();
        state.setClientId(0);
        state.setMonth(1);
        state.setDay(1);
        state.updateSettingsStruct([](SettingsStruct &s) { s = SettingsStruct(); });
        runSync(SQLiteManager::instance().initialize(m_path));
    }

    void TearDown() override
    {
        m_window.reset();
        flushDeletes();
        runSync(SQLiteManager::instance().close());
        Clock::setInstance(nullptr);
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The pages these tests are about; every other route is a placeholder.
    static QStringList kioskRoutes()
    {
        return {"SelfCheckInModes", "MonthPage",   "DayPage",
                "SelectProfile",    "QRCodeLocation", "QRCode",
                "SuccessRegistration", "FailedRegistration"};
    }

    // A shown window of the given size holding the router.
    FFRouter *openRouter(QSize size = QSize(1920, 1080))
    {
        const QList<FFRoute> routes = routesWithPlaceholders(kioskRoutes());
        (void)showRouterWindow(m_window, m_router, routes, size);
        return m_router;
    }

    FFRouter *router() const { return m_router; }
    QWidget *window() const { return m_window.get(); }

    template<typename P>
    P *current() const
    {
        return qobject_cast<P *>(m_router->currentPage());
    }

    // The current page's parameters as its route reads them from the location.
    QVariantMap currentParams() const
    {
        const QString name = m_router->currentRouteName();
        return readRouteParams(
            m_router->route(name)->params, FFParameters(name, FFLocation::parse(m_router->currentLocation())));
    }

    // Waits (on the event loop) until `ready` holds.
    template<typename F>
    static bool waitFor(F ready)
    {
        return QTest::qWaitFor(ready, 5000);
    }

    FixedClock m_clock{QDateTime(QDate(2026, 3, 12), QTime(9, 0))};
    std::unique_ptr<QWidget> m_window;
    FFRouter *m_router = nullptr;
};
