#pragma once

#include <QColor>
#include <QCoroTask>
#include <QFont>
#include <QString>
#include <memory>
#include <optional>

class QSettings;
class QWidget;
class TesselTheme;

enum class DeviceSize { mobile, tablet, desktop };

// The least height of a control whose page fixes none: room for a finger.
constexpr int kTouchHeight = 40;
// A text field's height on the staff pages, the new-person form's drop-downs' too.
constexpr int kTextFieldHeight = 48;
enum class ThemeMode { system, light, dark };

struct TextStyleOverrides;

// A named text style: family, size in logical pixels, weight, colour. An absent
// colour is "no colour" (buttons then draw white).
struct TextStyle
{
    QString fontFamily = QStringLiteral("Ubuntu");
    double fontSize = 14;
    int fontWeight = 400; // CSS weights: 400 regular, 500 medium
    bool italic = false;
    bool underline = false;
    std::optional<QColor> color{};
    std::optional<double> letterSpacing{};

    // Named arguments of a derivation; unset fields keep the base style's.
    using Overrides = TextStyleOverrides;
    // The style adapted at the point of use; letter spacing is always 0.
    TextStyle override(const Overrides &o) const;

    // The QFont at the current text scale (pixel size = fontSize x scale).
    QFont font() const;
    QColor colorOr(const QColor &fallback) const { return color.value_or(fallback); }
    // "color: #rrggbb; font-family: ...; font-size: Npx; font-weight: N;"
    QString styleSheet() const;

    bool operator==(const TextStyle &) const = default;
};

struct TextStyleOverrides
{
    std::optional<TextStyle> font{}; // a style already taken from the font service
    std::optional<QString> fontFamily{};
    std::optional<QColor> color{};
    std::optional<double> fontSize{};
    std::optional<int> fontWeight{};
    std::optional<bool> italic{};    // font style
    std::optional<bool> underline{}; // decoration
    bool useFontService = false;
};

// The font service: the embedded "Ubuntu" faces and the Font Awesome icon fonts.
namespace TesselFonts {
// Registers the embedded fonts with the application (once; later calls do nothing).
// Needs a QGuiApplication. Returns false when a face could not be loaded.
bool ensureLoaded();
// A style of the given family and weight, as the font service provides it.
TextStyle fontService(const QString &family, int weight, bool italic = false);
// The icon font families.
QString fontAwesomeFamily(); // "Font Awesome 6 Free"
QFont fontAwesomeSolid(double pixelSize);   // weight 900
QFont fontAwesomeRegular(double pixelSize); // weight 400
}

// Twelve styles, the same in every size class today.
class Typography
{
public:
    explicit Typography(const TesselTheme &theme);
    virtual ~Typography() = default;

    TextStyle displaySmall() const;
    TextStyle headlineLarge() const;
    TextStyle headlineMedium() const;
    TextStyle headlineSmall() const;
    TextStyle titleLarge() const;
    TextStyle titleMedium() const;
    TextStyle titleSmall() const;
    TextStyle labelMedium() const;
    TextStyle labelSmall() const;
    TextStyle bodyLarge() const;
    TextStyle bodyMedium() const;
    TextStyle bodySmall() const;

protected:
    TextStyle style(double size, int weight) const;
    QColor m_text;
};

class MobileTypography : public Typography
{
public:
    using Typography::Typography;
};
class TabletTypography : public Typography
{
public:
    using Typography::Typography;
};
class DesktopTypography : public Typography
{
public:
    using Typography::Typography;
};

#define TESSEL_STYLE(name)                                                                                             \
    TextStyle name() const { return typography()->name(); }                                                            \
    QString name##Family() const { return QStringLiteral("Ubuntu"); }                                                  \
    bool name##IsCustom() const { return false; }

// The application's colours and text styles. Screens ask `TesselTheme::of(this)`
// and read roles by name, never literal values.
class TesselTheme
{
public:
    virtual ~TesselTheme() = default;

