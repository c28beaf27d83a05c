#pragma once

#include "app/app_routes.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "db/sqlite_manager.h"
#include "db_queries/managed_query_fixture.h"
#include "held_sync_requests.h"
#include "signal_watch.h"
#include "support/gui/placeholder_page.h"
#include "support/memory_secure_store.h"
#include "support/placeholder_routes.h"
#include "support/router_window.h"
#include "support/run_sync.h"
#include "ui/components/admin_common.h"
#include "ui/components/page_common.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_sounds.h"
#include "ui/components/result_widgets.h"
#include "ui/pages/admin/admin_attendance_filters_widget.h"
#include "ui/pages/admin/admin_attendance_widget.h"
#include "ui/pages/admin/session_select_widget.h"
#include "ui/pages/admin/student_action_options_widget.h"
#include "ui/tessel/nav/ff_router.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// The staff pages over a real database file: the fixture writes rows on its
// own connection, the pages read and write through the process's manager.
// Today is Thursday 2026-03-12, 09:00 local time. Only the session picker and
// the register are real pages; every other route is a placeholder showing
// its parameters. Sync requests are counted, not run.
class AdminFixture : public ManagedQueryFixture
{
public:
    static constexpr const char *kToday = "2026-03-12";

    void setUpAdmin()
    {
        openManagedDatabase(m_clock);
        FFAppState &s = restoreStateAtSchoolOne();
        s.updateSettingsStruct([](SettingsStruct &st) {
            st = SettingsStruct();
            st.MessageDisplayTime = QStringLiteral("0 seconds");
        });
        m_heldSyncs = std::make_unique<HeldSyncRequests>(m_syncRequests);
        m_sheetWatch.emplace(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [this](ResultSheet *sheet) {
            m_sheets.append(sheet);
            if (auto *panel = qobject_cast<ResultPanelWidget *>(sheet->content()))
                m_sheetTexts.append(panel->message());
        });
        exec("INSERT INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (1, 'North', 0)");
    }

    void tearDownAdmin()
    {
        m_window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sheetWatch.reset();
        m_heldSyncs.reset();
        closeManagedDatabase();
    }

    FFRouter *openRouter(const QString &route, const FFQueryParams &params = {}, QSize size = QSize(1080, 1200))
    {
        (void)showRouterWindow(m_window, m_router,
            routesWithPlaceholders({ QStringLiteral("SessionSelect"), QStringLiteral("AdminAttendance") }), size);
        m_router->go(QStringLiteral("Home"));
        m_router->push(route, params);
        return m_router;
    }

    template<typename P> P *current() const { return qobject_cast<P *>(m_router->currentPage()); }

    QString route() const { return m_router->currentRouteName(); }

    // The current page's parameters as its route reads them from the location.
    QVariantMap currentParams() const
    {
        const QString name = m_router->currentRouteName();
        return readRouteParams(
            m_router->route(name)->params, FFParameters(name, FFLocation::parse(m_router->currentLocation())));
    }

    template<typename F> static bool waitFor(F ready, int ms = 5000) { return QTest::qWaitFor(ready, ms); }

    void location(qint64 id, const QString &name, qint64 clientId = 1)
    {
        exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (?, ?, ?)",
            { id, clientId, name });
    }

    void tag(qint64 personId, const QString &description, const QString &colour)
    {
        exec("INSERT INTO Tag (PersonId, Description, Colour) VALUES (?, ?, ?)", { personId, description, colour });
    }

    // A write that the database refuses from now on.
    void failWrites(const char *table)
    {
        for (const char *when : { "INSERT", "UPDATE" })
            exec(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                     .arg(QLatin1String(table), QLatin1String(when))
                     .toUtf8()
                     .constData());
    }

    FixedClock m_clock { QDateTime(QDate(2026, 3, 12), QTime(9, 0)) };
    std::unique_ptr<QWidget> m_window;
    FFRouter *m_router = nullptr;
    QList<int> m_syncRequests;
    std::unique_ptr<HeldSyncRequests> m_heldSyncs;
    std::optional<SignalWatch> m_sheetWatch;
    QList<QPointer<ResultSheet>> m_sheets;
    QStringList m_sheetTexts; // the messages of the sheets, as they opened
};
