#pragma once

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

// Notches of a mouse wheel (negative: towards the person, scrolling down) over
// `widget` at `pos` (its centre when absent), handed to its window as the
// window system hands them: the window finds the widget under the pointer and
// an event nobody takes goes on to the parents.
inline void wheelOver(QWidget *widget, int notches = -1, QPoint pos = QPoint(-1, -1))
{
    QWidget *top = widget->window();
    QWindow *window = top->windowHandle();
    if (!window)
        return;
    const QPoint at = pos == QPoint(-1, -1) ? widget->rect().center() : pos;
    QWheelEvent event(QPointF(widget->mapTo(top, at)), QPointF(widget->mapToGlobal(at)), QPoint(),
        QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(window, &event);
}
