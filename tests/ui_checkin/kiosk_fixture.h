#pragma once

#include "app/app_routes.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "db/sqlite_manager.h"
#include "db_queries/managed_query_fixture.h"
#include "held_sync_requests.h"
#include "placeholder_routes.h"
#include "router_window.h"
#include "run_sync.h"
#include "signal_watch.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_sounds.h"
#include "ui/components/result_widgets.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/profile_widget.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/tessel/nav/ff_router.h"
#include "support/gui/placeholder_page.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// The kiosk over a real database file: the process's manager opened on a
// fresh migrated file, a clock standing at a school morning, a window with
// the application's router in which this layer's pages are real and every
// other route is a placeholder that shows its parameters.
class KioskFixture : public ManagedQueryFixture
{
public:
    static constexpr const char *kToday = "2025-03-12"; // a Wednesday

    void setUpKiosk()
    {
        openManagedDatabase(m_clock);
        FFAppState &s = FFAppState::instance();
        s.setClientId(1);
        s.updateSettingsStruct([](SettingsStruct &st) {
            st = SettingsStruct();
            st.MessageDisplayTime = QStringLiteral("0 seconds");
        });
        exec("INSERT INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (1, 'North', 0)");
        m_heldSyncs = std::make_unique<HeldSyncRequests>(m_syncRequests);
        m_sheetWatch.emplace(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [this](ResultSheet *sheet) {
            if (auto *panel = qobject_cast<ResultPanelWidget *>(sheet->content()))
                m_sheets.append(QString::fromLatin1(panel->metaObject()->className()) + ": " + panel->message());
        });
        m_soundWatch.emplace(&ResultSoundNotifier::instance(), &ResultSoundNotifier::started,
            [this](ResultSound sound) { m_sounds.append(sound); });

        const QList<FFRoute> routes = routesWithPlaceholders(
            { QStringLiteral("Profile"), QStringLiteral("BarcodeScan"), QStringLiteral("ScanModeV2") });
        (void)showRouterWindow(m_window, m_router, routes, QSize(1024, 900));
        m_visitWatch.emplace(m_router, &FFRouter::locationChanged, [this](const QString &) {
            m_visited.append(m_router->currentLocation());
            m_visitedDepths.append(m_router->depth());
        });
    }

    void tearDownKiosk()
    {
        m_visitWatch.reset();
        m_window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sheetWatch.reset();
        m_soundWatch.reset();
        m_heldSyncs.reset();
        closeManagedDatabase();
    }

    // ---- data

    void client(qint64 id, bool overtraining)
    {
        exec("REPLACE INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (?, 'North', ?)",
            { id, overtraining ? 1 : 0 });
    }
    void barcode(qint64 personId, const QString &code)
    {
        exec("INSERT INTO Barcode (PersonId, Barcode) VALUES (?, ?)", { personId, code });
    }
    void package(qint64 id, qint64 weekly, qint64 monthly)
    {
        exec("INSERT INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (?, 'Pack', ?, ?)",
            { id, weekly, monthly });
    }
    void holds(qint64 personId, qint64 packageId)
    {
        exec("INSERT INTO PackagePerson (PersonId, PackageId) VALUES (?, ?)", { personId, packageId });
    }
    void covers(qint64 packageId, qint64 sessionId)
    {
        exec("INSERT INTO PackageSession (SessionId, PackageId) VALUES (?, ?)", { sessionId, packageId });
    }
    // Today's occurrence, open now, at location 1.
    void today(qint64 sessionId, const QString &name, const QString &time = QStringLiteral("10:00 - 11:00"),
        qint64 bookingCondition = 1, const QVariant &capacity = QVariant(), qint64 type = 2)
    {
        occurrence(sessionId, kToday, time, name, 1, 1, capacity, 1, type, bookingCondition);
    }
    qint64 attendedRows(qint64 personId)
    {
        return count("SELECT COUNT(*) FROM Attendance WHERE PersonId = ? AND SessionDate = ? AND Attended = 1 "
                     "AND SyncComplete = 0",
            { personId, kToday });
    }

