#pragma once

#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_theme.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QVariant>
#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

// The router that may take a navigation from `page`: only while the page is
// the router's top page. A page that has closed, or lies under another page,
// starts nothing: late results and the second tap of a double tap end here.
FFRouter *routerForOpenPage(const QWidget *page);

// Text forms of route parameters; an absent value leaves its entry out.
std::optional<QString> intParam(const std::optional<qint64> &value);
std::optional<QString> textParam(const std::optional<QString> &value);
std::optional<QString> boolParam(bool value);

// Decoded route parameters (null when absent or unreadable).
std::optional<qint64> optionalInt(const QVariant &value);
std::optional<QString> optionalText(const QVariant &value);

// A label in the given style (its text shown as written, as every label's).
QLabel *styledLabel(const QString &text, const TextStyle &style, QWidget *parent);
// The page's background in the theme colour.
void paintPageBackground(QWidget *page);

// An application image ("Gi1.png", "error_image.png"), `side` square, cropped
// to fill and clipped to rounded corners. A drawn stand-in takes the place of
// an image the build does not carry.
QPixmap kioskImage(const QString &name, int side, double radius);
// A picture cropped to fill a `side` square with rounded corners; the image
// form may run on any thread.
QImage roundedCover(const QImage &source, int side, double radius);
QPixmap roundedCover(const QPixmap &source, int side, double radius);

// A text style of the "Ubuntu" family.
TextStyle ubuntuStyle(double size, int weight, std::optional<QColor> color = std::nullopt);

// A card's shadow 2 px below it, `blur` wide, in `colour` (the effect's own
// grey when none).
void castShadow(QWidget *card, qreal blur, std::optional<QColor> colour = std::nullopt);

// Any part of a form that keeps its room while hidden.
void keepRoomWhenHidden(QWidget *w);

// A page's body that scrolls when the window is too small for it (a small
// panel, a scaled screen), so that what the page keeps below it, the kiosk
// footer that is the staff's way out above all, always stays on screen.
// Added to `pageLayout` with all the room; returns the body's column.
QVBoxLayout *scrollingBody(QWidget *page, QVBoxLayout *pageLayout);

// A tap on the page outside any field takes the focus away from the field
// (which hides an on-screen keyboard). Installed once per page.
void dropFocusOnTap(QWidget *page);
