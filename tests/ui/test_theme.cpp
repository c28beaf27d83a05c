/*
 * Checks the theme's fixed values and the rules that pick them: light and dark palette colours,
 * twelve text styles, the size class by width and by window, the clamped text scale, style
 * overrides, embedded fonts and the theme mode read from a stored preference. The size class, the
 * text scale, the system dark override and the applied mode are process-wide, so a value one test
 * sets stays for the next unless it is reset; the size-class tests set mobile again at the end and
 * the mode fixture restores its values in TearDown. Theme mode follows a fixed order: initialize
 * reads the file, themeMode reports the preference, and only setAppliedThemeMode makes of() use
 * it.
 */
#include "ui/tessel/tessel_theme.h"

#include "support/router_window.h"
#include "support/run_sync.h"
#include "ui/tessel/nav/ff_router.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

// The process-wide size class starts as mobile (the test main gives each test
// the process's first one, whatever views measured before).
TEST(ThemeSizeClass, StartsMobileBeforeAnyViewAsks)
{
    EXPECT_EQ(TesselTheme::deviceSize(), DeviceSize::mobile);
    // The typography object that light() hands out follows the recorded size class, so at mobile
    // it must be the mobile kind.
    EXPECT_NE(dynamic_cast<MobileTypography *>(TesselTheme::light().typography().get()), nullptr);
}

// One colour getter with the ARGB values it must give in each theme; rgba() is compared, so the
// alpha byte must match as well.
struct PaletteCase
{
    const char *name;
    // A pointer to a member function lets one test body call every colour getter on both themes.
    QColor (TesselTheme::*get)() const;
    QRgb light;
    QRgb dark;
};

class PaletteTest : public ::testing::TestWithParam<PaletteCase>
{
};

TEST_P(PaletteTest, LightAndDarkValues)
{
    const PaletteCase &c = GetParam();
    // The name is streamed so that a failure says which colour differs.
    EXPECT_EQ((TesselTheme::light().*c.get)().rgba(), c.light) << c.name;
    EXPECT_EQ((TesselTheme::dark().*c.get)().rgba(), c.dark) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    AllColours, PaletteTest,
    ::testing::Values(PaletteCase{"primary", &TesselTheme::primary, 0xFFEC7700, 0xFFD67428},
                      PaletteCase{"secondary", &TesselTheme::secondary, 0xFF1D2C51, 0xFF131F37},
                      PaletteCase{"tertiary", &TesselTheme::tertiary, 0xFFFFFBFC, 0xFFE8E5E6},
                      PaletteCase{"alternate", &TesselTheme::alternate, 0xFFEF1D20, 0xFFFF5963},
                      PaletteCase{"primaryText", &TesselTheme::primaryText, 0xFF1D2C51, 0xFFF1F4F8},
                      PaletteCase{"secondaryText", &TesselTheme::secondaryText, 0xFFFFFFFF, 0xFFFFFFFF},
                      PaletteCase{"primaryBackground", &TesselTheme::primaryBackground, 0xFFFFFBFC, 0xFF131F37},
                      PaletteCase{"secondaryBackground", &TesselTheme::secondaryBackground, 0xFFFFFFFF, 0xFF2E364E},
                      PaletteCase{"accent1", &TesselTheme::accent1, 0xFF46B1C9, 0xFF3891A5},
                      PaletteCase{"accent2", &TesselTheme::accent2, 0xFF514B4B, 0xFF454040},
                      PaletteCase{"accent3", &TesselTheme::accent3, 0xFFB0413E, 0xFFCF5C59},
                      PaletteCase{"accent4", &TesselTheme::accent4, 0xFFEEEEEE, 0xFFEEEEEE},
                      PaletteCase{"success", &TesselTheme::success, 0xFF04A24C, 0xFF04A24C},
                      PaletteCase{"warning", &TesselTheme::warning, 0xFFFCDC0C, 0xFFFCDC0C},
                      PaletteCase{"error", &TesselTheme::error, 0xFFE21C3D, 0xFFE21C3D},
                      PaletteCase{"info", &TesselTheme::info, 0xFF1C4494, 0xFF1C4494},
                      PaletteCase{"lineColor", &TesselTheme::lineColor, 0xFFE0E3E7, 0xFF22282F},
                      PaletteCase{"customColor2", &TesselTheme::customColor2, 0xFF8654D4, 0xFF8C4FE5},
                      PaletteCase{"customColor6", &TesselTheme::customColor6, 0xFFE3B23C, 0xFFDAA929},
                      PaletteCase{"customColor5", &TesselTheme::customColor5, 0xFFDE5B5B, 0xFFC73838},
                      PaletteCase{"customColor8", &TesselTheme::customColor8, 0xFF498BE8, 0xFF3D87EE},
                      PaletteCase{"customColor9", &TesselTheme::customColor9, 0xFF506598, 0xFFA5B3D2},
                      PaletteCase{"prospect", &TesselTheme::prospect, 0xFF1A1A1A, 0xFFC4C2C2}),
    [](const auto &info) { return std::string(info.param.name); });

