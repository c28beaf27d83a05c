#pragma once

#include <QPoint>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <QWindow>

// How a finger reaches the window: a touch screen's points, or the pointer a
// screen without touch makes of them.
enum class Input { pointer, touch };

// The touch screen the tests' touch points come from.
inline QPointingDevice *touchScreen()
{
    static QPointingDevice *screen = QTest::createTouchDevice();
    return screen;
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
    QPointingDevice *screen = touchScreen();
    QTest::touchEvent(window, screen).press(0, from, window);
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(frameMs);
        QTest::touchEvent(window, screen).move(0, from + by * i / steps, window);
    }
    QTest::touchEvent(window, screen).release(0, from + by, window);
}