    // ---- the screens

    FFRouter *router() const { return m_router; }
    // Whether "Profile" is made ahead within 5 s.
    bool profileMadeAhead() const
    {
        return QTest::qWaitFor([this] { return m_router->spare(QStringLiteral("Profile")) != nullptr; }, 5000);
    }
    QWidget *window() const { return m_window.get(); }
    QString route() const { return m_router->currentRouteName(); }
    template <typename W> W *page() const { return qobject_cast<W *>(m_router->currentPage()); }
    PlaceholderPage *placeholder() const { return qobject_cast<PlaceholderPage *>(m_router->currentPage()); }

    // Opens "Profile" as the barcode screen does (with `extra`, the
    // navigation's extra map: a job handed over).
    ProfileWidget *openProfile(qint64 personId, std::optional<QString> previousPage = QStringLiteral("BarcodeScan"),
        bool prospect = false, std::optional<qint64> locationId = 0, const QVariantMap &extra = {})
    {
        m_router->go(QStringLiteral("Profile"),
            withoutNulls({ { "studentId", QString::number(personId) }, { "studentFullName", "Amy Pond" },
                { "previousPage", previousPage },
                { "locationId", locationId ? std::optional<QString>(QString::number(*locationId)) : std::nullopt },
                { "isProspect", prospect ? "true" : "false" } }),
            extra);
        return page<ProfileWidget>();
    }
    // Waits until the page's opening steps have ended.
    bool waitOpened(ProfileWidget *w)
    {
        QPointer<ProfileWidget> p(w);
        return QTest::qWaitFor([&] { return !p || p->openingDone(); }, 5000);
    }
    KioskAlert *alert() const
    {
        const QList<KioskAlert *> open = openKioskAlerts(m_window.get());
        return open.isEmpty() ? nullptr : open.last();
    }
    bool waitAlert()
    {
        return QTest::qWaitFor([&] { return alert() != nullptr; }, 5000);
    }
    bool waitRoute(const QString &name)
    {
        return QTest::qWaitFor([&] { return route() == name; }, 5000);
    }
    // The last location of the route the router has gone to since `from`
    // (an index into m_visited), if any: a page that opens and leaves again
    // within one turn of the event loop (its sheet shown for 0 seconds) is
    // seen here though never between two looks at the current route.
    std::optional<QString> visited(const QString &name, qsizetype from = 0) const
    {
        const QString path = m_router->pathOf(name);
        for (qsizetype i = m_visited.size() - 1; i >= from; --i)
            if (m_visited[i] == path || m_visited[i].startsWith(path + QLatin1Char('?')))
                return m_visited[i];
        return std::nullopt;
    }
    bool waitVisited(const QString &name, qsizetype from = 0)
    {
        return QTest::qWaitFor([&] { return visited(name, from).has_value(); }, 5000);
    }

    FixedClock m_clock { QDateTime(QDate(2025, 3, 12), QTime(9, 30)) };
    std::unique_ptr<QWidget> m_window;
    FFRouter *m_router = nullptr;
    QList<int> m_syncRequests;
    std::unique_ptr<HeldSyncRequests> m_heldSyncs;
    QStringList m_sheets;
    QList<ResultSound> m_sounds;
    std::optional<SignalWatch> m_sheetWatch;
    std::optional<SignalWatch> m_soundWatch;
    QStringList m_visited; // the router's locations, in order
    QList<int> m_visitedDepths; // and the depth of its stack with each
    std::optional<SignalWatch> m_visitWatch;
};

class Kiosk : public ::testing::Test, protected KioskFixture
{
protected:
    void SetUp() override { setUpKiosk(); }
    void TearDown() override { tearDownKiosk(); }
};

template <typename P> class KioskParam : public ::testing::TestWithParam<P>, protected KioskFixture
{
protected:
    void SetUp() override { setUpKiosk(); }
    void TearDown() override { tearDownKiosk(); }
};
