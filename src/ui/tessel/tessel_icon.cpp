#include "ui/tessel/tessel_icon.h"

#include "ui/tessel/tessel_theme.h"

#include <QPainter>
#include <cmath>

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
    const char32_t cp[1] = {codePoint};
    return QString::fromUcs4(cp, 1);
}

QFont TesselIcon::font() const
{
    return source == Source::FontAwesomeRegular ? TesselFonts::fontAwesomeRegular(size)
                                                : TesselFonts::fontAwesomeSolid(size);
}

QPixmap TesselIcon::pixmap(std::optional<QColor> tint, qreal devicePixelRatio) const
{
    const int side = qMax(1, int(std::ceil(size)));
    if (source == Source::Toolkit) {
        QPixmap pm = toolkitIcon.pixmap(QSize(side, side), devicePixelRatio);
        return pm;
    }
    QPixmap pm(QSize(side, side) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(tint.value_or(color.value_or(Qt::black)));
    p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, glyph());
    return pm;
}
