#pragma once

#include <QDialog>
#include <QList>
#include <QRect>

class QPainter;

// The layer that dims the page under a dialog or a sheet.
void paintBarrier(QPainter &painter, const QRect &rect);

// What every overlay of the kit is: a dimmed layer laid over its host (the
// window, or a page) that follows the host's size, takes every tap and every
// key so nothing below reacts, and closes once. The kit's dialog, the result
// sheets, the kiosk's alerts and the staff's boxes lie on it; each says what
// a tap beside its content and which keys do.
class TesselOverlay : public QDialog
{
    Q_OBJECT

public:
    // What the overlay is to a scan that comes while it is up on the kiosk.
    enum class Cover {
        staff, // no scan may close it: scans wait, and not for long
        timed, // it closes by itself: scans wait for it
        studentTap, // it waits for a student's tap: a newer scan closes it as that tap would
    };

    Cover cover() const { return m_cover; }
    void setCover(Cover cover) { m_cover = cover; }
    // A newer scan came: a cover waiting for a student's tap closes as its
    // "Ok" would. Anything else stays. Returns whether it closed.
    bool giveWayToNewerScan();

    bool isClosed() const { return m_closed; }
    // Closes it once: hidden, then finished(result) and overlayClosed();
    // a second call does nothing.
    void done(int result) override;

    // The overlays now up over the window of `context` that the window holds
    // itself (each of them covers everything), bottom first.
    static QList<TesselOverlay *> overWindow(const QWidget *context);

    // Whether an overlay may still open for `context` over its window: not
    // when it is (or lies in) a page its router no longer has on top, closed
    // with its deletion a turn away or under another, so an outcome that comes
    // late never covers the page that took its place. A context in no page
    // of a router may.
    static bool mayOpenFor(const QWidget *context);

signals:
    void overlayClosed();

protected:
    // Lies over `host` (none: a window of its own, for a dialog without a page).
    explicit TesselOverlay(QWidget *host);

    // Its place over the host; called whenever the host changes size.
    virtual void followHost();
    // A press on the overlay that no control of its own took.
    virtual void pressed(QMouseEvent *event);
    // A key that reached the overlay; none goes further.
    virtual void keyPressed(QKeyEvent *event);

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    Cover m_cover = Cover::staff;
    bool m_closed = false;
};

// The overlays of type T now up over the window of `context`, topmost last.
template <typename T> QList<T *> openOverlays(const QWidget *context)
{
    QList<T *> out;
    for (TesselOverlay *o : TesselOverlay::overWindow(context))
        if (auto *t = qobject_cast<T *>(o))
            out.append(t);
    return out;
}
