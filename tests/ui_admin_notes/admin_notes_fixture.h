/*
 * Shared setup for the tests of the admin notes pages. setUpPages has to run before any helper is
 * used, because it opens the database, sets the app state and builds the router window.
 * tearDownPages undoes this in a fixed order: first the window and its deferred deletions, then
 * the sheet watch and the sync recorder, and last the database. AdminNotes and AdminNotesParam
 * connect these two steps to plain and parameterised gtest tests.
 */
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
#include "support/front_desk_state.h"
#include "support/gui/placeholder_page.h"
#include "ui/components/result_sheet.h"
#include "ui/components/result_widgets.h"
#include "ui/components/snack_bar.h"
#include "ui/pages/admin_notes/admin_notes_common.h"
#include "ui/tessel/ff_button_widget.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

// The staff pages of cross training, appointments and notes over a real
// database file: the process's manager on a fresh migrated file, a clock at a
// school morning, a window whose router builds only these pages (every other
// route a placeholder showing its parameters), sync requests and result
// sheets recorded instead of run.
class AdminNotesFixture : public ManagedQueryFixture
{
public:
    // The same day as the fixed clock below.
    static constexpr const char *kDate = "2025-03-12";
    static constexpr qint64 kSession = 7;

    void setUpPages()
    {
        openManagedDatabase(m_clock);
        FFAppState &s = FFAppState::instance();
        // Every test starts on school 1 with crossTrainingSessionOnly turned on.
        s.setClientId(1);
        s.crossTrainingSessionOnly = true;
        setQuietFrontDesk(s);
        m_heldSyncs = std::make_unique<HeldSyncRequests>(m_syncRequests);
        // Keeps the message of each sheet whose content is a result panel and ignores other
        // sheets.
        m_sheetWatch.emplace(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, [this](ResultSheet *sheet) {
            if (auto *panel = qobject_cast<ResultPanelWidget *>(sheet->content()))
                m_sheets.append(panel->message());
        });

        (void)showRouterWindow(m_window, m_router,
            routesWithPlaceholders({ QStringLiteral("CrossTraining"), QStringLiteral("AppointmentList"),
                QStringLiteral("LessonNote"), QStringLiteral("StudentNote") }),
            QSize(1024, 900));
    }

    void tearDownPages()
    {
        // The window goes first, and its pending deletions run while the database and the watchers
        // still exist for the pages being torn down.
        m_window.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_sheetWatch.reset();
        m_heldSyncs.reset();
        closeManagedDatabase();
    }

    // Makes every insert into `table` fail, as a full disk would.
    void failInserts(const char *table)
    {
        // The table name is placed in the SQL unquoted, so it must be a plain identifier. The
        // trigger is named fail_ followed by the table, and creating it twice for one table fails
        // because it already exists.
        exec(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                 .arg(QLatin1String(table))
                 .toUtf8()
                 .constData());
    }

    // ---- the screens

    FFRouter *router() const { return m_router; }
    QWidget *window() const { return m_window.get(); }
    QString route() const { return m_router->currentRouteName(); }
    template <typename W> W *page() const { return qobject_cast<W *>(m_router->currentPage()); }
    PlaceholderPage *placeholder() const { return qobject_cast<PlaceholderPage *>(m_router->currentPage()); }
    bool waitRoute(const QString &name)
    {
        // Gives up after five seconds and returns false, so callers can assert on the result.
        return QTest::qWaitFor([&] { return route() == name; }, 5000);
    }
    // Opens `name` above a stand-in of the page that leads to it.
    void openAbove(const QString &below, const QString &name, const FFQueryParams &params)
    {
        // Goes to `below` first so the pushed page has a page under it to return to.
        m_router->go(below);
        m_router->push(name, params);
    }
    template <typename W> W *find(const QString &name) const { return m_window->findChild<W *>(name); }
    void click(QWidget *w)
    {
        // A hidden or disabled widget fails the assertion instead of quietly ignoring the click.
        // These ASSERTs return from this helper only.
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible());
        ASSERT_TRUE(w->isEnabled());
        QTest::mouseClick(w, Qt::LeftButton);
    }
    QString snackBar() const { return currentSnackBarText(m_window.get()); }

    // Fixed at 09:30 on the fixture's day, so anything derived from today is repeatable.
    FixedClock m_clock { QDateTime(QDate(2025, 3, 12), QTime(9, 30)) };
    std::unique_ptr<QWidget> m_window;
    FFRouter *m_router = nullptr;
    QList<int> m_syncRequests;
    QStringList m_sheets;
    std::unique_ptr<HeldSyncRequests> m_heldSyncs;
    std::optional<SignalWatch> m_sheetWatch;
};

class AdminNotes : public ::testing::Test, protected AdminNotesFixture
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};

// The same setup and teardown as AdminNotes, for tests that take a parameter of type P.
template <typename P> class AdminNotesParam : public ::testing::TestWithParam<P>, protected AdminNotesFixture
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};
