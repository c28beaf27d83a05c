#pragma once

#include <QImage>
#include <QWidget>

class QTimer;
class QVariantAnimation;

// A light sweep over the widget below it: a band of white at half opacity
// crossing at an angle of 0.524 radians in 600 ms, ease-in-out. It does not
// take mouse input; it follows its target's size. The band is drawn once for
// a size, and each frame lays that image at the band's place: a frame is a
// copy of pixels, with no gradient worked out, and no pool of painting threads
// for the GUI thread to wait on (a gradient over a hundred rows or more is
// shared out among them).
class ShimmerOverlay : public QWidget
{
    Q_OBJECT

public:
    explicit ShimmerOverlay(QWidget *target);

    // One sweep from the start.
    void playOnce();
    // Sweeps from the start again and again until stopped.
    void repeat();
    void stop();
    bool running() const;
    bool looping() const { return m_looping; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void start(int loops);
    // The band with its centre at `m_bandCentre` along the sweep, over all the places it takes.
    const QImage &band();

    QVariantAnimation *m_sweep = nullptr;
    QTimer *m_asleep = nullptr; // between two sweeps of a repeat
    int m_enterMs = 0; // when in a sweep the band comes over the widget
    int m_wakeAt = 0; // where the sweep goes on from, when it wakes
    QImage m_band;
    QPoint m_bandOrigin; // where the image's top left lies when the band is at m_bandCentre
    double m_bandCentre = 0;
    qreal m_progress = -1;
    bool m_looping = false;
};
