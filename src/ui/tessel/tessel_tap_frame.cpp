#include "ui/tessel/tessel_tap_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

TesselTapFrame::TesselTapFrame(QWidget *parent)
    : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it; a tap does not take the focus from a field.
    setFocusPolicy(Qt::TabFocus);
}

void TesselTapFrame::whenTapped()
{
    const QPointer<TesselTapFrame> self(this);
    if (onTap)
        onTap();
    if (self)
        emit tapped();
}

void TesselTapFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    // Handed on, as a plain frame's press is: the area it lies in hears it,
    // so a drag from it scrolls that area. Its release comes back here.
    QFrame::mousePressEvent(event);
}

void TesselTapFrame::mouseReleaseEvent(QMouseEvent *event)
{
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_pressed = false;
    if (!tapped) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    whenTapped();
}

void TesselTapFrame::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && !event->isAutoRepeat()) {
        event->accept();
        whenTapped();
        return;
    }
    QFrame::keyPressEvent(event);
}
