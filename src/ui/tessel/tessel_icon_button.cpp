/*
 * A square button that draws one icon over an optional rounded fill and border and runs an async
 * action on each tap. A click reaches onClicked, which sets m_loading and hands the action to the
 * runAction coroutine. Once the awaited action ends, runAction clears the flag and emits
 * actionFinished, so taps in between are dropped. The icon's colour is stored apart from the icon
 * and passed back in paintEvent.
 */
#include "ui/tessel/tessel_icon_button.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <cmath>

TesselIconButton::TesselIconButton(const TesselIcon &icon, FFAsyncAction onPressed, Style style, QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &TesselIconButton::onClicked);
    setButtonIcon(icon);
    setOnPressed(std::move(onPressed));
    setButtonStyle(style);
}

TesselIconButton::TesselIconButton(const TesselIcon &icon, FFAsyncAction onPressed, QWidget *parent)
    : TesselIconButton(icon, std::move(onPressed), Style{}, parent)
{
}

void TesselIconButton::setButtonIcon(const TesselIcon &icon)
{
    // The colour is split off so paintEvent can pass it to pixmap on its own; effectiveIcon() then
    // reports a colourless icon and iconColor() the colour.
    m_effectiveIcon = icon.withoutColor();
    m_iconColor = icon.color;
    update();
}

void TesselIconButton::setOnPressed(FFAsyncAction action)
{
    m_onPressed = std::move(action);
}

void TesselIconButton::setButtonStyle(Style style)
{
    m_style = style;
    // Rounded to whole pixels: a buttonSize of 40.6 gives a fixed 41x41. sizeHint rounds the same
    // way, so the two agree.
    const int side = int(std::lround(m_style.buttonSize));
    setFixedSize(side, side);
    update();
}

QSize TesselIconButton::sizeHint() const
{
    const int side = int(std::lround(m_style.buttonSize));
    return QSize(side, side);
}

void TesselIconButton::onClicked()
{
    // Drops a tap while an earlier action still runs, and any tap on a button without an action.
    if (m_loading || !m_onPressed)
        return;
    m_loading = true;
    emit actionStarted();
    // The returned task is not awaited, so onClicked returns while the action goes on.
    runAction(m_onPressed);
}

QCoro::Task<void> TesselIconButton::runAction(FFAsyncAction action)
{
    // The button may be deleted during the await; the QPointer is then null, and the flag and
    // signal are skipped.
    QPointer<TesselIconButton> self(this);
    const QString where = QStringLiteral("TesselIconButton ") + objectName();
    co_await runGuardedAction(std::move(action), where);
    if (!self)
        co_return;
    self->m_loading = false;
    emit self->actionFinished();
}

void TesselIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double bw = m_style.borderWidth;
    // Inset by half the border width so the stroke, centred on the path, stays inside the widget:
    // a 40x40 button with width 2 gets a path at (1,1) sized 38x38.
    const QRectF r = QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    QPainterPath shape;
    shape.addRoundedRect(r, m_style.borderRadius, m_style.borderRadius);
    if (m_style.fillColor)
        p.fillPath(shape, *m_style.fillColor);
    if (isDown())
        p.fillPath(shape, QColor(0, 0, 0, 30)); // the toolkit's default press highlight
    if (bw > 0) {
        p.setPen(QPen(m_style.borderColor.value_or(Qt::transparent), bw));
        p.drawPath(shape);
    }
    const QPixmap pm = m_effectiveIcon.pixmap(m_iconColor, devicePixelRatioF());
    // Pixel size over the ratio gives the logical size that is centred: 48 pixels at ratio 2 are
    // 24 logical, drawn at (8,8) in a 40-wide button.
    const QSizeF s = QSizeF(pm.size()) / pm.devicePixelRatio();
    p.drawPixmap(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), pm);
}
