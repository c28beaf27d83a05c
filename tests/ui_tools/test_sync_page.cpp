#include "tools_fixture.h"

#include "support/database_gate.h"

#include "sync/sync_service.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/components/sync_status_banner_widget.h"
#include "ui/pages/tools/sync_widget.h"
#include "ui/pages/tools/tools_common.h"
#include "ui/tessel/ff_button_widget.h"

#include <QLabel>
#include <QPushButton>

namespace {

class SyncPage : public ToolsTest
{
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        restoreState(signedIn());
    }

    // Fails the test but still returns null when the current page is not a SyncWidget; otherwise
    // it polls openingDone for up to 3000 ms.
    SyncWidget *open()
    {
        openTools("Sync");
        SyncWidget *w = page<SyncWidget>();
        EXPECT_NE(w, nullptr);
        if (w) {
            EXPECT_TRUE(QTest::qWaitFor([w] { return w->openingDone(); }, 3000));
        }
        return w;
    }

    QString paragraph() const { return child<QLabel>("SyncParagraph")->text(); }

    // Searches all application widgets rather than the page's children, so the dialog is found
    // wherever it is parented; it returns null if none is visible within 2000 ms.
    ConfirmDialog *warning() const
    {
        ConfirmDialog *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (QWidget *w : QApplication::allWidgets())
                    if (auto *d = qobject_cast<ConfirmDialog *>(w);
                        d && d->objectName() == "FullSyncDialog" && d->isVisible())
                        found = d;
                return found != nullptr;
            },
            2000);
        return found;
    }

    // Yields a null QVariant when the track has no row, which the tests use to mean nothing was
    // logged.
    QVariant loggedTime(int track) { return scalar("SELECT SyncDate FROM SyncLog WHERE SyncTrack = ?", { track }); }

    // Waits until the button's action (its sync included) has ended.
    static void waitForButton(FFButtonWidget *b)
    {
        EXPECT_TRUE(QTest::qWaitFor([b] { return !b->loading(); }, 8000));
    }

    // The match is case-insensitive on the raw query string, so any casing of editedsince counts.
    int requestsWithSince() const
    {
        int n = 0;
        for (const RecordedRequest &r : server.requests())
            n += r.rawQuery.toLower().contains("editedsince") ? 1 : 0;
        return n;
    }
};

TEST_F(SyncPage, FreshDeviceShowsNeverAndDataSyncRunsTrackThree)
{
    SyncWidget *w = open();
    ASSERT_NE(w, nullptr);
    // With no stored time, syncDate renders as the word never in the plain-text paragraph.
    EXPECT_EQ(SyncModel::paragraphText(w->model()->syncDate),
        "Click the Data Sync button to update any data that has changed since never.\n\nClick the Full Sync button "
        "only when advised by the VARN Support team.\nPlease note that this may take longer, depending on your "
        "connection speed and the amount of information being updated.");
    // The label shows the same text as rich text, with bold button names and <br> in place of
    // newlines.
    EXPECT_TRUE(paragraph().startsWith("Click the <b>Data Sync </b>button to update any data that has changed since "
                                       "never.<br><br>Click the <b>Full Sync </b>button"));
    EXPECT_FALSE(w->banner()->isVisible());
    ASSERT_TRUE(w->model()->syncLogOnOpen.has_value());
    // A fresh device still yields one SyncLog entry on opening.
    EXPECT_EQ(w->model()->syncLogOnOpen->size(), 1);

    auto *dataSync = child<FFButtonWidget>("SyncDataSync");
    click(dataSync);
    waitForButton(dataSync);
    // The run was one of track 3: its time is logged under track 3 alone.
    const QString logged = loggedTime(3).toString();
    EXPECT_FALSE(logged.isEmpty());
    // Track 2 stays empty, because a data sync logs only under track 3.
    EXPECT_TRUE(loggedTime(2).isNull());
    EXPECT_FALSE(server.requestsTo("GET", "/api/client").isEmpty()) << "a track-3 run imports";
    EXPECT_EQ(w->model()->syncDate, logged);
    EXPECT_TRUE(paragraph().contains("has changed since " + logged + ".<br>"));
    ASSERT_TRUE(w->model()->syncLogAfterDataSync.has_value());
}

