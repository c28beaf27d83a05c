#pragma once

#include <QWidget>

class QVariantAnimation;

// A light sweep over the widget below it: a band of white at half opacity
// crossing at an angle of 0.524 radians in 600 ms, ease-in-out. It does not
// take mouse input; it follows its target's size.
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

    QVariantAnimation *m_sweep = nullptr;
    qreal m_progress = -1;
    bool m_looping = false;
};
