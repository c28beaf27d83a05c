/*
 * Drives the self check-in mode chooser through the router. It covers the page's title, location
 * drop-down and footer, the route each of its three mode buttons opens, and the cases where a
 * press must open nothing. Every test but one opens the chooser the way the home screen does, by
 * pushing it on Home, and most then wait until the locations have been read. The setup adds two
 * named locations and two of today's occurrences. A hasLessons=false query parameter turns the
 * page into a notice with no buttons. Routes outside the kiosk's own pages are placeholders, so
 * the tests check the stack and the location a press leaves behind.
 */
#include "kiosk_fixture.h"

#include "support/database_gate.h"

#include "ui/components/kiosk_location_field.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/kiosk/self_check_in_modes_widget.h"
#include "ui/tessel/ff_button_widget.h"

#include <QLabel>

namespace {
using Mode = SelfCheckInModesWidget::Mode;

class ModeChooserTest : public KioskTest
{
protected:
    void SetUp() override
    {
        KioskTest::SetUp();
        exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (1, 1, 'Main Hall'), "
             "(2, 1, 'Annex')");
        occurrence(100, kToday, "10:00 - 11:00", "Juniors", 1, 1);
        occurrence(101, kToday, "10:00 - 11:00", "Seniors", 1, 2);
    }

    // Home, then the chooser pushed on it, as the home screen opens it.
    SelfCheckInModesWidget *openChooser(const FFQueryParams &params = {})
    {
        openRouter();
        router()->go(QStringLiteral("Home"));
        router()->push(QStringLiteral("SelfCheckInModes"), params);
        return current<SelfCheckInModesWidget>();
    }

    // Counts as shown once the page has a location field and that field holds locations; a page
    // without lessons has no field, so this stays false for it.
    static bool locationsShown(SelfCheckInModesWidget *page)
    {
        return page->locationField() && page->locationField()->hasLocations();
    }
};

// One mode button: its mode, its exact text with the spaces it carries, and the stack and location
// expected after a press.
struct ModeCase
{
    const char *label;
    Mode mode;
    const char *text;
    QStringList stack;
    const char *location;
};

void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << c.label;
}

class ModeChoice : public ModeChooserTest, public ::testing::WithParamInterface<ModeCase>
{
};
}

