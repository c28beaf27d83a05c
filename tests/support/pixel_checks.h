#pragma once

#include "ui/tessel/tessel_theme.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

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

// WCAG's contrast ratio of two colours (1 to 21).
inline double wcagContrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
