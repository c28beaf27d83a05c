/*
 * Walks the touchscreen way of checking in through the router: the month page, then the day page,
 * then the profile list, up to the Profile route they lead to, which is a placeholder. The setup
 * seeds four people, three of them in today's Juniors occurrence. Ada and Bob share 9 March,
 * Bartholomew-Alexander has 4 July, and Di has November but is not in the session. The helpers
 * open the month page with location 1 and an optional originalPage, tap a grid cell and wait for
 * the next page to load. Besides what each page shows, the tests check the router's stack and
 * location after taps, double taps, back buttons, the back gesture and a tap on a closed page.
 */
#include "kiosk_fixture.h"

#include "ui/components/varn_footer_widget.h"
#include "ui/pages/kiosk/day_page_widget.h"
#include "ui/pages/kiosk/kiosk_grid.h"
#include "ui/pages/kiosk/month_page_widget.h"
#include "ui/pages/kiosk/select_profile_widget.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QLabel>
#include <QPointer>

namespace {
class PickerTest : public KioskTest
{
protected:
    void SetUp() override
    {
        KioskTest::SetUp();
        person(1, "Ada", "Lovelace", "2012-03-09", 16);
        person(2, "Bob", "Brown", "2010-03-09");
        person(3, "Bartholomew-Alexander", "Fitzwilliams", "2011-07-04");
        person(4, "Di", "NotLinked", "2010-11-20");
        // Person 2 gets an empty photo address and person 3 the text null; the tile tests expect
        // the placeholder for the first and the error image for the second.
        exec("UPDATE Person SET ImageUrl = '' WHERE PersonId = 2");
        exec("UPDATE Person SET ImageUrl = 'null' WHERE PersonId = 3");
        occurrence(100, kToday, "10:00 - 11:00", "Juniors", 1, 1);
        for (qint64 id : {1, 2, 3})
            sessionPerson(100, id);
    }

    // The kiosk pages in the order the touchscreen way opens them.
    MonthPageWidget *openMonthPage(const std::optional<QString> &originalPage, QSize size = QSize(1920, 1080))
    {
        openRouter(size);
        FFQueryParams params;
        if (originalPage)
            params.append({QStringLiteral("originalPage"), *originalPage});
        params.append({QStringLiteral("locationId"), QStringLiteral("1")});
        router()->go(QStringLiteral("MonthPage"), params);
        auto *page = current<MonthPageWidget>();
        EXPECT_TRUE(page && waitFor([&] { return page->loaded(); }));
        return page;
    }

    // Clicks the cell at index, counted from 0, and returns the current page if it is a P, after
    // waiting for it to load; otherwise it returns null. A missing cell returns at once. A
    // disabled cell fails the expectation but is clicked all the same.
    template<typename P>
    P *tapCell(KioskGridPage *page, int index)
    {
        FFButtonWidget *cell = page->cellButton(index);
        EXPECT_TRUE(cell && cell->isEnabled());
        if (!cell)
            return nullptr;
        QTest::mouseClick(cell, Qt::LeftButton);
        auto *next = current<P>();
        if (next) {
            EXPECT_TRUE(waitFor([&] { return next->loaded(); }));
        }
        return next;
    }

    // Labels of the enabled cells, in the page's own cell order.
    static QStringList enabledLabels(const KioskGridPage *page)
    {
        QStringList out;
        for (const GridCellData &c : page->cellData())
            if (c.enabled)
                out << c.label;
        return out;
    }
};
}

// ---- month page ----

TEST_F(PickerTest, MonthPageOffersTheTwelveMonthsAndEnablesBirthMonthsOnly)
{
    // An empty originalPage, the way the chooser sends it.
    MonthPageWidget *page = openMonthPage(QString());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->cellData().size(), 12);
    EXPECT_EQ(page->cellData()[0].label, QStringLiteral("January"));
    EXPECT_EQ(page->cellData()[11].label, QStringLiteral("December"));
    // Only March and July hold the birthdays of people in today's session.
    EXPECT_EQ(enabledLabels(page), (QStringList{"March", "July"}));
    EXPECT_FALSE(page->cellButton(10)->isEnabled()); // November: nobody who can check in now
    EXPECT_EQ(page->cellButton(10)->options().disabledColor, QColor(0xFFBDB3B3));
    EXPECT_EQ(page->cellButton(2)->options().color, TesselTheme::of(page).accent1());
    // At 1920 by 1080 the months take six columns, the highest the page allows, with 24-point
    // labels.
    EXPECT_EQ(page->grid()->columns(), 6);
    EXPECT_EQ(page->cellButton(2)->options().textStyle.fontSize, 24);
    auto *title = page->findChild<QLabel *>(QStringLiteral("MonthPageTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Select the month you were born"));
    EXPECT_NE(page->findChild<VarnFooterWidget *>(), nullptr);
    // The month page has no KioskBack button; it also refuses the back gesture, as a later test
    // shows.
    EXPECT_EQ(page->findChild<TesselIconButton *>(QStringLiteral("KioskBack")), nullptr);
}

