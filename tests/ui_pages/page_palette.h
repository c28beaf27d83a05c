#pragma once

#include "app/root_window.h"
#include "support/pixel_checks.h"

#include <QApplication>
#include <QPalette>
#include <string>
#include <tuple>

// The pages drawn dark or light for a scope: the theme's palette, and the
// application's frame colours as the root window gives them.
class PagePalette
{
public:
    explicit PagePalette(bool dark)
        : m_theme(dark)
    {
        QApplication::setPalette(RootWindow::basePalette(dark));
    }
    ~PagePalette() { QApplication::setPalette(m_before); }
    PagePalette(const PagePalette &) = delete;
    PagePalette &operator=(const PagePalette &) = delete;

private:
    SystemDarkOverride m_theme;
    QPalette m_before = QApplication::palette();
};

// A case drawn in either palette, as a test's name: its label, then _Dark or
// _Light (the case and a bool for dark, in that order).
template <typename Info>
std::string inEitherPalette(const Info &info)
{
    return std::string(std::get<0>(info.param).label) + (std::get<1>(info.param) ? "_Dark" : "_Light");
}
