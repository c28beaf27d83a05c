#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <optional>

// One icon to draw: a Font Awesome glyph (solid or regular) or a toolkit icon,
// with its own size and optional colour.
struct TesselIcon
{
    enum class Source { FontAwesomeSolid, FontAwesomeRegular, Toolkit };

    Source source = Source::FontAwesomeSolid;
    char32_t codePoint = 0; // the glyph of a Font Awesome icon
    QIcon toolkitIcon{};    // a Toolkit icon
    double size = 24;
    std::optional<QColor> color{};

    static TesselIcon solid(char32_t codePoint, double size = 24, std::optional<QColor> color = std::nullopt);
    static TesselIcon regular(char32_t codePoint, double size = 24, std::optional<QColor> color = std::nullopt);
    static TesselIcon toolkit(const QIcon &icon, double size = 24, std::optional<QColor> color = std::nullopt);

    bool isNull() const { return source == Source::Toolkit ? toolkitIcon.isNull() : codePoint == 0; }
    // The same glyph and size without a colour.
    TesselIcon withoutColor() const;
    // The glyph as text in the icon font (empty for a toolkit icon). A glyph
    // its font lacks (it would show as a box) is noted in missingGlyphs().
    QString glyph() const;
    // Whether its font holds the glyph (toolkit icons: always).
    bool isSupported() const;
    // The Font Awesome glyphs asked for in a face that lacks them, as
    // "solid U+F030" / "regular U+F030", since the start or the last clear.
    static QStringList missingGlyphs();
    static void clearMissingGlyphs();
    QFont font() const;
    // The icon drawn at its size in `color` (or its own colour when it has one
    // and `color` is not given); toolkit icons keep their own colours.
    QPixmap pixmap(std::optional<QColor> color = std::nullopt, qreal devicePixelRatio = 1.0) const;
};
