/*
 * Holds the drawing and layout pieces shared by the settings pages. SettingsSwitch and
 * RoundCheckBox are checkable buttons fixed at their touch-sized hints. They paint themselves from
 * the theme and their checked state on each paint event. settingsText and settingsDivider take
 * their colours from the theme's primary text colour with an alpha. settingsPageColumn chains a
 * page's frame: background, focus drop, icon bar, then scrollingColumn, whose returned layout is
 * where the page adds its rows.
 */
#include "ui/pages/settings/settings_controls.h"

#include "ui/components/icon_bar_widget.h"
#include "ui/components/page_common.h"
#include "ui/pages/page_icon_bar.h"
#include "ui/tessel/tessel_icon.h"

#include <QBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

SettingsSwitch::SettingsSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The size is pinned to the hint, so layouts never stretch the control away from the geometry
    // paintEvent expects.
    setFixedSize(sizeHint());
}

QSize SettingsSwitch::sizeHint() const
{
    return QSize(52, kTouchHeight);
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    const TesselTheme &theme = TesselTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 24-high track across the middle of a finger's height.
    const QRectF track(2, (height() - 24) / 2.0, width() - 4, 24);
    // A radius of half the height gives the track fully round ends.
    const double radius = track.height() / 2;
    p.setPen(isChecked() ? Qt::NoPen : QPen(theme.secondary(), 1.5));
    p.setBrush(isChecked() ? theme.primary() : theme.accent4());
    p.drawRoundedRect(track, radius, radius);
    // The knob is 18 across (24 − 6), inset 3 inside the track. Checked, it starts at 50 − 3 − 18
    // = 29 for the 52-wide switch; unchecked, it starts at 5.
    const double knob = track.height() - 6;
    const double x = isChecked() ? track.right() - 3 - knob : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(Qt::white) : theme.secondary());
    p.drawEllipse(QRectF(x, track.top() + 3, knob, knob));
}

RoundCheckBox::RoundCheckBox(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize RoundCheckBox::sizeHint() const
{
    return QSize(kTouchHeight, kTouchHeight);
}

void RoundCheckBox::paintEvent(QPaintEvent *)
{
    const TesselTheme &theme = TesselTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A circle of 22 in the middle of its tap area.
    const QRectF circle(QPointF(width() / 2.0 - 11, height() / 2.0 - 11), QSizeF(22, 22));
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.primary());
        p.drawEllipse(circle);
        const QPixmap tick = TesselIcon::solid(0xF00C, 13).pixmap(QColor(Qt::white), devicePixelRatioF());
        // Centring by the device-independent size places the tick in the middle at any pixel
        // ratio.
        const QSizeF size = tick.deviceIndependentSize();
        p.drawPixmap(QPointF(circle.center().x() - size.width() / 2, circle.center().y() - size.height() / 2), tick);
    } else {
        p.setPen(QPen(theme.primaryText(), 2));
        p.setBrush(Qt::NoBrush);
        // Shrinking by 1 on each side keeps the 2-pixel pen within the 22 circle's bounds.
        p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}

TextStyle settingsText(const QWidget *context, double size, int weight, double opacity)
{
    const TesselTheme &theme = TesselTheme::of(context);
    TextStyle s = theme.bodyMedium();
    s.fontSize = size;
    s.fontWeight = weight;
    QColor c = theme.primaryText();
    // Opacity runs from 0 to 1; the row descriptions use 0.5 for half-transparent text.
    c.setAlphaF(float(opacity));
    s.color = c;
    return s;
}

QFrame *settingsDivider(QWidget *parent, double opacity, int thickness)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QStringLiteral("SettingsDivider"));
    line->setFixedHeight(thickness);
    QColor c = TesselTheme::of(parent).primaryText();
    c.setAlphaF(float(opacity));
    // A QFrame paints no background by itself; auto-fill makes it fill with the Window colour set
    // below, so it shows as a solid bar `thickness` high.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, c);
    line->setPalette(pal);
    return line;
}

QBoxLayout *scrollingColumn(QWidget *page, QBoxLayout *pageLayout, int margin)
{
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("SettingsScroll"));
    // The content follows the viewport's width, and with the horizontal bar off, a row never
    // scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("SettingsColumn"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(margin, 10, margin, 10);
    column->setSpacing(0);
    // Top alignment keeps a short page's rows at the top instead of spread over the height.
    column->setAlignment(Qt::AlignTop);
    scroll->setWidget(content);
    // Stretch 1 gives the scroll area all the height left under the icon bar.
    pageLayout->addWidget(scroll, 1);
    return column;
}

QBoxLayout *settingsPageColumn(QWidget *page, IconBarModel *iconBarModel)
{
    paintPageBackground(page);
    dropFocusOnTap(page);
    return scrollingColumn(page, pageBelowIconBar(page, iconBarModel, IconBarOptions()));
}
