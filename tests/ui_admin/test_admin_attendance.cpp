/*
 * Drives the attendance register of session 5 through its route and checks what it shows and
 * writes: the registered and attended counts, the cap on shown tiles, the grid's columns and cell
 * positions, tile colours and icons, what a tap writes to Attendance or Appointment and the sync
 * it asks for, the profile view, search, filters and the routes of its buttons. Most tests seed
 * rows with the fixture's helpers before opening the register, then switch sides with showView and
 * read shownRows. A few build a model or a single RegisterTile directly to check timing or drawing
 * without a page around it.
 */
#include "register_fixture.h"

#include "support/database_gate.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/snack_bar.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/admin/register_tile.h"
#include "ui/tessel/tessel_theme.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

// The attendance register of one occurrence: rows, counts, marking, the
// profile view, search and where its buttons lead.
using RegisterTest = RegisterPageTest;

TEST_F(RegisterTest, NobodyLinkedShowsNoResultsOnBothSides)
{
    AdminAttendanceWidget *page = openRegister();
    // With nobody linked both counts read zero.
    EXPECT_EQ(page->registeredText(), "Registered - 0");
    EXPECT_EQ(page->attendedText(), "Attended - 0");
    auto *empty = page->findChild<NoDataWidget *>("AdminAttendanceEmpty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), "No results to display.");
    runSync(page->showView(true));
    // The empty widget is looked up again after showView, so the check covers whatever widget the
    // attended side shows.
    empty = page->findChild<NoDataWidget *>("AdminAttendanceEmpty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), "No results to display.");
}

TEST_F(RegisterTest, ShowsAtMostSeventyFiveTilesAndCountsEveryone)
{
    // Names are zero-padded, P01 to P80, so name order matches id order and the first and last
    // shown names can be predicted.
    for (qint64 id = 1; id <= 80; ++id) {
        person(id, QStringLiteral("P%1").arg(id, 2, 10, QChar('0')), "Lee");
        sessionPerson(kSession, id);
    }
    // Person 90 has no link to the session, only an attendance row with Attended 1 and Booked 0:
    // counted in Attended but not among the 80 registered.
    person(90, "Zed", "Done");
    attendance(90, kSession, kToday, 1, 0);
    AdminAttendanceWidget *page = openRegister();
    EXPECT_EQ(page->registeredText(), "Registered - 80");
    EXPECT_EQ(page->attendedText(), "Attended - 1");
    // Only the first 75 by name are shown, while the Registered count still counts all 80.
    ASSERT_EQ(page->shownRows().size(), 75);
    EXPECT_EQ(page->shownRows().first().studentName(), "P01 Lee");
    EXPECT_EQ(page->shownRows().last().studentName(), "P75 Lee");
    runSync(page->showView(true));
    // The attended side shows person 90 alone, although the person is not linked to the session.
    EXPECT_EQ(shownIds(page), QList<qint64> { 90 });
}

// One width case: the window width, the column count the grid must choose, and a label that names
// the test instance.
struct WidthCase
{
    const char *label;
    int width;
    int columns;
};

class RegisterColumnsTest : public RegisterTest, public ::testing::WithParamInterface<WidthCase>
{
protected:
    // Where a tile's cell stands in the grid, in the grid's coordinates.
    static QRect cellOf(AdminAttendanceWidget *page, qint64 personId)
    {
        QWidget *tile = page->findChild<QWidget *>(QStringLiteral("RegisterTile_%1").arg(personId));
        QWidget *grid = page->findChild<QWidget *>(QStringLiteral("AdminAttendanceGrid"));
        // An empty rect comes back when the tile, the grid or the tile's parent is missing, so
        // callers assert isValid before using it.
        if (!tile || !grid || !tile->parentWidget())
            return {};
        // The tile's parent is its cell; measuring the cell checks the grid's layout rather than
        // the tile's own size.
        QWidget *cell = tile->parentWidget();
        return QRect(cell->mapTo(grid, QPoint(0, 0)), cell->size());
    }
};

// The width divided by 180, at least 2: that many square cells side by side
// from the left edge, however few tiles there are, and a tile that goes to the
// other side moves none of those before it.
TEST_P(RegisterColumnsTest, ColumnsAreFixedByTheWidthAndTilesStayInTheirCells)
{
    const int columns = GetParam().columns;
    for (qint64 id = 1; id <= 3; ++id) {
        person(id, QStringLiteral("P%1").arg(id), "Lee");
        sessionPerson(kSession, id);
    }
    // The height is fixed at 900 so only the width decides the column count.
    AdminAttendanceWidget *page = openRegister(true, QSize(GetParam().width, 900));
    ASSERT_EQ(shownIds(page), (QList<qint64> { 1, 2, 3 }));
    EXPECT_EQ(page->columnCount(), columns);
    QWidget *grid = page->findChild<QWidget *>(QStringLiteral("AdminAttendanceGrid"));
    ASSERT_TRUE(grid);
    const QRect first = cellOf(page, 1);
    ASSERT_TRUE(first.isValid());
    EXPECT_EQ(first.width(), first.height()) << "square cells";
    // The grid's offset in the page plus the first cell's x puts the first cell 4 pixels in from
    // the page's left edge.
    EXPECT_EQ(grid->mapTo(page, QPoint(0, 0)).x() + first.x(), 4) << "the grid starts at the left edge";
    // `columns` cells and their 1-wide gaps fill the grid's width (to a pixel a column).
    auto *area = page->findChild<QWidget *>(QStringLiteral("AdminAttendanceArea"));
    // At 1080 wide with 6 columns: six cells and five 1-pixel gaps must fit in the viewport width
    // less 8, and fall short of it by fewer than 6 pixels, so each column loses at most one pixel
    // to rounding.
    const int across = columns * first.width() + (columns - 1);
    const int room = qobject_cast<QAbstractScrollArea *>(area)->viewport()->width() - 8;
    EXPECT_LE(across, room);
    EXPECT_GT(across, room - columns);
    for (qint64 id = 1; id <= 3; ++id) {
        // Tile n sits at index n - 1, in column index % columns and row index / columns, each step
        // one cell plus a 1-pixel gap; with 2 columns tile 3 is at column 0, row 1.
        const int index = int(id - 1);
        const QRect cell = cellOf(page, id);
        EXPECT_EQ(cell.x(), first.x() + (index % columns) * (first.width() + 1)) << id;
        EXPECT_EQ(cell.y(), first.y() + (index / columns) * (first.height() + 1)) << id;
    }

    const QRect before1 = cellOf(page, 1), before2 = cellOf(page, 2);
    // Tapping 3 marks it attended, so it leaves this side; tiles 1 and 2 must keep their exact
    // cells rather than be laid out afresh.
    tapAndWait(page, 3);
    ASSERT_EQ(shownIds(page), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(cellOf(page, 1), before1);
    EXPECT_EQ(cellOf(page, 2), before2);
    // Once 1 leaves as well, tile 2 moves into the first cell, so cells follow the order of the
    // tiles that remain.
    tapAndWait(page, 1);
    ASSERT_EQ(shownIds(page), QList<qint64> { 2 });
    EXPECT_EQ(cellOf(page, 2), before1) << "the next tile takes the first cell";
}

// 359 / 180 is 1, so that case checks the floor of 2 columns; the others are plain integer
// division, e.g. 800 / 180 = 4 and 1920 / 180 = 10.
INSTANTIATE_TEST_SUITE_P(Widths, RegisterColumnsTest,
    ::testing::Values(WidthCase { "w359", 359, 2 }, WidthCase { "w720", 720, 4 }, WidthCase { "w800", 800, 4 },
        WidthCase { "w1080", 1080, 6 }, WidthCase { "w1280", 1280, 7 }, WidthCase { "w1920", 1920, 10 }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(RegisterTest, BorderColoursFollowThePersonsState)
{
    const TesselTheme &theme = TesselTheme::light();
    struct Case
    {
        qint64 id;
        qint64 role;
        qint64 status;
        QVariant agreement;
        QColor colour;
    };
    // Each case gives one person a role, status and agreement and names the colour
    // registerTileColour must return for that row; case 3 is the only one with role 16, the role
    // other tests use for a prospect, and gets the theme's prospect colour.
    const QList<Case> cases { { 1, 14, 2, "DD1", QColor(0xFFE21C3D) }, { 2, 14, 3, "DD2", theme.customColor6() },
        { 3, 16, 2, QVariant(), theme.prospect() }, { 4, 14, 1, "DD4", QColor(0xFF04A24C) },
        { 5, 14, 1, QVariant(), theme.customColor2() } };
    for (const Case &c : cases) {
        person(c.id, QStringLiteral("N%1").arg(c.id), "X", QVariant(), c.role, c.status, c.agreement);
        sessionPerson(kSession, c.id);
    }
    AdminAttendanceWidget *page = openRegister();
    for (const Case &c : cases) {
        // The shown row is found by person id; a missing one fails with the id in the message.
        const QryAdminAttendanceRow *row = nullptr;
        for (const QryAdminAttendanceRow &r : page->shownRows())
            if (r.personId() == c.id)
                row = &r;
        ASSERT_TRUE(row) << c.id;
        EXPECT_EQ(registerTileColour(*row, theme), c.colour) << c.id;
    }
}

// One tap case: whether the person is a prospect, the Attended and Booked values of a row written
// beforehand, if any, and the values the tap must leave.
struct MarkCase
{
    const char *label;
    bool prospect;
    std::optional<std::pair<qint64, qint64>> existing; // Attended, Booked
    qint64 wantAttended;
    qint64 wantBooked;
};

class RegisterMarkTest : public RegisterTest, public ::testing::WithParamInterface<MarkCase>
{
};

TEST_P(RegisterMarkTest, TapWritesTheMarkForUploadAndMovesThePerson)
{
    const MarkCase &c = GetParam();
    person(7, "Ann", "Lee", QVariant(), c.prospect ? 16 : 14);
    sessionPerson(kSession, 7);
    if (c.existing)
        attendance(7, kSession, kToday, c.existing->first, c.existing->second);
    AdminAttendanceWidget *page = openRegister();
    // A person already attended starts on the attended side, so the view switches there first, or
    // the tile would not be shown to tap.
    if (c.existing && c.existing->first == 1)
        runSync(page->showView(true));
    ASSERT_EQ(shownIds(page), QList<qint64> { 7 });
    tapAndWait(page, 7);
    // A prospect's tap writes an Appointment row and no Attendance row: with no appointment
    // before, its id is -1, Attended follows the case, SyncComplete is 0 so it waits for upload,
    // and it takes the session's name.
    if (c.prospect) {
        auto rows = db().query("SELECT AppointmentId, Attended, SyncComplete, AppointmentName, SessionTime, ClientId "
                               "FROM Appointment WHERE PersonId = 7");
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value("AppointmentId").toLongLong(), -1);
        EXPECT_EQ(rows[0].value("Attended").toLongLong(), c.wantAttended);
        EXPECT_EQ(rows[0].value("SyncComplete").toLongLong(), 0);
        EXPECT_EQ(rows[0].value("AppointmentName").toString(), "Juniors");
        EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
    } else {
        // For a member the tap flips Attended and keeps Booked, leaving SyncComplete 0.
        EXPECT_EQ(attendanceRow(7), (QVariantList { c.wantAttended, c.wantBooked, 0 }));
    }
    // Each tap asks for one sync, with the value 1.
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
    EXPECT_TRUE(shownIds(page).isEmpty()); // now on the other side
    // The person is then found on the side matching the new Attended value.
    runSync(page->showView(c.wantAttended == 1));
    EXPECT_EQ(shownIds(page), QList<qint64> { 7 });
}

// booked_unmarked starts at Attended 1, Booked 1, so the tap clears Attended to 0 while Booked
// stays 1.
INSTANTIATE_TEST_SUITE_P(Cases, RegisterMarkTest,
    ::testing::Values(MarkCase { "member_without_row", false, std::nullopt, 1, 0 },
        MarkCase { "booked_marked", false, std::pair<qint64, qint64> { 0, 1 }, 1, 1 },
        MarkCase { "booked_unmarked", false, std::pair<qint64, qint64> { 1, 1 }, 0, 1 },
        MarkCase { "prospect_without_appointment", true, std::nullopt, 1, 0 }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(RegisterTest, SecondTapOnAProspectUnmarksAndKeepsTheAppointment)
{
    person(7, "Pat", "New", QVariant(), 16);
    // Person 99 already holds appointment -3, so the new appointment for person 7 gets -4, one
    // below it.
    appointment(-3, 99, QVariant(), "2026-01-01", 0);
    sessionPerson(kSession, 7);
    AdminAttendanceWidget *page = openRegister();
    tapAndWait(page, 7);
    EXPECT_EQ(scalar("SELECT AppointmentId FROM Appointment WHERE PersonId = 7").toLongLong(), -4);
    // The second tap is made from the attended side, where the prospect now shows.
    runSync(page->showView(true));
    tapAndWait(page, 7);
    // Unmarking sets Attended 0 on the same appointment rather than deleting it, and again leaves
    // SyncComplete 0.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Appointment WHERE PersonId = 7 AND Attended = 0 AND SyncComplete = 0"), 1);
    EXPECT_EQ(m_syncRequests, (QList<int> { 1, 1 }));
}

TEST_F(RegisterTest, DoubleTapWritesOnceAndAsksForOneSync)
{
    person(7, "Ann", "Lee");
    sessionPerson(kSession, 7);
    // The model is built from route values without a page, so the two toggles can start back to
    // back without the event loop running between them.
    AdminAttendanceModel model(AdminAttendanceParams::fromRoute(
        { { "sessionId", kSession }, { "sessionDate", QString(kToday) }, { "clientId", 1 }, { "sessionType", 2 } }));
    model.init(nullptr);
    runSync(model.reload(QString()));
    ASSERT_NE(model.rowOf(7), nullptr);
    // The second tap comes while the first mark is written.
    QCoro::Task<AdminAttendanceModel::MarkResult> first = model.toggleAttendance(7);
    QCoro::Task<AdminAttendanceModel::MarkResult> second = model.toggleAttendance(7);
    EXPECT_EQ(runSync(std::move(second)), AdminAttendanceModel::MarkResult::ignored);
    EXPECT_EQ(runSync(std::move(first)), AdminAttendanceModel::MarkResult::written);
    // A second mark would have been queued with the first: it has answered by now.
    settleDatabase();
    // Only the first write happened: Attended 1, Booked 0.
    EXPECT_EQ(attendanceRow(7), (QVariantList { 1, 0, 0 }));
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
    model.disposeModel();
}

TEST_F(RegisterTest, FailedWriteShowsAMessageAndAsksForNoSync)
{
    person(7, "Ann", "Lee");
    sessionPerson(kSession, 7);
    AdminAttendanceWidget *page = openRegister();
    // The triggers are added after the register has loaded, so the load succeeds and only the
    // tap's write aborts.
    failWrites("Attendance");
    QWidget *tile = page->findChild<QWidget *>("RegisterTile_7");
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !currentSnackBarText(page).isEmpty(); }));
    EXPECT_EQ(currentSnackBarText(page), "The attendance could not be saved. Please try again.");
    EXPECT_TRUE(m_syncRequests.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
    // Nothing was written, so the person stays on the unattended side.
    EXPECT_EQ(shownIds(page), QList<qint64> { 7 });
}

// The person's role and the route a profile-view tap must open for it.
struct ProfileCase
{
    const char *label;
    qint64 role;
    const char *route;
};

class RegisterProfileTest : public RegisterTest, public ::testing::WithParamInterface<ProfileCase>
{
};

TEST_P(RegisterProfileTest, ProfileViewOpensTheRecordAndWritesNothing)
{
    person(7, "Ann", "Lee", QVariant(), GetParam().role);
    sessionPerson(kSession, 7);
    AdminAttendanceWidget *page = openRegister();
    QTest::mouseClick(page->findChild<QWidget *>("ProfileViewSwitch"), Qt::LeftButton);
    EXPECT_TRUE(page->model()->profileView);
    QWidget *tile = page->findChild<QWidget *>("RegisterTile_7");
    QTest::mouseClick(tile, Qt::LeftButton);
    // In profile view a tap opens the record for the person's role instead of marking; the route
    // name is waited for, as the push does not finish within the click.
    ASSERT_TRUE(waitFor([&] { return route() == GetParam().route; }));
    EXPECT_EQ(currentParams().value("personId").toLongLong(), 7);
    EXPECT_EQ(currentParams().value("clientId").toLongLong(), 1);
    // Neither table gains a row and no sync is asked for.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance") + count("SELECT COUNT(*) FROM Appointment"), 0);
    EXPECT_TRUE(m_syncRequests.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RegisterProfileTest,
    ::testing::Values(ProfileCase { "student", 14, "PersonDetails" }, ProfileCase { "prospect", 16, "ProspectDetails" }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(RegisterTest, ProfileViewTintsTheTopBar)
{
    AdminAttendanceWidget *page = openRegister();
    page->setProfileView(true);
    // Deferred deletions run first, so any widget replaced by the switch is gone before the bar is
    // grabbed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QImage shot = page->iconBar()->grab().toImage();
    // The pixel at the bar's horizontal middle, two rows above its bottom edge, must be the
    // theme's accent1.
    EXPECT_EQ(QColor(shot.pixel(shot.width() / 2, shot.height() - 2)), TesselTheme::light().accent1());
}

TEST_F(RegisterTest, TopBarOffersLessonNotesOnlyForPackageSessions)
{
    // Session type 1 is opened here: the lesson-notes button is absent while add-person is
    // present.
    AdminAttendanceWidget *page = openRegister(true, QSize(1080, 1200), 1);
    EXPECT_FALSE(page->findChild<QWidget *>("IconBarSessionNotes"));
    EXPECT_TRUE(page->findChild<QWidget *>("IconBarAddPerson"));
    QTest::mouseClick(page->findChild<QWidget *>("IconBarAddPerson"), Qt::LeftButton);
    // The route is checked straight after the click, so the push happens within it, passing the
    // client as currentClientId.
    ASSERT_EQ(route(), "CreateNewPerson");
    EXPECT_EQ(currentParams().value("currentClientId").toLongLong(), 1);
}

TEST_F(RegisterTest, CrossTrainingGetsTheOccurrence)
{
    AdminAttendanceWidget *page = openRegister();
    QWidget *button = page->findChild<QWidget *>("AdminAttendanceCrossTraining");
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(route(), "CrossTraining");
    // Cross training receives every identifying value of the occurrence from the register's own
    // parameters.
    const QVariantMap p = currentParams();
    EXPECT_EQ(p.value("sessionId").toLongLong(), kSession);
    EXPECT_EQ(p.value("sessionDate").toString(), kToday);
    EXPECT_EQ(p.value("sessionName").toString(), "Juniors");
    EXPECT_EQ(p.value("sessionTime").toString(), "18:00 - 19:00");
    EXPECT_EQ(p.value("clientId").toLongLong(), 1);
}

TEST_F(RegisterTest, SearchWaitsForTheTypingToPause)
{
    person(1, "Anna", "Lee");
    person(2, "Bob", "Ray");
    sessionPerson(kSession, 1);
    sessionPerson(kSession, 2);
    AdminAttendanceWidget *page = openRegister();
    const int before = page->reloadsDone();
    auto *search = page->findChild<QLineEdit *>("AdminAttendanceSearch");
    // Two bursts of typing with no wait between must give a single reload with the whole text.
    QTest::keyClicks(search, "an");
    QTest::keyClicks(search, "N");
    ASSERT_TRUE(waitFor([&] { return page->reloadsDone() > before; }));
    // The single-shot wait has fired and nothing types again, so it cannot fire twice; a reload already queued
    // has answered once the database has settled.
    settleDatabase();
    EXPECT_EQ(page->reloadsDone(), before + 1);
    EXPECT_EQ(page->lastSearch(), "anN");
    // anN matches Anna but not Bob, so the match ignores case.
    EXPECT_EQ(shownIds(page), QList<qint64> { 1 });
}

TEST_F(RegisterTest, OpeningStartsWithoutFiltersAndStoresTheDefaults)
{
    // Stored filters that hide prospects and keep only booked people are set before opening, so
    // the test can see them replaced.
    FFAppState::instance().updateLessonNameFiltersStruct([](LessonNameFiltersStruct &f) {
        f.Prospect = false;
        f.Tags = QStringList { RegisterTags::booked };
    });
    person(1, "Pat", "New", QVariant(), 16);
    sessionPerson(kSession, 1);
    AdminAttendanceWidget *page = openRegister();
    // The stored filters become firstStart, and under them the prospect is shown and the filter
    // icon has the plain primary text colour.
    EXPECT_EQ(FFAppState::instance().lessonNameFilters(), LessonNameFiltersStruct::firstStart());
    EXPECT_EQ(shownIds(page), QList<qint64> { 1 });
    EXPECT_EQ(page->filterIconColour(), TesselTheme::light().primaryText());
    // Queued state writes are awaited so the store holds the saved value.
    runSync(FFAppState::instance().waitForWrites());
    EXPECT_EQ(LessonNameFiltersStruct::fromSerializableMap(
                  QJsonDocument::fromJson(m_store->values.value("ff_lessonNameFilters").toUtf8()).object()),
        LessonNameFiltersStruct::firstStart());
    // Besides the stored value, the store's log holds a remove of the same key.
    EXPECT_TRUE(m_store->log.contains("remove ff_lessonNameFilters"));
}

TEST_F(RegisterTest, SyncCompletedReloadsAndLowersTheFlag)
{
    person(1, "Ann", "Lee");
    AdminAttendanceWidget *page = openRegister();
    // The link is added after the register has opened, so only a reload can show person 1.
    sessionPerson(kSession, 1);
    const int before = page->reloadsDone();
    FFAppState::instance().update([] { FFAppState::instance().syncCompleted = true; });
    // Raising syncCompleted makes the page reload, and the flag must also be lowered again.
    ASSERT_TRUE(waitFor([&] { return page->reloadsDone() > before && !FFAppState::instance().syncCompleted; }));
    EXPECT_EQ(shownIds(page), QList<qint64> { 1 });
}

TEST_F(RegisterTest, PullAsksForATrackTwoSyncAndReloads)
{
    AdminAttendanceWidget *page = openRegister();
    person(1, "Ann", "Lee");
    sessionPerson(kSession, 1);
    // The grid's refresh asks for a sync with the value 2 and reloads, picking up the link added
    // after opening.
    runSync(page->gridArea()->refresh());
    EXPECT_EQ(m_syncRequests, QList<int> { 2 });
    EXPECT_EQ(shownIds(page), QList<qint64> { 1 });
}

TEST_F(RegisterTest, TilesShowOneIconPerTagAndTheStatusIcons)
{
    person(7, "Ann", "Lee");
    // Photo consent and missed payment are set directly on the row; with the booked attendance
    // they give the three status icons.
    exec("UPDATE Person SET PhotoConsent = 1, MissedPayment = 1 WHERE PersonId = 7");
    sessionPerson(kSession, 7);
    attendance(7, kSession, kToday, 0, 1);
    tag(7, "Black belt", "#000000");
    // The second tag's colour has no leading #, yet it still gives an icon.
    tag(7, "Helper", "04A24C");
    AdminAttendanceWidget *page = openRegister();
    QWidget *tile = page->findChild<QWidget *>("RegisterTile_7");
    ASSERT_TRUE(tile);
    QWidget *tags = tile->findChild<QWidget *>("RegisterTileTags");
    // Tags load after the tile is built, with a spinner in their place until then.
    ASSERT_TRUE(waitFor([&] { return !tags->findChild<QWidget *>("RegisterTileTagSpinner"); }));
    EXPECT_EQ(tags->findChildren<QLabel *>().size(), 2);
    // Booked, consent, failed payment.
    EXPECT_EQ(tile->findChild<QWidget *>("RegisterTileStatus")->findChildren<QLabel *>().size(), 3);
    // The tag icons are seen: whole, inside the tile.
    QCoreApplication::processEvents();
    for (QLabel *icon : tags->findChildren<QLabel *>()) {
        const QRect r(icon->mapTo(tile, QPoint(0, 0)), icon->size());
        EXPECT_TRUE(icon->isVisibleTo(tile));
        EXPECT_GE(r.height(), 18) << r.height();
        // visibleRegion shows clipping by a parent that the icon's own size would not.
        EXPECT_GE(icon->visibleRegion().boundingRect().height(), 18) << "clipped";
        EXPECT_LE(r.bottom(), tile->height() - 1);
    }
}

// The register's square cells at 1280 and 800 wide leave a tile 167 and 181
// high: while its tags load, the name keeps its line below the photo and the
// status icons stay below the name, inside the tile.
TEST_F(RegisterTest, ATileWhoseTagsAreLoadingKeepsItsNameBelowThePhoto)
{
    // The row is built by hand from named columns so one tile can be laid out with no page or
    // database.
    const QryAdminAttendanceRow row(QList<SqliteRow::Column> { { "PersonId", qint64(7) },
        { "StudentName", QString("Ava Johnson") }, { "ImageUrl", QVariant() }, { "IsProspect", qint64(0) },
        { "IsCancelled", qint64(0) }, { "IsSuspended", qint64(0) }, { "HasMedical", qint64(0) },
        { "HasPhotoConsent", qint64(0) }, { "IsOvertraining", qint64(0) }, { "FailedPayment", qint64(0) },
        { "IsBirthday", qint64(0) }, { "IsRegistered", qint64(0) }, { "IsAttended", qint64(0) },
        { "IsDD", qint64(0) } });
    for (int side : { 167, 181 }) {
        SCOPED_TRACE(side);
        StudentImageModel imageModel;
        QWidget host;
        RegisterTile tile(row, &imageModel, TesselTheme::light(), &host);
        tile.setFixedSize(side, side);
        host.resize(side, side);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // The spinner is present, so the first checks measure the layout while tags are loading.
        ASSERT_TRUE(tile.findChild<QWidget *>("RegisterTileTagSpinner"));
        auto *photo = tile.findChild<StudentImageWidget *>();
        auto *name = tile.findChild<QLabel *>("RegisterTileName");
        QWidget *status = tile.findChild<QWidget *>("RegisterTileStatus");
        ASSERT_TRUE(photo && name && status);
        EXPECT_GE(name->geometry().top(), photo->geometry().bottom()) << name->geometry().top();
        EXPECT_GE(name->height(), name->fontMetrics().height()) << name->height();
        EXPECT_GE(status->geometry().top(), name->geometry().bottom());
        EXPECT_LE(status->geometry().bottom(), tile.contentsRect().bottom());
        // Once read, the tags show below the status icons, whole, inside the tile.
        tile.showTags({ QStringLiteral("#04A24C") });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        auto *tags = tile.findChild<QWidget *>("RegisterTileTags");
        ASSERT_TRUE(tags);
        QList<QLabel *> icons = tags->findChildren<QLabel *>();
        ASSERT_EQ(icons.size(), 1);
        const QRect icon(icons.first()->mapTo(&tile, QPoint(0, 0)), icons.first()->size());
        EXPECT_TRUE(icons.first()->isVisible());
        EXPECT_GE(icon.height(), 18) << icon.height();
        EXPECT_GE(icon.top(), status->geometry().bottom());
        EXPECT_LE(icon.bottom(), tile.contentsRect().bottom());
    }
}

// The tile draws its own card: the border in the person's colour, the theme's card fill inside.
TEST_F(RegisterTest, ATileDrawsItsBorderAndFill)
{
    const QryAdminAttendanceRow row(QList<SqliteRow::Column> { { "PersonId", qint64(7) },
        { "StudentName", QString("Ava Johnson") }, { "ImageUrl", QVariant() }, { "IsProspect", qint64(0) },
        { "IsCancelled", qint64(1) }, { "IsSuspended", qint64(0) }, { "HasMedical", qint64(0) },
        { "HasPhotoConsent", qint64(0) }, { "IsOvertraining", qint64(0) }, { "FailedPayment", qint64(0) },
        { "IsBirthday", qint64(0) }, { "IsRegistered", qint64(0) }, { "IsAttended", qint64(0) },
        { "IsDD", qint64(0) } });
    for (const TesselTheme *theme : { &TesselTheme::light(), &TesselTheme::dark() }) {
        StudentImageModel imageModel;
        QWidget host;
        RegisterTile tile(row, &imageModel, *theme, &host);
        tile.setGraphicsEffect(nullptr); // the shadow falls outside; only the card is read
        tile.setFixedSize(167, 167);
        host.resize(167, 167);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        const QImage shot = tile.grab().toImage();
        // At 167 square, x 0 and 1 at the vertical middle, y 83, lie on the border and x 3 lies in
        // the fill.
        EXPECT_EQ(shot.pixelColor(0, 83).rgb(), tile.border.rgb());
        EXPECT_EQ(shot.pixelColor(1, 83).rgb(), tile.border.rgb());
        EXPECT_EQ(shot.pixelColor(3, 83).rgb(), theme->secondaryBackground().rgb());
        // 163 is 167 less a 2-pixel border on each side.
        EXPECT_EQ(tile.contentsRect(), QRect(2, 2, 163, 163)) << "the content keeps clear of the border";
    }
}

TEST_F(RegisterTest, PageClosedDuringAMarkStillAsksForTheSyncAndNavigatesNoMore)
{
    person(7, "Ann", "Lee");
    sessionPerson(kSession, 7);
    AdminAttendanceWidget *page = openRegister();
    QTest::mouseClick(page->findChild<QWidget *>("RegisterTile_7"), Qt::LeftButton);
    // The page is popped right after the tap, before its write finishes.
    m_router->pop();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The tap still asks for its one sync after the page is gone.
    ASSERT_TRUE(waitFor([&] { return m_syncRequests.size() == 1; }));
    // The tap ends right after its sync request; whatever else it queued has answered.
    settleDatabase();
    EXPECT_EQ(attendanceRow(7), (QVariantList { 1, 0, 0 }));
    // Only Home is left on the stack, so the finishing tap pushed no route.
    EXPECT_EQ(m_router->stackRouteNames(), QStringList { "Home" });
}