// One text style with the size and weight it must have; both are the same in light and dark.
struct StyleCase
{
    const char *name;
    TextStyle (TesselTheme::*get)() const;
    double size;
    int weight;
};

class TextStyleTest : public ::testing::TestWithParam<StyleCase>
{
};

TEST_P(TextStyleTest, UbuntuInPrimaryText)
{
    const StyleCase &c = GetParam();
    // Each style is checked in both themes, and its colour must be that theme's primaryText, so
    // the two themes differ only in colour.
    for (const TesselTheme *t : {&TesselTheme::light(), &TesselTheme::dark()}) {
        const TextStyle s = (t->*c.get)();
        EXPECT_EQ(s.fontFamily, QStringLiteral("Ubuntu"));
        EXPECT_EQ(s.fontSize, c.size);
        EXPECT_EQ(s.fontWeight, c.weight);
        EXPECT_EQ(s.color, t->primaryText());
        // Styles come without letter spacing; the override tests below expect 0.0 to be filled in
        // once a style is overridden.
        EXPECT_FALSE(s.letterSpacing.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    TwelveStyles, TextStyleTest,
    ::testing::Values(StyleCase{"displaySmall", &TesselTheme::displaySmall, 36, 400},
                      StyleCase{"headlineLarge", &TesselTheme::headlineLarge, 32, 400},
                      StyleCase{"headlineMedium", &TesselTheme::headlineMedium, 28, 400},
                      StyleCase{"headlineSmall", &TesselTheme::headlineSmall, 24, 400},
                      StyleCase{"titleLarge", &TesselTheme::titleLarge, 22, 500},
                      StyleCase{"titleMedium", &TesselTheme::titleMedium, 16, 500},
                      StyleCase{"titleSmall", &TesselTheme::titleSmall, 14, 500},
                      StyleCase{"labelMedium", &TesselTheme::labelMedium, 12, 500},
                      StyleCase{"labelSmall", &TesselTheme::labelSmall, 11, 500},
                      StyleCase{"bodyLarge", &TesselTheme::bodyLarge, 16, 400},
                      StyleCase{"bodyMedium", &TesselTheme::bodyMedium, 14, 400},
                      StyleCase{"bodySmall", &TesselTheme::bodySmall, 12, 400}),
    [](const auto &info) { return std::string(info.param.name); });

struct SizeCase
{
    double width;
    DeviceSize expected;
};

class SizeClassTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(SizeClassTest, ByWidth)
{
    EXPECT_EQ(getDeviceSize(GetParam().width), GetParam().expected) << GetParam().width;
}

// Widths below 479 are mobile, 479 up to below 991 are tablet, and 991 or more are desktop; e.g.
// 478.9 is mobile and 990.9 is tablet. A NaN width must give desktop.
INSTANTIATE_TEST_SUITE_P(Boundaries, SizeClassTest,
                         ::testing::Values(SizeCase{0, DeviceSize::mobile}, SizeCase{478.9, DeviceSize::mobile},
                                           SizeCase{479, DeviceSize::tablet}, SizeCase{990.9, DeviceSize::tablet},
                                           SizeCase{991, DeviceSize::desktop}, SizeCase{1920, DeviceSize::desktop},
                                           SizeCase{std::nan(""), DeviceSize::desktop}));

// of(widget) records the window's class process-wide: 600 wide gives tablet and switches
// typography, then 1200 gives desktop.
TEST(ThemeSizeClass, OfRecordsTheWindowsClassForTypography)
{
    QWidget w;
    w.resize(600, 400);
    TesselTheme::of(&w);
    EXPECT_EQ(TesselTheme::deviceSize(), DeviceSize::tablet);
    EXPECT_NE(dynamic_cast<TabletTypography *>(TesselTheme::light().typography().get()), nullptr);
    w.resize(1200, 400);
    TesselTheme::of(&w);
    EXPECT_EQ(TesselTheme::deviceSize(), DeviceSize::desktop);
    // Sets mobile again so that later tests start from the class they expect.
    TesselTheme::setDeviceSize(DeviceSize::mobile);
}

// A page or a sheet's content is made before it is placed, when its window is
// itself (640 pixels wide by default); the size class it records is that of
// the window it will open in, on every way a widget is made unplaced.
namespace {
// A page that, like every view, asks the theme while it is built.
class MeasuringPage : public QWidget
{
public:
    // The constructor asks the theme before the widget has a parent, which is the moment the test
    // is about.
    MeasuringPage()
    {
        TesselTheme::of(this);
        built = TesselTheme::deviceSize();
    }
    // Keeps the class seen while being built, for the test to read afterwards.
    DeviceSize built = DeviceSize::mobile;
};

// The three ways to build the page: by navigating to it, as a spare made ahead of navigation, or
// as content made on its own.
enum class Made { byNavigation, ahead, unplacedContent };

struct UnplacedCase
{
    const char *name;
    int windowWidth;
    Made made;
    DeviceSize expected;
};

class UnplacedSizeClassTest : public ::testing::TestWithParam<UnplacedCase>
{
};
}

TEST_P(UnplacedSizeClassTest, IsTheWindowsItOpensIn)
{
    const UnplacedCase &c = GetParam();
    // The first route is a plain start page; the second builds the measuring page and is the one
    // navigated to.
    QList<FFRoute> routes { FFRoute { QStringLiteral("First"), QStringLiteral("/"),
                                [](const FFParameters &) -> QWidget * { return new QWidget; } },
        FFRoute { QStringLiteral("Measured"), QStringLiteral("/measured"),
            [](const FFParameters &) -> QWidget * { return new MeasuringPage; } } };
    // With makeSpare set, prepareSpare can build the page ahead; bindSpare does nothing because
    // the page takes no parameters.
    routes[1].makeSpare = [] { return new MeasuringPage; };
    routes[1].bindSpare = [](QWidget *, const FFParameters &) { };
    std::unique_ptr<QWidget> window;
    FFRouter *router = nullptr;
    ASSERT_TRUE(showRouterWindow(window, router, routes, QSize(c.windowWidth, 500)));
    // If the shown window's width were not the one asked for, the expected class would no longer
    // follow from it.
    ASSERT_EQ(window->width(), c.windowWidth);
    // Something else measured last: the case's own measure must set the class.
    TesselTheme::setDeviceSize(c.expected == DeviceSize::tablet ? DeviceSize::desktop : DeviceSize::tablet);

    switch (c.made) {
    case Made::byNavigation:
        router->go(QStringLiteral("Measured"));
        // The cast holds because the "Measured" route builds only MeasuringPage.
        EXPECT_EQ(static_cast<MeasuringPage *>(router->currentPage())->built, c.expected);
        break;
    case Made::ahead:
        router->prepareSpare(QStringLiteral("Measured"));
        // Checked before the cast below, which would otherwise read through a null pointer.
        ASSERT_NE(router->spare(QStringLiteral("Measured")), nullptr);
        EXPECT_EQ(static_cast<MeasuringPage *>(router->spare(QStringLiteral("Measured")))->built, c.expected);
        break;
    case Made::unplacedContent: {
        // Made with no parent and never shown, so its own default width of 640 would give tablet;
        // with a 400-wide window the test expects mobile, which shows the router window was
        // measured instead.
        const MeasuringPage content;
        EXPECT_EQ(content.built, c.expected);
        EXPECT_EQ(getDeviceSize(&content), c.expected);
        break;
    }
    }
    // The deliberately wrong class set above must have been replaced by the case's own.
    EXPECT_EQ(TesselTheme::deviceSize(), c.expected);
    // A window of its own that is shown is measured by itself.
    QWidget own;
    // The width is picked in a class other than the router window's: 400 gives 1200 (desktop),
    // while 700 and 1200 give 300 (mobile), so a class taken from the router window would fail.
    own.resize(c.windowWidth < 479 ? 1200 : 300, 200);
    own.show();
    // Waits until the window is shown, so that it is measured as a window of its own.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    EXPECT_EQ(getDeviceSize(&own), getDeviceSize(double(own.width())));
}

INSTANTIATE_TEST_SUITE_P(Ways, UnplacedSizeClassTest,
    ::testing::Values(UnplacedCase { "NavigationMobile", 400, Made::byNavigation, DeviceSize::mobile },
        UnplacedCase { "NavigationTablet", 700, Made::byNavigation, DeviceSize::tablet },
        UnplacedCase { "NavigationDesktop", 1200, Made::byNavigation, DeviceSize::desktop },
        UnplacedCase { "AheadMobile", 400, Made::ahead, DeviceSize::mobile },
        UnplacedCase { "AheadDesktop", 1200, Made::ahead, DeviceSize::desktop },
        UnplacedCase { "ContentMobile", 400, Made::unplacedContent, DeviceSize::mobile },
        UnplacedCase { "ContentTablet", 700, Made::unplacedContent, DeviceSize::tablet },
        UnplacedCase { "ContentDesktop", 1200, Made::unplacedContent, DeviceSize::desktop }),
    [](const auto &info) { return std::string(info.param.name); });

struct ScaleCase
{
    double system;
    double applied;
};

class TextScaleTest : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(TextScaleTest, ClampedBetweenPoint8AndOne)
{
    EXPECT_DOUBLE_EQ(TesselTheme::clampTextScale(GetParam().system), GetParam().applied);
}

// The scale is kept within 0.8 to 1.0: 1.3 gives 1.0, 0.5 gives 0.8, and 0.9 stays as it is.
INSTANTIATE_TEST_SUITE_P(Clamp, TextScaleTest,
                         ::testing::Values(ScaleCase{1.3, 1.0}, ScaleCase{0.5, 0.8}, ScaleCase{0.9, 0.9},
                                           ScaleCase{0.8, 0.8}, ScaleCase{1.0, 1.0}));

TEST(TextScale, SizesFontsInPixels)
{
    TesselTheme::setSystemTextScale(0.5);
    // The scale of 0.5 is clamped to 0.8, and 11.2 pixels comes out as 11.
    EXPECT_EQ(TesselTheme::light().bodyMedium().font().pixelSize(), 11); // 14 x 0.8
    TesselTheme::setSystemTextScale(2.0);
    // The scale of 2.0 is clamped to 1.0, so the size is the unscaled 14.
    EXPECT_EQ(TesselTheme::light().bodyMedium().font().pixelSize(), 14);
}

TEST(TextStyleOverride, FamilyThroughFontServiceKeepsTheStyle)
{
    const TextStyle base = TesselTheme::light().titleMedium();
    // Asking for the same family through the font service must leave every field as it was except
    // letter spacing, which becomes 0.0.
    const TextStyle s = base.override({.fontFamily = base.fontFamily, .useFontService = !false});
    TextStyle expected = base;
    expected.letterSpacing = 0.0;
    EXPECT_EQ(s, expected);
}

TEST(TextStyleOverride, ColourKeepsFamilySizeAndWeight)
{
    const TextStyle base = TesselTheme::light().bodyLarge();
    // Only the colour changes; the family passed equals the base one, so family, size and weight
    // stay.
    const TextStyle s = base.override(
        {.fontFamily = QStringLiteral("Ubuntu"), .color = QColor(Qt::red), .useFontService = true});
    EXPECT_EQ(s.color, QColor(Qt::red));
    EXPECT_EQ(s.fontFamily, base.fontFamily);
    EXPECT_EQ(s.fontSize, base.fontSize);
    EXPECT_EQ(s.fontWeight, base.fontWeight);
    EXPECT_EQ(s.letterSpacing, 0.0);
}

TEST(TextStyleOverride, FontShapeTakesGivenValuesAndDropsDecoration)
{
    TextStyle base = TesselTheme::light().bodySmall();
    base.underline = true;
    // A style built by the font service for the given family at weight 500.
    const TextStyle font = TesselFonts::fontService(QStringLiteral("Ubuntu"), 500);
    // The explicit size is taken, but the weight stays the base style's rather than the given
    // font's 500, and the underline is dropped.
    const TextStyle s = base.override({.font = font, .fontSize = 20.0});
    EXPECT_EQ(s.fontSize, 20);
    EXPECT_EQ(s.fontWeight, base.fontWeight);
    EXPECT_EQ(s.color, base.color);
    EXPECT_FALSE(s.underline);
    EXPECT_EQ(s.letterSpacing, 0.0);
}

TEST(Fonts, EmbeddedFacesAreRegistered)
{
    // The family checks below only mean something once the embedded faces have been registered.
    ASSERT_TRUE(TesselFonts::ensureLoaded());
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(QStringLiteral("Ubuntu")));
    EXPECT_TRUE(families.contains(TesselFonts::fontAwesomeFamily()));
    EXPECT_EQ(QFontInfo(TesselTheme::light().bodyMedium().font()).family(), QStringLiteral("Ubuntu"));
    // Only the start of the name is checked, so the resolved family name may carry more after it.
    EXPECT_TRUE(QFontInfo(TesselTheme::light().titleMedium().font()).family().startsWith(QStringLiteral("Ubuntu")));
    EXPECT_TRUE(QFontMetrics(TesselFonts::fontAwesomeSolid(20)).inFontUcs4(0xf110)); // spinner glyph
}

// ---- theme mode ----

class ThemeModeTest : public ::testing::Test
{
protected:
    // Clears the forced system value and sets the mode back to following the system, so no other
    // test inherits a forced dark or light theme.
    void TearDown() override
    {
        TesselTheme::setSystemDarkOverride(std::nullopt);
        TesselTheme::setAppliedThemeMode(ThemeMode::system);
    }
    // The preferences file sits in a temporary directory that goes away with the fixture.
    QString file() const { return m_dir.filePath(QStringLiteral("prefs.ini")); }
    void store(const QVariant &v)
    {
        // The value is written to disk when this QSettings is destroyed at the end of the block,
        // before initialize reads the file.
        QSettings s(file(), QSettings::IniFormat);
        s.setValue(QStringLiteral("__theme_mode__"), v);
    }
    QTemporaryDir m_dir;
};

TEST_F(ThemeModeTest, NoPreferenceFollowsTheSystem)
{
    // runSync waits for what initialize returns, so themeMode is only read after the file has been
    // read.
    runSync(TesselTheme::initialize(file()));
    EXPECT_EQ(TesselTheme::themeMode(), ThemeMode::system);
    // The preference only takes effect once it is applied; themeMode by itself does not change the
    // palette.
    TesselTheme::setAppliedThemeMode(TesselTheme::themeMode());
    TesselTheme::setSystemDarkOverride(true);
    EXPECT_TRUE(TesselTheme::of().isDarkPalette());
    TesselTheme::setSystemDarkOverride(false);
    EXPECT_FALSE(TesselTheme::of().isDarkPalette());
}

TEST_F(ThemeModeTest, StoredTrueIsDarkWhateverTheSystemSays)
{
    store(true);
    runSync(TesselTheme::initialize(file()));
    EXPECT_EQ(TesselTheme::themeMode(), ThemeMode::dark);
    TesselTheme::setAppliedThemeMode(TesselTheme::themeMode());
    TesselTheme::setSystemDarkOverride(false);
    EXPECT_TRUE(TesselTheme::of().isDarkPalette());
    // The dark palette's primary, the same value PaletteTest expects from dark().
    EXPECT_EQ(TesselTheme::of().primary(), QColor(0xFFD67428));
}

TEST_F(ThemeModeTest, StoredFalseIsLight)
{
    store(false);
    runSync(TesselTheme::initialize(file()));
    EXPECT_EQ(TesselTheme::themeMode(), ThemeMode::light);
    TesselTheme::setAppliedThemeMode(TesselTheme::themeMode());
    TesselTheme::setSystemDarkOverride(true);
    EXPECT_FALSE(TesselTheme::of().isDarkPalette());
}

TEST_F(ThemeModeTest, ANonBooleanValueFollowsTheSystem)
{
    // A value that is not a boolean counts as no preference.
    store(QStringLiteral("sometimes"));
    runSync(TesselTheme::initialize(file()));
    EXPECT_EQ(TesselTheme::themeMode(), ThemeMode::system);
}
