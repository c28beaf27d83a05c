/*
 * Captures a window as a person sees it, then saves it as a PNG. compose either reads the window's
 * rectangle back from the screen or grabs the widget and paints every other visible top-level
 * window over it at its own position. settle keeps composing until two pictures in a row match or
 * time runs out. shoot settles and then saves, while saveNow saves at once and records each
 * written path. closeOverlays clears pin pads, dialogs and other windows before a shot.
 */
#include "shots.h"

#include "ui/lock/pin_pad_widget.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QWidget>

Shooter::Shooter(QWidget *window, QDir out, QString screen)
    : m_window(window)
    , m_out(std::move(out))
    , m_screen(std::move(screen))
{
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    // Runs the event loop until `done` returns true, or returns false once `ms` has passed.
    return QTest::qWaitFor(done, ms);
}

QImage Shooter::compose() const
{
    if (m_fromScreen) {
        if (QScreen *screen = m_window->screen()) {
            const QRect g = m_window->geometry();
            // Reading screen pixels includes whatever lies over the window; with no screen, the
            // widget grab below is used instead.
            return screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage().convertToFormat(QImage::Format_RGB32);
        }
    }
    QImage image = m_window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QPainter p(&image);
    const QPoint origin = m_window->geometry().topLeft();
    // Other windows in the order they were opened: a later one lies above.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == m_window || !w->isVisible() || w->windowType() == Qt::Desktop)
            continue;
        // Positions are relative to the main window: with the window at (100,50) and a dialog at
        // (300,200), the dialog lands at (200,150).
        p.drawPixmap(w->geometry().topLeft() - origin, w->grab());
    }
    return image;
}

void Shooter::settle(int maxMs)
{
    QImage last;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < maxMs) {
        QTest::qWait(150);
        // Widgets queued with deleteLater are destroyed first, so they no longer count as visible
        // in the picture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QImage now = compose();
        // The first pass compares against a null image, so at least two pictures are always taken.
        // Reaching maxMs returns without any notice.
        if (now == last)
            return;
        last = std::move(now);
    }
}

void Shooter::shoot(const QString &name)
{
    settle();
    saveNow(name);
}

void Shooter::saveNow(const QString &name)
{
    // For example, name "home" with screen "1280x800" gives home-1280x800.png.
    const QString path = m_out.filePath(QStringLiteral("%1-%2.png").arg(name, m_screen));
    if (compose().save(path))
        m_written << path;
    else
        QTextStream(stderr) << "Could not write " << path << Qt::endl;
}

void closeOverlays(QWidget *window)
{
    // Closing one overlay can reveal another, so up to five rounds run, stopping at the first
    // round that closes nothing.
    for (int round = 0; round < 5; ++round) {
        bool any = false;
        for (PinPadWidget *pad : window->findChildren<PinPadWidget *>())
            if (!pad->isFinished()) {
                pad->finish();
                any = true;
            }
        // The kit's overlays (alerts, sheets, dialogs) are dialogs: each closes once.
        for (QWidget *w : QApplication::allWidgets()) {
            if (w == window || !w->isVisible())
                continue;
            if (auto *d = qobject_cast<QDialog *>(w)) {
                d->reject();
                any = true;
            } else if (w->isWindow()) {
                w->close();
                any = true;
            }
        }
        if (!any)
            return;
        // The short wait lets closed windows hide before the next round checks isVisible.
        QTest::qWait(50);
    }
}