    // Start-up step: opens the preferences store that holds the theme mode and
    // keeps it for the process (the embedded fonts are registered on first use).
    // `settingsFile` empty: "preferences.ini" in the application's config folder.
    static QCoro::Task<void> initialize(QString settingsFile = QString());
    // Follow the system, or the stored "__theme_mode__": true dark, false light.
    static ThemeMode themeMode();
    // The mode the root window applies (read once at its creation).
    static void setAppliedThemeMode(ThemeMode mode);
    static ThemeMode appliedThemeMode();
    // Whether the system is dark; tests may pin it.
    static bool systemIsDark();
    static void setSystemDarkOverride(std::optional<bool> dark);
    static bool isDark();

    // Records the size class of `context`'s window and returns the palette of the
    // current brightness. A null context measures the primary screen.
    static const TesselTheme &of(const QWidget *context = nullptr);
    static const TesselTheme &light();
    static const TesselTheme &dark();

    static DeviceSize deviceSize();
    static void setDeviceSize(DeviceSize size);
    // The widget whose window the widgets not yet shown in one are measured by
    // (the application's router): a page or a sheet's content is made before
    // it is placed, when its window is itself, 640 pixels wide by default.
    static void setHostWindow(const QWidget *host);

    // The system text scale clamped to 0.8 .. 1.0; fonts are sized by it.
    static double clampTextScale(double systemScale);
    static double textScale();
    static void setSystemTextScale(double systemScale);

    virtual bool isDarkPalette() const = 0;

    virtual QColor primary() const = 0;
    virtual QColor secondary() const = 0;
    virtual QColor tertiary() const = 0;
    virtual QColor alternate() const = 0;
    virtual QColor primaryText() const = 0;
    virtual QColor secondaryText() const = 0;
    virtual QColor primaryBackground() const = 0;
    virtual QColor secondaryBackground() const = 0;
    virtual QColor accent1() const = 0;
    virtual QColor accent2() const = 0;
    virtual QColor accent3() const = 0;
    virtual QColor accent4() const = 0;
    virtual QColor success() const = 0;
    virtual QColor warning() const = 0;
    virtual QColor error() const = 0;
    // The error colour for text (a field's message, a refused sign-in): as
    // `error` where that reads at 4.5:1 on both backgrounds, else lightened
    // (dark palette) or darkened until it does.
    QColor errorText() const;
    // The ring that marks the control the keyboard took to: as the primary
    // text colour where that stands out at 3:1 from both grounds and from the
    // buttons' fills (the primary orange, the success green, the error red),
    // else darkened (light palette) or lightened (dark palette) until it does.
    QColor focusMark() const;
    virtual QColor info() const = 0;
    virtual QColor lineColor() const = 0;
    virtual QColor customColor2() const = 0;
    virtual QColor customColor6() const = 0;
    virtual QColor customColor5() const = 0;
    virtual QColor customColor8() const = 0;
    virtual QColor customColor9() const = 0;
    virtual QColor prospect() const = 0;

    // The typography of the process-wide size class.
    std::unique_ptr<Typography> typography() const;

    TESSEL_STYLE(displaySmall)
    TESSEL_STYLE(headlineLarge)
    TESSEL_STYLE(headlineMedium)
    TESSEL_STYLE(headlineSmall)
    TESSEL_STYLE(titleLarge)
    TESSEL_STYLE(titleMedium)
    TESSEL_STYLE(titleSmall)
    TESSEL_STYLE(labelMedium)
    TESSEL_STYLE(labelSmall)
    TESSEL_STYLE(bodyLarge)
    TESSEL_STYLE(bodyMedium)
    TESSEL_STYLE(bodySmall)
};

#undef TESSEL_STYLE

// Polishes `root` and every widget in it now, so that showing it later does
// no style work (a page or a sheet made ahead of its showing).
void polishAhead(QWidget *root);
// Tells `root` (hidden, laid out) and every widget in it of the moves and
// resizes it was given while hidden, now: a hidden widget keeps them for
// its first show, which would otherwise run all their handlers (a scroll
// area's bars, a label's fit) as it opens.
void settleGeometryAhead(QWidget *root);

