#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <string>

// Where `w` is in its window, and the part of it the window shows: its
// rectangle less what the widgets around it cut off.
inline QRect inWindow(const QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint()), w->size());
}

inline QRect shownInWindow(const QWidget *w)
{
    QRect r = inWindow(w);
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        r &= inWindow(p);
    return r & w->window()->rect();
}

inline std::string rectText(const QRect &r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}