TEST_F(PickerTest, ANarrowWindowDrawsSmallerLabels)
{
    // At a width of 599 the labels drop to 16. The column count is whatever windowGridColumnCount
    // gives for this window within 3 to 6.
    MonthPageWidget *page = openMonthPage(QString(), QSize(599, 900));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->cellButton(0)->options().textStyle.fontSize, 16);
    EXPECT_EQ(page->grid()->columns(), windowGridColumnCount(12, window(), 3, 6));
}

TEST_F(PickerTest, ADisabledMonthDoesNothing)
{
    MonthPageWidget *page = openMonthPage(QString());
    // January has no enabled birthday, so the tap pushes nothing and leaves the remembered month
    // at the 1 that the fixture's setup stored.
    QTest::mouseClick(page->cellButton(0), Qt::LeftButton);
    EXPECT_EQ(router()->stackRouteNames(), QStringList{"MonthPage"});
    EXPECT_EQ(FFAppState::instance().month(), 1);
}

TEST_F(PickerTest, TappingAMonthRemembersItAndPushesTheDayPage)
{
    // The originalPage BarcodeScan travels on into the day page's location.
    MonthPageWidget *page = openMonthPage(QStringLiteral("BarcodeScan"));
    // Cell 2 is March.
    auto *day = tapCell<DayPageWidget>(page, 2);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(FFAppState::instance().month(), 3);
    EXPECT_EQ(router()->stackRouteNames(), (QStringList{"MonthPage", "DayPage"}));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/dayPage?originalPage=BarcodeScan&locationId=1"));
}

TEST_F(PickerTest, ADoubleTapOnAMonthPushesOneDayPage)
{
    MonthPageWidget *page = openMonthPage(QString());
    // The double click and the extra click still push only one day page.
    QTest::mouseDClick(page->cellButton(2), Qt::LeftButton);
    QTest::mouseClick(page->cellButton(2), Qt::LeftButton);
    EXPECT_EQ(router()->stackRouteNames(), (QStringList{"MonthPage", "DayPage"}));
}

TEST_F(PickerTest, MonthsAreReadAgainWhenTheAppStateNotifies)
{
    MonthPageWidget *page = openMonthPage(QString());
    ASSERT_FALSE(page->cellButton(10)->isEnabled());
    // Di joins the session and the app state's update() notifies; the page reads the months again
    // asynchronously, so the test waits for November to enable.
    sessionPerson(100, 4);
    FFAppState::instance().update();
    ASSERT_TRUE(waitFor([&] { return page->cellButton(10) && page->cellButton(10)->isEnabled(); }));
    EXPECT_EQ(enabledLabels(page), (QStringList{"March", "July", "November"}));
}

// ---- day page ----

struct DayCountCase
{
    // A month to remember, how many days the day page should list for it, and the columns those
    // days take at 1920 by 1080.
    int month;
    int days;
    int columns;
};

void PrintTo(const DayCountCase &c, std::ostream *os)
{
    *os << "month " << c.month;
}

class DayCount : public PickerTest, public ::testing::WithParamInterface<DayCountCase>
{
};

TEST_P(DayCount, DaysOfTheRememberedMonthFillTheWindow)
{
    // The month goes into the app state before the page opens; the day page is given only
    // locationId, so the month comes from the state.
    FFAppState::instance().setMonth(GetParam().month);
    openRouter();
    router()->go(QStringLiteral("DayPage"), {{QStringLiteral("locationId"), QStringLiteral("1")}});
    auto *page = current<DayPageWidget>();
    ASSERT_TRUE(page && waitFor([&] { return page->loaded(); }));
    EXPECT_EQ(page->cellData().size(), GetParam().days);
    // Thirty-one days take 10 columns and 29 or 30 take 9, the same counts the grid helper cases
    // give for full HD.
    EXPECT_EQ(page->grid()->columns(), GetParam().columns);
    EXPECT_EQ(page->cellData().first().label, QStringLiteral("1"));
    EXPECT_EQ(page->cellData().last().label, QString::number(GetParam().days));
}

