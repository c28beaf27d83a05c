/*
 * Turns an icon description, either a code point in one of two icon font faces or a toolkit QIcon,
 * into a glyph string, a font and a tinted pixmap. pixmap() calls glyph(), which asks
 * isSupported() whether the face has the code point; that answer is cached per face and code
 * point. Each missing glyph is warned about once and kept in a process-wide list that
 * missingGlyphs() reads and clearMissingGlyphs() empties. Glyph pixmaps are drawn once per source,
 * code point, size, ink and scale, then served from QPixmapCache.
 */
#include "ui/tessel/tessel_icon.h"
#include "ui/ui_logging.h"

#include "ui/tessel/tessel_theme.h"

#include <QDebug>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QRawFont>
#include <cmath>

namespace {
// Function-local static: one list for the whole process, shared by every icon.
QStringList &missing()
{
    static QStringList list;
    return list;
}

// Example: a solid icon with code point 0x41 gives "solid U+0041", padded to at least four
// upper-case hex digits.
QString describe(TesselIcon::Source source, char32_t codePoint)
{
    return QStringLiteral("%1 U+%2")
        .arg(source == TesselIcon::Source::FontAwesomeRegular ? QStringLiteral("regular") : QStringLiteral("solid"),
            QString::number(uint(codePoint), 16).toUpper().rightJustified(4, QLatin1Char('0')));
}
}

TesselIcon TesselIcon::solid(char32_t codePoint, double size, std::optional<QColor> color)
{
    return TesselIcon{Source::FontAwesomeSolid, codePoint, {}, size, color};
}

TesselIcon TesselIcon::regular(char32_t codePoint, double size, std::optional<QColor> color)
{
    return TesselIcon{Source::FontAwesomeRegular, codePoint, {}, size, color};
}

TesselIcon TesselIcon::toolkit(const QIcon &icon, double size, std::optional<QColor> color)
{
    return TesselIcon{Source::Toolkit, 0, icon, size, color};
}

TesselIcon TesselIcon::withoutColor() const
{
    TesselIcon i = *this;
    i.color.reset();
    return i;
}

QString TesselIcon::glyph() const
{
    if (source == Source::Toolkit || codePoint == 0)
        return {};
    if (!isSupported()) {
        const QString what = describe(source, codePoint);
        // Only the first sighting warns; later calls stay quiet until clearMissingGlyphs() empties
        // the list.
        if (!missing().contains(what)) {
            missing().append(what);
            qCWarning(lcUi).noquote() << QStringLiteral("The icon font lacks %1: it shows as a box").arg(what);
        }
    }
    // fromUcs4 turns a code point above U+FFFF into a surrogate pair.
    const char32_t cp[1] = {codePoint};
    return QString::fromUcs4(cp, 1);
}

bool TesselIcon::isSupported() const
{
    if (source == Source::Toolkit || codePoint == 0)
        return true;
    // Asked on every paint: the answer per face and glyph is kept.
    static QHash<quint64, bool> known;
    // Source in the high 32 bits, code point in the low 32, so the same code point in the two
    // faces gets two entries.
    const quint64 key = (quint64(source) << 32) | codePoint;
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    // The face must be loaded before QRawFont can inspect its glyphs.
    TesselFonts::ensureLoaded();
    const bool has = QRawFont::fromFont(font()).supportsCharacter(codePoint);
    known.insert(key, has);
    return has;
}

QStringList TesselIcon::missingGlyphs()
{
    return missing();
}

void TesselIcon::clearMissingGlyphs()
{
    missing().clear();
}

QFont TesselIcon::font() const
{
    return source == Source::FontAwesomeRegular ? TesselFonts::fontAwesomeRegular(size)
                                                : TesselFonts::fontAwesomeSolid(size);
}

QPixmap TesselIcon::pixmap(std::optional<QColor> tint, qreal devicePixelRatio) const
{
    // Rounded up, at least 1: size 23.2 gives a 24-unit square, size 0 gives 1.
    const int side = qMax(1, int(std::ceil(size)));
    if (source == Source::Toolkit) {
        // Toolkit icons skip the cache and are not tinted.
        QPixmap pm = toolkitIcon.pixmap(QSize(side, side), devicePixelRatio);
        return pm;
    }
    // Drawn once per glyph, size, colour and scale: icons are repainted with
    // every page under a sheet. The glyph is asked for each time, so a missing
    // one is still noted.
    const QString text = glyph();
    // Ink order: the tint argument, then the icon's own colour, then black.
    const QColor ink = tint.value_or(color.value_or(Qt::black));
    const QString key = QStringLiteral("tessel-icon:%1:%2:%3:%4:%5")
                            .arg(int(source))
                            .arg(quint32(codePoint))
                            .arg(size)
                            .arg(ink.rgba())
                            .arg(devicePixelRatio);
    QPixmap pm;
    if (QPixmapCache::find(key, &pm))
        return pm;
    // Physical pixels: side 24 at ratio 2 gives a 48×48 backing, drawn in 24 logical units.
    pm = QPixmap(QSize(side, side) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(ink);
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, text);
    }
    QPixmapCache::insert(key, pm);
    return pm;
}
