#pragma once

#include "ui/tessel/tessel_theme.h"

#include <QImage>
#include <QRect>
#include <QtGlobal>

// The system palette taken as dark or light for a scope, and given back to
// the system however the scope ends (a failed assertion included).
class SystemDarkOverride
{
public:
    explicit SystemDarkOverride(bool dark) { TesselTheme::setSystemDarkOverride(dark); }
    ~SystemDarkOverride() { TesselTheme::setSystemDarkOverride(std::nullopt); }
    SystemDarkOverride(const SystemDarkOverride &) = delete;
    SystemDarkOverride &operator=(const SystemDarkOverride &) = delete;
};

// How far the ink in `area` stands out from `fill`: the largest grey-level
// distance from it (0 to 255).
inline int inkContrast(const QImage &img, const QRect &area, QRgb fill)
{
    int furthest = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            furthest = qMax(furthest, qAbs(qGray(img.pixel(x, y)) - qGray(fill)));
    return furthest;
}
