/*
 * Keeps the process-wide theme state in file statics: the preferences store, the size class, the
 * host widget, the text scale, the applied mode and a pinned system look. TextStyle turns a style
 * into a QFont or a style-sheet fragment at the current text scale. The font service registers the
 * embedded faces on first need, and Typography builds its styles through it. TesselTheme resolves
 * light or dark from the applied mode, the stored preference and the captured system palette.
 * initialize must run before the stored mode can be read; until then the mode reads as system.
 */
#include "ui/tessel/tessel_theme.h"
#include "ui/ui_logging.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QList>
#include <QMoveEvent>
#include <QPalette>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <QtDebug>
#include <algorithm>
#include <cmath>

// The fonts are compiled into this static library; make sure the linker keeps
// their registration (a plain static library would drop it).
static void initFontResources()
{
    Q_INIT_RESOURCE(fonts);
}

namespace {
// Stored as a bool in this run, or as the text "true" or "false" once read back from the ini file.
const QString kThemeModeKey = QStringLiteral("__theme_mode__");

// Null until initialize runs; readers check it before use.
std::unique_ptr<QSettings> &store()
{
    static std::unique_ptr<QSettings> s;
    return s;
}

// Rewritten by every TesselTheme::of call and read by typography(), so the last caller's window
// sets the size class for everyone.
DeviceSize s_deviceSize = DeviceSize::mobile;
// A QPointer, so a destroyed host reads as null and getDeviceSize falls back to the context's own
// window.
QPointer<const QWidget> s_host;
// Starts at 1.0; setSystemTextScale keeps it within 0.8 to 1.0.
double s_textScale = 1.0;
// Unset until setAppliedThemeMode; appliedThemeMode then falls back to the stored mode.
std::optional<ThemeMode> s_appliedMode;
std::optional<bool> s_systemDarkOverride;

// Families as the font database names the faces we registered.
struct LoadedFonts
{
    // Set before loading begins, so a failed load is not retried and later calls return the cached
    // `ok`.
    bool attempted = false;
    bool ok = false;
    // Stays "Ubuntu" if the medium face yields no family of its own.
    QString ubuntuMedium = QStringLiteral("Ubuntu"); // family of the 500 face
};
LoadedFonts &loadedFonts()
{
    static LoadedFonts f;
    return f;
}

QString hexRgb(const QColor &c)
{
    return c.name(QColor::HexRgb);
}
}

// ---- TextStyle ----

TextStyle TextStyle::override(const Overrides &o) const
{
    std::optional<TextStyle> font = o.font;
    // The service style takes the override's family and weight, or the base's, but the base's
    // italic.
    if (o.useFontService)
        font = TesselFonts::fontService(o.fontFamily.value_or(fontFamily), o.fontWeight.value_or(fontWeight), italic);
    TextStyle r;
    if (!font) {
        r = *this;
        if (o.fontFamily)
            r.fontFamily = *o.fontFamily;
        if (o.color)
            r.color = o.color;
        if (o.fontSize)
            r.fontSize = *o.fontSize;
        if (o.fontWeight)
            r.fontWeight = *o.fontWeight;
        if (o.italic)
            r.italic = *o.italic;
        if (o.underline)
            r.underline = *o.underline;
    } else {
        // With a service style, colour, size, weight and italic fall back to the base, but
        // underline falls back to false: a base with underline true and no underline override
        // comes out without it.
        r = *font;
        r.color = o.color ? o.color : color;
        r.fontSize = o.fontSize.value_or(fontSize);
        r.fontWeight = o.fontWeight.value_or(fontWeight);
        r.italic = o.italic.value_or(italic);
        r.underline = o.underline.value_or(false);
    }
    r.letterSpacing = 0.0;
    return r;
}

QFont TextStyle::font() const
{
    QString family = fontFamily;
    // The medium face may be registered under a family of its own.
    if (family == QLatin1String("Ubuntu") && fontWeight >= 500 && fontWeight < 700)
        family = loadedFonts().ubuntuMedium;
    QFont f(family);
    // Size times scale, rounded, at least 1: 14 at scale 0.8 is 11.2, giving 11 pixels.
    f.setPixelSize(qMax(1, int(std::lround(fontSize * TesselTheme::textScale()))));
    // QFont weights run 1 to 1000; anything outside is clamped to that range.
    f.setWeight(QFont::Weight(qBound(1, fontWeight, 1000)));
    f.setItalic(italic);
    f.setUnderline(underline);
    if (letterSpacing)
        f.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    return f;
}