TEST_F(SyncPage, ShowsTheLatestTimeOfTracksThreeAndFourAsStored)
{
    // Track 2 holds a later time but is ignored; the track 4 string is shown exactly as stored,
    // without reformatting.
    exec("INSERT INTO SyncLog (SyncTrack, SyncDate) VALUES (2, '2026-05-01T09:00:00'), (4, '2026-03-05T14:07:31')");
    SyncWidget *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->model()->syncDate, QString("2026-03-05T14:07:31"));
    EXPECT_TRUE(paragraph().contains("has changed since 2026-03-05T14:07:31."));
}

TEST_F(SyncPage, FullSyncCancelledChangesNothing)
{
    exec("INSERT INTO SyncLog (SyncTrack, SyncDate) VALUES (4, '2026-03-05T14:07:31')");
    SyncWidget *w = open();
    ASSERT_NE(w, nullptr);
    auto *fullSync = child<FFButtonWidget>("SyncFullSync");
    click(fullSync);
    ConfirmDialog *d = warning();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->title(), "Warning");
    EXPECT_EQ(d->content(),
        "A full sync fetches all data and may take considerable time. Please only proceed if advised by support.");
    EXPECT_EQ(d->noButton()->text(), "Cancel");
    EXPECT_EQ(d->yesButton()->text(), "Confirm");
    // Cancelling must send no request, leave track 4's time unchanged and leave the sync singleton
    // idle.
    click(d->noButton());
    waitForButton(fullSync);
    EXPECT_EQ(loggedTime(4).toString(), "2026-03-05T14:07:31");
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(SyncSingleton::instance().running());
}

TEST_F(SyncPage, FullSyncConfirmedSendsNoChangedSinceFilter)
{
    // A start-up sync has run: tracks 3 and 4 hold times.
    exec("INSERT INTO SyncLog (SyncTrack, SyncDate) VALUES (3, '2026-03-01T08:00:00'), (4, '2026-03-05T14:07:31')");
    SyncWidget *w = open();
    ASSERT_NE(w, nullptr);
    auto *fullSync = child<FFButtonWidget>("SyncFullSync");
    click(fullSync);
    ConfirmDialog *d = warning();
    ASSERT_NE(d, nullptr);
    click(d->yesButton());
    waitForButton(fullSync);
    EXPECT_FALSE(server.requestsTo("GET", "/api/person").isEmpty());
    EXPECT_EQ(requestsWithSince(), 0);
    // A confirmed full sync clears track 4 and writes a new track 3 time, different from the
    // seeded 2026-03-01T08:00:00.
    EXPECT_TRUE(loggedTime(4).isNull());
    const QString logged = loggedTime(3).toString();
    EXPECT_FALSE(logged.isEmpty());
    EXPECT_NE(logged, "2026-03-01T08:00:00");
    EXPECT_EQ(w->model()->syncDate, logged);
    ASSERT_TRUE(w->model()->syncLogAfterFullSync.has_value());
}

TEST_F(SyncPage, FullSyncDuringARunWaitsForItAndStillFetchesEverything)
{
    exec("INSERT INTO SyncLog (SyncTrack, SyncDate) VALUES (3, '2026-03-01T08:00:00')");
    SyncWidget *w = open();
    ASSERT_NE(w, nullptr);
    // Only the first client request is delayed by 300 ms, so the background track 3 run is still
    // going when the full sync is confirmed.
    server.script("GET", "/api/client", ScriptedReply::delayed(300), 1);
    auto running = backgroundSync(3);
    ASSERT_TRUE(SyncSingleton::instance().running());
    auto *fullSync = child<FFButtonWidget>("SyncFullSync");
    click(fullSync);
    ConfirmDialog *d = warning();
    ASSERT_NE(d, nullptr);
    click(d->yesButton());
    waitForButton(fullSync);
    // Waits for the background run to finish before the recorded person requests are inspected.
    runSync(std::move(running));
    // The first run filtered by its time; the full sync's run asked for everything.
    const QList<RecordedRequest> people = server.requestsTo("GET", "/api/person");
    // At least two person requests: the first, from the background run, filters by time, and the
    // last, from the full sync, asks for everything.
    ASSERT_GE(people.size(), 2);
    EXPECT_TRUE(people.first().rawQuery.toLower().contains("editedsince"));
    EXPECT_FALSE(people.last().rawQuery.toLower().contains("editedsince"));
}