TEST_P(ModeChoice, OpensItsPageForTheChosenLocation)
{
    const ModeCase &c = GetParam();
    SelfCheckInModesWidget *page = openChooser();
    ASSERT_NE(page, nullptr);
    // A press is only taken after the locations have arrived, so every case waits first.
    ASSERT_TRUE(waitFor([&] { return locationsShown(page); }));
    FFButtonWidget *button = page->modeButton(c.mode);
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->text(), QString::fromUtf8(c.text));

    QTest::mouseClick(button, Qt::LeftButton);
    // Each location carries locationId=0, the all-locations entry that the drop-down holds while
    // untouched.
    EXPECT_EQ(router()->stackRouteNames(), c.stack);
    EXPECT_EQ(router()->currentLocation(), QString::fromLatin1(c.location));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeChoice,
    ::testing::Values(
        // Scan Mode and Touchscreen Mode leave the chooser under the page they open;
        // External Scanner replaces the whole stack.
        ModeCase{"ScanMode", Mode::scan, "Scan Mode ", {"Home", "SelfCheckInModes", "ScanModeV2"},
                 "/scanModeV2?locationId=0"},
        ModeCase{"ExternalScanner", Mode::externalScanner, "External Scanner", {"BarcodeScan"},
                 "/barcodeScan?locationId=0"},
        ModeCase{"Touchscreen", Mode::touchscreen, " Touchscreen Mode", {"Home", "SelfCheckInModes", "MonthPage"},
                 "/monthPage?originalPage=&locationId=0"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(ModeChooserTest, ShowsTitleLocationsAndFooter)
{
    SelfCheckInModesWidget *page = openChooser();
    ASSERT_TRUE(waitFor([&] { return locationsShown(page); }));
    auto *title = page->findChild<QLabel *>(QStringLiteral("SelfCheckInModesTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Self Check-in Mode"));
    TesselDropDown<qint64> *drop = page->locationField()->dropDown();
    // The all-locations entry comes first, then the names in alphabetical order: Annex before Main
    // Hall, though Main Hall has the lower id.
    EXPECT_EQ(drop->menuLabels(), (QStringList{" All Locations", "Annex", "Main Hall"}));
    // Untouched, the drop-down holds the all-locations entry.
    EXPECT_EQ(drop->displayedText(), QStringLiteral(" All Locations"));
    EXPECT_EQ(page->model()->selectedLocationId, std::optional<qint64>(0));
    auto *label = drop->findChild<QLabel *>(QStringLiteral("dropDownLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Location"));
    EXPECT_NE(page->findChild<VarnFooterWidget *>(), nullptr);
    EXPECT_EQ(page->findChild<NoDataWidget *>(), nullptr);
}

TEST_F(ModeChooserTest, TheChosenLocationTravelsWithTheTouchscreenMode)
{
    SelfCheckInModesWidget *page = openChooser();
    ASSERT_TRUE(waitFor([&] { return locationsShown(page); }));
    // Index 2 in the menu above is Main Hall, whose location id is 1.
    page->locationField()->dropDown()->chooseIndex(2); // Main Hall
    EXPECT_EQ(page->model()->selectedLocationId, std::optional<qint64>(1));
    // The rebuild after the choice reads the locations again and keeps the choice.
    settleDatabase();
    ASSERT_TRUE(locationsShown(page));
    EXPECT_EQ(page->locationField()->dropDown()->displayedText(), QStringLiteral("Main Hall"));

    QTest::mouseClick(page->modeButton(Mode::touchscreen), Qt::LeftButton);
    EXPECT_EQ(router()->currentRouteName(), QStringLiteral("MonthPage"));
    const QVariantMap params = currentParams();
    EXPECT_EQ(params.value(QStringLiteral("locationId")).toLongLong(), 1);
    // originalPage is present but empty, not missing; the location reads originalPage= with no
    // value.
    ASSERT_FALSE(params.value(QStringLiteral("originalPage")).isNull());
    EXPECT_EQ(params.value(QStringLiteral("originalPage")).toString(), QString());
}

TEST_F(ModeChooserTest, ButtonsDoNothingBeforeTheLocationsArrive)
{
    // The worker is held, so the locations cannot arrive before the press.
    auto gate = std::make_unique<DatabaseGate>();
    SelfCheckInModesWidget *page = openChooser();
    // With the gate held, the locations have not been read yet.
    ASSERT_FALSE(locationsShown(page));
    QTest::mouseClick(page->modeButton(Mode::externalScanner), Qt::LeftButton);
    // The early press changes nothing, and releasing the gate afterwards does not replay it.
    EXPECT_EQ(router()->currentRouteName(), QStringLiteral("SelfCheckInModes"));
    gate.reset();
    ASSERT_TRUE(waitFor([&] { return locationsShown(page); }));
    EXPECT_EQ(router()->currentRouteName(), QStringLiteral("SelfCheckInModes"));
}

TEST_F(ModeChooserTest, ADoubleTapOpensOnePage)
{
    SelfCheckInModesWidget *page = openChooser();
    ASSERT_TRUE(waitFor([&] { return locationsShown(page); }));
    // The double click and the click after it press the same button more than once, yet the stack
    // gains only one page.
    QTest::mouseDClick(page->modeButton(Mode::scan), Qt::LeftButton);
    QTest::mouseClick(page->modeButton(Mode::scan), Qt::LeftButton);
    EXPECT_EQ(router()->stackRouteNames(), (QStringList{"Home", "SelfCheckInModes", "ScanModeV2"}));
}

TEST_F(ModeChooserTest, WithoutLessonsOnlyTheNoticeAndTheFooter)
{
    // hasLessons=false arrives as a query parameter of the push.
    SelfCheckInModesWidget *page = openChooser({{QStringLiteral("hasLessons"), QStringLiteral("false")}});
    ASSERT_NE(page, nullptr);
    auto *notice = page->findChild<NoDataWidget *>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("There are no lessons or events today."));
    EXPECT_EQ(page->locationField(), nullptr);
    for (Mode m : {Mode::scan, Mode::externalScanner, Mode::touchscreen})
        EXPECT_EQ(page->modeButton(m), nullptr);
    EXPECT_NE(page->findChild<VarnFooterWidget *>(), nullptr);
    // The top bar's back button still closes the page.
    auto *back = page->findChild<QAbstractButton *>(QStringLiteral("IconBarBack"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    // Back pops the chooser and leaves Home alone on the stack.
    EXPECT_EQ(router()->stackRouteNames(), QStringList{"Home"});
}

TEST_F(ModeChooserTest, OpenedWithoutParametersShowsTheChoices)
{
    openRouter();
    // Reached by location with no query at all, and so without hasLessons, the page still gets its
    // mode buttons once the locations arrive.
    router()->goLocation(QStringLiteral("/selfCheckInModes"));
    SelfCheckInModesWidget *page = current<SelfCheckInModesWidget>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] { return locationsShown(page); }));
    EXPECT_NE(page->modeButton(Mode::touchscreen), nullptr);
}

TEST_F(ModeChooserTest, AClosedChooserOpensNothing)
{
    SelfCheckInModesWidget *page = openChooser();
    QPointer<SelfCheckInModesWidget> guard(page);
    ASSERT_TRUE(waitFor([&] { return locationsShown(page); }));
    FFButtonWidget *scan = page->modeButton(Mode::scan);
    // The chooser is popped while the test keeps a pointer to its scan button.
    router()->pop();
    // Until its deferred delete the closed page still exists: a tap on it opens nothing.
    ASSERT_TRUE(guard);
    // Emitting the signal directly reaches the closed page's handler; the stack must stay at Home.
    emit scan->clicked();
    EXPECT_EQ(router()->stackRouteNames(), QStringList{"Home"});
}