INSTANTIATE_TEST_SUITE_P(Months, DayCount,
                         ::testing::Values(DayCountCase{3, 31, 10}, DayCountCase{2, 29, 9}, DayCountCase{4, 30, 9},
                                           DayCountCase{11, 30, 9}),
                         [](const auto &info) { return "Month" + std::to_string(info.param.month); });

TEST_F(PickerTest, DayPageEnablesBirthDaysAndPushesTheProfileList)
{
    MonthPageWidget *month = openMonthPage(QString());
    auto *day = tapCell<DayPageWidget>(month, 2);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(enabledLabels(day), QStringList{"9"});
    auto *title = day->findChild<QLabel *>(QStringLiteral("DayPageTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Select the date you\nwere born"));
    // Unlike the month page, the day page has no footer.
    EXPECT_EQ(day->findChild<VarnFooterWidget *>(), nullptr);

    // Cell 8 is the 9th, because cells count from 0 and days from 1.
    auto *profiles = tapCell<SelectProfileWidget>(day, 8);
    ASSERT_NE(profiles, nullptr);
    EXPECT_EQ(FFAppState::instance().day(), 9);
    EXPECT_EQ(router()->stackRouteNames(), (QStringList{"MonthPage", "DayPage", "SelectProfile"}));
    // An empty originalPage still travels, as originalPage= with no value, into the profile list's
    // location.
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/selectProfile?originalPage=&locationId=1"));
}

// ---- profile list ----

TEST_F(PickerTest, ProfileTilesShowNamesAndPhotos)
{
    // Month and day are set directly, so the profile list opens on its own without the pickers
    // before it.
    FFAppState::instance().setMonth(3);
    FFAppState::instance().setDay(9);
    openRouter();
    router()->go(QStringLiteral("SelectProfile"), {{QStringLiteral("locationId"), QStringLiteral("1")}});
    auto *page = current<SelectProfileWidget>();
    ASSERT_TRUE(page && waitFor([&] { return page->loaded(); }));
    // Only Ada and Bob were born on 9 March, and the tiles put Ada first.
    ASSERT_EQ(page->tiles().size(), 2);
    EXPECT_EQ(page->tiles()[0]->shownName(), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(page->tiles()[1]->shownName(), QStringLiteral("Bob Brown"));
    // No address and an empty address both show the placeholder.
    EXPECT_TRUE(page->tiles()[0]->showingPlaceholder());
    EXPECT_TRUE(page->tiles()[1]->showingPlaceholder());
    auto *title = page->findChild<QLabel *>(QStringLiteral("SelectProfileTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Select your profile"));
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("CompanyLogo")), nullptr);
    EXPECT_EQ(page->findChild<VarnFooterWidget *>(), nullptr);
}

TEST_F(PickerTest, ALongNameIsCutAndABadAddressShowsTheErrorImage)
{
    FFAppState::instance().setMonth(7);
    FFAppState::instance().setDay(4);
    openRouter();
    router()->go(QStringLiteral("SelectProfile"), {{QStringLiteral("locationId"), QStringLiteral("1")}});
    auto *page = current<SelectProfileWidget>();
    ASSERT_TRUE(page && waitFor([&] { return page->loaded(); }));
    ASSERT_EQ(page->tiles().size(), 1);
    ProfileTile *tile = page->tiles()[0];
    // The name is cut to 25 characters and followed by the ellipsis U+2026: "Bartholomew-Alexander
    // Fitzwilliams" has 34, and the cut falls after "Fit".
    EXPECT_EQ(tile->shownName(), QStringLiteral("Bartholomew-Alexander Fit") + QChar(0x2026));
    // The error image is only decided once the photo has settled, which happens asynchronously, so
    // the test waits for that first.
    ASSERT_TRUE(waitFor([&] { return tile->photoSettled(); }));
    EXPECT_TRUE(tile->showingErrorImage());
    EXPECT_FALSE(tile->showingPlaceholder());
}

TEST(ProfileTileNames, DefaultAndCut)
{
    // A missing name and an empty one both give the text default; 25 characters pass unchanged,
    // while 30 are cut to 25 plus an ellipsis.
    EXPECT_EQ(profileTileName(std::nullopt), QStringLiteral("default"));
    EXPECT_EQ(profileTileName(QString()), QStringLiteral("default"));
    EXPECT_EQ(profileTileName(QString(25, QLatin1Char('a'))), QString(25, QLatin1Char('a')));
    EXPECT_EQ(profileTileName(QString(30, QLatin1Char('a'))), QString(25, QLatin1Char('a')) + QChar(0x2026));
}