TEST_F(SyncPage, ShowTablesListsTheCountsAfterTheCircle)
{
    // Two clients are seeded so that the counts list must read Clients=2.
    exec("INSERT INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (1, 'North', 0), (2, 'South', 1)");
    SyncWidget *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(child<QWidget>("SyncTableCounts")->isVisible());
    auto *toggle = child<ToggleSwitch>("SyncShowTables");
    {
        // The worker is held, so the circle shows however fast the counts come.
        DatabaseGate gate;
        click(toggle);
        EXPECT_EQ(w->model()->showTables, true);
        // While the gate holds the database worker, the counts stay pending and the 50 by 50
        // circle must be visible.
        EXPECT_TRUE(w->countsPending());
        flush();
        auto *circle = child<QWidget>("SyncTableCountsLoading");
        ASSERT_NE(circle, nullptr);
        EXPECT_TRUE(circle->isVisible());
        EXPECT_EQ(circle->size(), QSize(50, 50));
    }
    // Leaving the block releases the gate; once the counts arrive, the circle is removed from the
    // page rather than only hidden.
    ASSERT_TRUE(QTest::qWaitFor([w] { return !w->countsPending(); }, 3000));
    flush();
    EXPECT_EQ(child<QWidget>("SyncTableCountsLoading"), nullptr);
    // One line per row of the answer, in its order.
    const QList<GetTableCountsRow> rows = runSync(SQLiteManager::instance().getTableCounts());
    // The page's labels are compared with a fresh query, row i to labels SyncTableRow i, expecting
    // 25 rows.
    ASSERT_EQ(rows.size(), 25);
    QStringList shown;
    for (int i = 0; i < rows.size(); ++i) {
        auto *name = child<QLabel>(QStringLiteral("SyncTableRow%1Name").arg(i));
        auto *number = child<QLabel>(QStringLiteral("SyncTableRow%1Count").arg(i));
        ASSERT_TRUE(name && number) << i;
        EXPECT_TRUE(name->isVisible());
        EXPECT_TRUE(child<QLabel>(QStringLiteral("SyncTableRow%1Icon").arg(i))->isVisible());
        EXPECT_EQ(name->text(), rows[i].tableName());
        EXPECT_EQ(number->text(), QString::number(rows[i].recordCount()));
        shown << name->text() + "=" + number->text();
    }
    // No label exists past the last row, so the list holds no extra lines.
    EXPECT_EQ(child<QLabel>(QStringLiteral("SyncTableRow%1Name").arg(rows.size())), nullptr);
    EXPECT_TRUE(shown.contains("Clients=2"));
    EXPECT_TRUE(shown.contains("People=0"));

    click(toggle);
    EXPECT_EQ(w->model()->showTables, false);
    EXPECT_FALSE(child<QWidget>("SyncTableCounts")->isVisible());
}

TEST_F(SyncPage, BannerShowsWhileASyncDownloads)
{
    SyncWidget *w = open();
    ASSERT_NE(w, nullptr);
    FFAppState &s = FFAppState::instance();
    // The banner follows syncInProgress through the state's update call, with no event loop flush
    // needed.
    s.update([&] { s.syncInProgress = true; });
    EXPECT_TRUE(w->banner()->isVisible());
    s.update([&] { s.syncInProgress = false; });
    EXPECT_FALSE(w->banner()->isVisible());
}

TEST_F(SyncPage, BackReturnsToTheSettingsMenuOrToTheFirstRoute)
{
    open();
    click(child<QWidget>("SyncBack"));
    EXPECT_EQ(m_router->currentRouteName(), "SettingsMain");
    // Closing and reopening Sync as the first route makes back fall through to the root location.
    closeWindow();
    openTools("Sync", false);
    click(child<QWidget>("SyncBack"));
    EXPECT_EQ(m_router->currentLocation(), "/");
}

TEST_F(SyncPage, LeavingDuringASyncLetsItFinishAndNavigatesNowhere)
{
    SyncWidget *w = open();
    ASSERT_NE(w, nullptr);
    // The delayed client reply keeps the data sync running when the page is popped.
    server.script("GET", "/api/client", ScriptedReply::delayed(200));
    click(child<FFButtonWidget>("SyncDataSync"));
    ASSERT_TRUE(SyncSingleton::instance().running());
    m_router->pop();
    flush();
    // waitIdle lets the sync end; its track 3 time is logged, and the router is left on
    // SettingsMain at depth 1.
    waitIdle();
    EXPECT_FALSE(loggedTime(3).toString().isEmpty()) << "the sync ran to its end";
    EXPECT_EQ(m_router->currentRouteName(), "SettingsMain");
    EXPECT_EQ(m_router->depth(), 1);
}

} // namespace