QString TextStyle::styleSheet() const
{
    // Takes the family from font(), so a medium Ubuntu weight names the registered medium family,
    // and repeats font()'s size reckoning so both agree.
    QString s = QStringLiteral("font-family: \"%1\"; font-size: %2px; font-weight: %3;")
                    .arg(font().family())
                    .arg(qMax(1, int(std::lround(fontSize * TesselTheme::textScale()))))
                    .arg(fontWeight);
    if (color)
        s.prepend(QStringLiteral("color: %1; ").arg(hexRgb(*color)));
    if (italic)
        s += QStringLiteral(" font-style: italic;");
    if (underline)
        s += QStringLiteral(" text-decoration: underline;");
    return s;
}

// ---- Font service ----

namespace TesselFonts {
bool ensureLoaded()
{
    LoadedFonts &lf = loadedFonts();
    if (lf.attempted)
        return lf.ok;
    // Without a GUI application it returns false without marking the attempt, so a later call
    // after the application exists still loads.
    if (!qGuiApp)
        return false;
    lf.attempted = true;
    initFontResources();
    bool ok = true;
    const QStringList files = {QStringLiteral(":/fonts/Ubuntu_400Regular.ttf"),
                               QStringLiteral(":/fonts/Ubuntu_500Medium.ttf"), QStringLiteral(":/fonts/fa-solid-900.ttf"),
                               QStringLiteral(":/fonts/fa-regular-400.ttf")};
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(file);
        // One missing face does not stop the others from loading; it only makes the result false.
        if (id < 0) {
            qCWarning(lcUi).noquote() << "Could not load the font" << file;
            ok = false;
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (file.contains(QLatin1String("500Medium")) && !families.isEmpty())
            lf.ubuntuMedium = families.first();
    }
    lf.ok = ok;
    return ok;
}

TextStyle fontService(const QString &family, int weight, bool italic)
{
    // The load result is ignored; the style is returned whether or not the faces were registered.
    ensureLoaded();
    TextStyle s;
    s.fontFamily = family;
    s.fontWeight = weight;
    s.italic = italic;
    return s;
}

QString fontAwesomeFamily()
{
    return QStringLiteral("Font Awesome 6 Free");
}

static QFont faFont(double pixelSize, QFont::Weight weight)
{
    ensureLoaded();
    QFont f(fontAwesomeFamily());
    // Unlike TextStyle::font, icon sizes are not multiplied by the text scale.
    f.setPixelSize(qMax(1, int(std::lround(pixelSize))));
    f.setWeight(weight);
    // Glyphs absent from the icon font are not drawn from another font in its place.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

QFont fontAwesomeSolid(double pixelSize)
{
    return faFont(pixelSize, QFont::Black);
}

QFont fontAwesomeRegular(double pixelSize)
{
    return faFont(pixelSize, QFont::Normal);
}
}

// ---- Typography ----

Typography::Typography(const TesselTheme &theme) : m_text(theme.primaryText()) { }

TextStyle Typography::style(double size, int weight) const
{
    // Each style goes through the font service, so the first style asked for registers the fonts.
    TextStyle s = TesselFonts::fontService(QStringLiteral("Ubuntu"), weight);
    s.fontSize = size;
    s.color = m_text;
    return s;
}

TextStyle Typography::displaySmall() const { return style(36, 400); }
TextStyle Typography::headlineLarge() const { return style(32, 400); }
TextStyle Typography::headlineMedium() const { return style(28, 400); }
TextStyle Typography::headlineSmall() const { return style(24, 400); }
TextStyle Typography::titleLarge() const { return style(22, 500); }
TextStyle Typography::titleMedium() const { return style(16, 500); }
TextStyle Typography::titleSmall() const { return style(14, 500); }
TextStyle Typography::labelMedium() const { return style(12, 500); }
TextStyle Typography::labelSmall() const { return style(11, 500); }
TextStyle Typography::bodyLarge() const { return style(16, 400); }
TextStyle Typography::bodyMedium() const { return style(14, 400); }
TextStyle Typography::bodySmall() const { return style(12, 400); }

// ---- TesselTheme ----

QCoro::Task<void> TesselTheme::initialize(QString settingsFile)
{
    if (settingsFile.isEmpty()) {
        // An empty path means the application's config folder, created if missing.
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        QDir().mkpath(dir);
        settingsFile = dir + QStringLiteral("/preferences.ini");
    }
    // The fonts are registered when the first text needs them, not here: the
    // start's first frame (the splash) has none.
    store() = std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    co_return;
}

ThemeMode TesselTheme::themeMode()
{
    // Before initialize, or with no value stored, the mode is system.
    if (!store())
        return ThemeMode::system;
    const QVariant v = store()->value(kThemeModeKey);
    if (!v.isValid())
        return ThemeMode::system;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? ThemeMode::dark : ThemeMode::light;
    // The ini file keeps booleans as text; anything else is no preference.
    const QString text = v.toString();
    if (text == QLatin1String("true"))
        return ThemeMode::dark;
    if (text == QLatin1String("false"))
        return ThemeMode::light;
    return ThemeMode::system;
}

void TesselTheme::setAppliedThemeMode(ThemeMode mode)
{
    // The first call fixes the captured palette for the process, so later palette changes do not
    // alter it.
    systemIsDark(); // remember the system's look before the application changes its palette
    s_appliedMode = mode;
}

ThemeMode TesselTheme::appliedThemeMode()
{
    return s_appliedMode.value_or(themeMode());
}

bool TesselTheme::systemIsDark()
{
    // A pinned value wins, and while one is set the real capture is put off.
    if (s_systemDarkOverride)
        return *s_systemDarkOverride;
    // Captured once per process: if no GUI application exists on the first real call, the system
    // reads as light from then on.
    static const std::optional<bool> captured = []() -> std::optional<bool> {
        if (!qGuiApp)
            return std::nullopt;
        // A window colour with lightness below 128 of 255 counts as dark.
        return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    }();
    return captured.value_or(false);
}

void TesselTheme::setSystemDarkOverride(std::optional<bool> dark)
{
    s_systemDarkOverride = dark;
}

bool TesselTheme::isDark()
{
    switch (appliedThemeMode()) {
    case ThemeMode::dark:
        return true;
    case ThemeMode::light:
        return false;
    case ThemeMode::system:
        break;
    }
    return systemIsDark();
}

namespace {
double luminance(const QColor &c)
{
    // WCAG relative luminance: each sRGB channel is linearised, then weighted by the eye's
    // sensitivity to it.
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Ranges from 1 (same colour) to 21 (white on black: 1.05 / 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `base`, or the first colour on its way to white (dark grounds) or black
// (light ones) that stands out from every colour of `against` by `ratio`.
QColor standingOut(const QColor &base, const QColor &ground, const QList<QColor> &against, double ratio)
{
    // Grounds darker than 0.2 luminance move the colour towards white, others towards black.
    const QColor target = luminance(ground) < 0.2 ? QColor(Qt::white) : QColor(Qt::black);
    // Twenty-one steps of 5% from the base (step 0, returned as is when it already passes) to the
    // target.
    for (int step = 0; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor c = QColor::fromRgbF(float(base.redF() + (target.redF() - base.redF()) * t),
            float(base.greenF() + (target.greenF() - base.greenF()) * t),
            float(base.blueF() + (target.blueF() - base.blueF()) * t));
        const auto standsOut = [&](const QColor &g) { return contrastRatio(c, g) >= ratio; };
        if (std::all_of(against.cbegin(), against.cend(), standsOut))
            return c;
    }
    // If no step passes, the plain target is returned, whatever its ratio.
    return target;
}
}

QColor TesselTheme::errorText() const
{
    // Only primaryBackground picks the direction, but the result must reach 4.5:1 on both
    // backgrounds.
    return standingOut(error(), primaryBackground(), { primaryBackground(), secondaryBackground() }, 4.5);
}

QColor TesselTheme::focusMark() const
{
    // Must reach 3:1 against five colours, the buttons' fills among them, so it can move further
    // than errorText.
    return standingOut(primaryText(), primaryBackground(),
        { primaryBackground(), secondaryBackground(), primary(), success(), error() }, 3.0);
}

const TesselTheme &TesselTheme::light()
{
    // A function-local static, built once on first use; the returned reference lasts the process.
    static const LightModeTheme t;
    return t;
}

const TesselTheme &TesselTheme::dark()
{
    static const DarkModeTheme t;
    return t;
}

const TesselTheme &TesselTheme::of(const QWidget *context)
{
    // A side effect of every call: the process-wide size class follows this context's window.
    s_deviceSize = getDeviceSize(context);
    return isDark() ? dark() : light();
}

DeviceSize TesselTheme::deviceSize()
{
    return s_deviceSize;
}

void TesselTheme::setDeviceSize(DeviceSize size)
{
    s_deviceSize = size;
}

void TesselTheme::setHostWindow(const QWidget *host)
{
    s_host = host;
}

double TesselTheme::clampTextScale(double systemScale)
{
    // NaN gives the neutral 1.0; otherwise 1.25 becomes 1.0 and 0.7 becomes 0.8.
    if (std::isnan(systemScale))
        return 1.0;
    return std::clamp(systemScale, 0.8, 1.0);
}

double TesselTheme::textScale()
{
    return s_textScale;
}

void TesselTheme::setSystemTextScale(double systemScale)
{
    s_textScale = clampTextScale(systemScale);
}

std::unique_ptr<Typography> TesselTheme::typography() const
{
    // Each subclass builds the same twelve styles; only the type chosen differs.
    switch (s_deviceSize) {
    case DeviceSize::mobile:
        return std::make_unique<MobileTypography>(*this);
    case DeviceSize::tablet:
        return std::make_unique<TabletTypography>(*this);
    case DeviceSize::desktop:
        break;
    }
    return std::make_unique<DesktopTypography>(*this);
}

DeviceSize getDeviceSize(double width)
{
    // A width of 478 is mobile, 479 tablet, 990 tablet and 991 desktop.
    if (width < 479)
        return DeviceSize::mobile;
    if (width < 991)
        return DeviceSize::tablet;
    return DeviceSize::desktop; // also NaN
}

void polishAhead(QWidget *root)
{
    root->ensurePolished();
    // findChildren searches every descendant, not only direct children.
    for (QWidget *w : root->findChildren<QWidget *>())
        w->ensurePolished();
}

void settleGeometryAhead(QWidget *root)
{
    // A parent's handlers first: they may move or resize its children again.
    if (root->testAttribute(Qt::WA_PendingMoveEvent)) {
        // Old and new position are the same. The pending flag is cleared afterwards so the first
        // show does not send the move again.
        QMoveEvent moved(root->pos(), root->pos());
        QCoreApplication::sendEvent(root, &moved);
        root->setAttribute(Qt::WA_PendingMoveEvent, false);
    }
    if (root->testAttribute(Qt::WA_PendingResizeEvent)) {
        QResizeEvent resized(root->size(), QSize());
        QCoreApplication::sendEvent(root, &resized);
        root->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    // A snapshot of guarded pointers, because the parent's handlers may delete children; deleted
    // ones are skipped. Child windows are left out.
    QList<QPointer<QWidget>> children;
    for (QObject *child : root->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
            children.append(w);
    for (const QPointer<QWidget> &w : children)
        if (w)
            settleGeometryAhead(w);
}

DeviceSize getDeviceSize(const QWidget *context)
{
    if (context) {
        const QWidget *window = context->window();
        // A hidden window, such as a page not yet placed, is measured by the host's window
        // instead, when a host is set.
        if (s_host && !window->isVisible())
            window = s_host->window();
        return getDeviceSize(double(window->width()));
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return getDeviceSize(double(screen->geometry().width()));
    // Without a context or a primary screen, desktop.
    return DeviceSize::desktop;
}