// One tile to tap, and what the Profile route's parameters should then hold.
struct ProfileCase
{
    const char *label;
    int tile;
    QVariantMap expected;   // parameters that must hold these values
    QStringList absent;     // parameters that must be left out
};

void PrintTo(const ProfileCase &c, std::ostream *os)
{
    *os << c.label;
}

class ProfilePick : public PickerTest, public ::testing::WithParamInterface<ProfileCase>
{
};

TEST_P(ProfilePick, PushesTheProfileCheckInForThatPerson)
{
    const ProfileCase &c = GetParam();
    // The originalPage ScanModeV2 comes back on the Profile route as previousPage.
    MonthPageWidget *month = openMonthPage(QStringLiteral("ScanModeV2"));
    auto *day = tapCell<DayPageWidget>(month, 2);
    ASSERT_NE(day, nullptr);
    auto *profiles = tapCell<SelectProfileWidget>(day, 8);
    ASSERT_NE(profiles, nullptr);
    ASSERT_EQ(profiles->tiles().size(), 2);
    QTest::mouseClick(profiles->tiles()[c.tile], Qt::LeftButton);
    EXPECT_EQ(router()->stackRouteNames(), (QStringList{"MonthPage", "DayPage", "SelectProfile", "Profile"}));
    const QVariantMap params = currentParams();
    // Each expected value is compared as text, so every value in the cases is written as a string,
    // true included.
    for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
        EXPECT_EQ(params.value(it.key()).toString(), it->toString()) << it.key().toStdString();
    for (const QString &name : c.absent)
        EXPECT_TRUE(params.value(name).isNull()) << name.toStdString();
    const QString loc = router()->currentLocation();
    for (const QString &name : c.absent)
        EXPECT_FALSE(loc.contains(name + QLatin1Char('='))) << loc.toStdString();
}