// The size class of a width in logical pixels (a NaN width is desktop).
DeviceSize getDeviceSize(double width);
// The class of the width of the context's window, or of the host window's
// while the context's is not shown (TesselTheme::setHostWindow).
DeviceSize getDeviceSize(const QWidget *context);

class LightModeTheme : public TesselTheme
{
public:
    bool isDarkPalette() const override { return false; }
    QColor primary() const override { return QColor(0xFFEC7700); }
    QColor secondary() const override { return QColor(0xFF1D2C51); }
    QColor tertiary() const override { return QColor(0xFFFFFBFC); }
    QColor alternate() const override { return QColor(0xFFEF1D20); }
    QColor primaryText() const override { return QColor(0xFF1D2C51); }
    QColor secondaryText() const override { return QColor(0xFFFFFFFF); }
    QColor primaryBackground() const override { return QColor(0xFFFFFBFC); }
    QColor secondaryBackground() const override { return QColor(0xFFFFFFFF); }
    QColor accent1() const override { return QColor(0xFF46B1C9); }
    QColor accent2() const override { return QColor(0xFF514B4B); }
    QColor accent3() const override { return QColor(0xFFB0413E); }
    QColor accent4() const override { return QColor(0xFFEEEEEE); }
    QColor success() const override { return QColor(0xFF04A24C); }
    QColor warning() const override { return QColor(0xFFFCDC0C); }
    QColor error() const override { return QColor(0xFFE21C3D); }
    QColor info() const override { return QColor(0xFF1C4494); }
    QColor lineColor() const override { return QColor(0xFFE0E3E7); }
    QColor customColor2() const override { return QColor(0xFF8654D4); }
    QColor customColor6() const override { return QColor(0xFFE3B23C); }
    QColor customColor5() const override { return QColor(0xFFDE5B5B); }
    QColor customColor8() const override { return QColor(0xFF498BE8); }
    QColor customColor9() const override { return QColor(0xFF506598); }
    QColor prospect() const override { return QColor(0xFF1A1A1A); }
};

class DarkModeTheme : public TesselTheme
{
public:
    bool isDarkPalette() const override { return true; }
    QColor primary() const override { return QColor(0xFFD67428); }
    QColor secondary() const override { return QColor(0xFF131F37); }
    QColor tertiary() const override { return QColor(0xFFE8E5E6); }
    QColor alternate() const override { return QColor(0xFFFF5963); }
    QColor primaryText() const override { return QColor(0xFFF1F4F8); }
    QColor secondaryText() const override { return QColor(0xFFFFFFFF); }
    QColor primaryBackground() const override { return QColor(0xFF131F37); }
    QColor secondaryBackground() const override { return QColor(0xFF2E364E); }
    QColor accent1() const override { return QColor(0xFF3891A5); }
    QColor accent2() const override { return QColor(0xFF454040); }
    QColor accent3() const override { return QColor(0xFFCF5C59); }
    QColor accent4() const override { return QColor(0xFFEEEEEE); }
    QColor success() const override { return QColor(0xFF04A24C); }
    QColor warning() const override { return QColor(0xFFFCDC0C); }
    QColor error() const override { return QColor(0xFFE21C3D); }
    QColor info() const override { return QColor(0xFF1C4494); }
    QColor lineColor() const override { return QColor(0xFF22282F); }
    QColor customColor2() const override { return QColor(0xFF8C4FE5); }
    QColor customColor6() const override { return QColor(0xFFDAA929); }
    QColor customColor5() const override { return QColor(0xFFC73838); }
    QColor customColor8() const override { return QColor(0xFF3D87EE); }
    QColor customColor9() const override { return QColor(0xFFA5B3D2); }
    QColor prospect() const override { return QColor(0xFFC4C2C2); }
};
