#pragma once

#include <QPoint>
#include <QPointingDevice>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <QWindow>

// How a finger reaches the window: a touch screen's points, or the pointer a
// screen without touch makes of them.
enum class Input { pointer, touch };

// Where `w` is shown, in its window's coordinates: its rectangle less what
// the widgets around it cut off.
inline QRect shownRect(const QWidget *w)
{
    const QWidget *window = w->window();
    QRect r(w->mapTo(window, QPoint()), w->size());
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint()), p->size());
    return r & window->rect();
}

// A finger's drag by `by` over 12 frames of the screen (20 ms each): its pace,
// as a hand moves, not a wait for anything to happen.
inline void drag(QWidget *window, QPoint from, QPoint by, Input input)
{
    constexpr int steps = 12;
    constexpr int frameMs = 20;
    if (input == Input::pointer) {
        // Through the window, as the window system hands a pointer's events: to what lies under it.
        QWindow *handle = window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(frameMs);
            QTest::mouseMove(handle, from + by * i / steps);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from + by);
        return;
    }
    static QPointingDevice *screen = QTest::createTouchDevice();
    QTest::touchEvent(window, screen).press(0, from, window);
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(frameMs);
        QTest::touchEvent(window, screen).move(0, from + by * i / steps, window);
    }
    QTest::touchEvent(window, screen).release(0, from + by, window);
}