// Ada's tile leaves studentImage out altogether, while Bob's empty photo address is still passed,
// as an empty studentImage.
INSTANTIATE_TEST_SUITE_P(
    People, ProfilePick,
    ::testing::Values(
        ProfileCase{"ProspectWithoutPhoto",
                    0,
                    {{"studentId", "1"},
                     {"studentFullName", "Ada Lovelace"},
                     {"previousPage", "ScanModeV2"},
                     {"locationId", "1"},
                     {"isProspect", "true"}},
                    {"studentImage"}},
        ProfileCase{"StudentWithEmptyPhotoAddress",
                    1,
                    {{"studentId", "2"},
                     {"studentImage", ""},
                     {"studentFullName", "Bob Brown"},
                     {"previousPage", "ScanModeV2"},
                     {"isProspect", "false"}},
                    {}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(PickerTest, ADoubleTapOnAProfilePushesOneCheckIn)
{
    FFAppState::instance().setMonth(3);
    FFAppState::instance().setDay(9);
    openRouter();
    router()->go(QStringLiteral("SelectProfile"), {{QStringLiteral("locationId"), QStringLiteral("1")}});
    auto *page = current<SelectProfileWidget>();
    ASSERT_TRUE(page && waitFor([&] { return page->loaded(); }));
    // Tile 1 is Bob; the double click and the extra click together push a single Profile.
    QTest::mouseDClick(page->tiles()[1], Qt::LeftButton);
    QTest::mouseClick(page->tiles()[1], Qt::LeftButton);
    EXPECT_EQ(router()->stackRouteNames(), (QStringList{"SelectProfile", "Profile"}));
}

// ---- the way back ----

struct WayBackCase
{
    // Where the month page was opened from, whether the day page's back button is used on the way,
    // and the previousPage the Profile route should read, with nullopt meaning none.
    const char *label;
    std::optional<QString> originalPage;
    bool viaDayBackButton;
    std::optional<QString> previousPage;
};

void PrintTo(const WayBackCase &c, std::ostream *os)
{
    *os << c.label;
}

class WayBack : public PickerTest, public ::testing::WithParamInterface<WayBackCase>
{
};

TEST_P(WayBack, TheProfileLearnsWhereTheKioskReturns)
{
    const WayBackCase &c = GetParam();
    MonthPageWidget *month = openMonthPage(c.originalPage);
    auto *day = tapCell<DayPageWidget>(month, 2);
    ASSERT_NE(day, nullptr);
    // The back button drops originalPage, so after going back through it the pages no longer know
    // where the kiosk came from.
    if (c.viaDayBackButton) {
        QTest::mouseClick(day->backButton(), Qt::LeftButton);
        // The back button goes with the location only.
        EXPECT_EQ(router()->stackRouteNames(), QStringList{"MonthPage"});
        EXPECT_EQ(router()->currentLocation(), QStringLiteral("/monthPage?locationId=1"));
        // The current month page is fetched again, not taken from the old pointer, and waited on
        // before the next tap.
        month = current<MonthPageWidget>();
        ASSERT_TRUE(month && waitFor([&] { return month->loaded(); }));
        day = tapCell<DayPageWidget>(month, 2);
        ASSERT_NE(day, nullptr);
    }
    auto *profiles = tapCell<SelectProfileWidget>(day, 8);
    ASSERT_NE(profiles, nullptr);
    QTest::mouseClick(profiles->tiles()[0], Qt::LeftButton);
    ASSERT_EQ(router()->currentRouteName(), QStringLiteral("Profile"));
    const QVariant previous = currentParams().value(QStringLiteral("previousPage"));
    // An empty originalPage, from the chooser, arrives as a previousPage that is present but
    // empty; only the back-button path leaves it out.
    if (c.previousPage) {
        ASSERT_FALSE(previous.isNull());
        EXPECT_EQ(previous.toString(), *c.previousPage);
    } else {
        EXPECT_TRUE(previous.isNull());
    }
    // locationId=1 survives every path, the back button included.
    EXPECT_EQ(currentParams().value(QStringLiteral("locationId")).toLongLong(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Origins, WayBack,
    ::testing::Values(WayBackCase{"FromBarcodeScan", QStringLiteral("BarcodeScan"), false, QStringLiteral("BarcodeScan")},
                      WayBackCase{"FromScanModeV2", QStringLiteral("ScanModeV2"), false, QStringLiteral("ScanModeV2")},
                      WayBackCase{"FromTheChooser", QString(), false, QString()},
                      WayBackCase{"AfterTheDayBackButton", QStringLiteral("BarcodeScan"), true, std::nullopt}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(PickerTest, TheProfileListBackButtonGoesToTheDayPage)
{
    MonthPageWidget *month = openMonthPage(QStringLiteral("BarcodeScan"));
    auto *day = tapCell<DayPageWidget>(month, 2);
    ASSERT_NE(day, nullptr);
    auto *profiles = tapCell<SelectProfileWidget>(day, 8);
    ASSERT_NE(profiles, nullptr);
    // The profile list's back button leaves DayPage alone on the stack, with only the location in
    // its address.
    QTest::mouseClick(profiles->backButton(), Qt::LeftButton);
    EXPECT_EQ(router()->stackRouteNames(), QStringList{"DayPage"});
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/dayPage?locationId=1"));
    // The day page shows the remembered month again.
    auto *again = current<DayPageWidget>();
    ASSERT_TRUE(again && waitFor([&] { return again->loaded(); }));
    // The remembered month is still March after going back, so the 9th is again the only enabled
    // day.
    EXPECT_EQ(enabledLabels(again), QStringList{"9"});
}

TEST_F(PickerTest, TheBackGestureReturnsWithTheParametersIntact)
{
    MonthPageWidget *month = openMonthPage(QStringLiteral("BarcodeScan"));
    auto *day = tapCell<DayPageWidget>(month, 2);
    ASSERT_NE(day, nullptr);
    // The gesture returns to the month page with both of its original parameters, unlike the day
    // page's back button.
    EXPECT_TRUE(router()->handleBack());
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/monthPage?originalPage=BarcodeScan&locationId=1"));
    // The month page itself refuses the gesture.
    EXPECT_FALSE(router()->handleBack());
}

TEST_F(PickerTest, AClosedPageNavigatesNoMore)
{
    MonthPageWidget *month = openMonthPage(QString());
    auto *day = tapCell<DayPageWidget>(month, 2);
    ASSERT_NE(day, nullptr);
    // The QPointer shows the day page still exists after the pop, until its deferred delete runs.
    QPointer<DayPageWidget> closed(day);
    FFButtonWidget *cell = day->cellButton(8);
    router()->pop();
    ASSERT_TRUE(closed);
    // A click signal on the closed page's cell pushes no profile list and leaves the remembered
    // day at the setup's 1.
    emit cell->clicked();
    EXPECT_EQ(router()->stackRouteNames(), QStringList{"MonthPage"});
    EXPECT_EQ(FFAppState::instance().day(), 1);
}
