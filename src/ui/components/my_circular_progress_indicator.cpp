/*
 * Draws a spinning arc. An animation counts from 0 to 360 over 1.2 seconds; each value becomes the
 * arc's start angle and triggers a repaint. The animation runs only between show and hide events,
 * so a hidden indicator asks for no repaints.
 */
#include "ui/components/my_circular_progress_indicator.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

MyCircularProgressIndicator::MyCircularProgressIndicator(
    double width, double height, const QColor &colour, QWidget *parent)
    : QWidget(parent)
    , m_size(int(std::lround(width)), int(std::lround(height)))
    , m_colour(colour)
{
    setObjectName(QStringLiteral("CircularProgress"));
    setFixedSize(m_size);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(1200);
    // A loop count of -1 repeats the turn without end.
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_angle = v.toReal();
        update();
    });
}

bool MyCircularProgressIndicator::turning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void MyCircularProgressIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void MyCircularProgressIndicator::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

void MyCircularProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    // A fourteenth of the shorter side, but at least 2: a 50 by 50 box gives about 3.57, a 200 by
    // 200 box about 14.29.
    const qreal stroke = qMax<qreal>(2.0, side / 14.0);
    // The square is centred and inset by the stroke on every side, so the thick pen stays inside
    // the widget.
    const QRectF box(
        (width() - side) / 2 + stroke, (height() - side) / 2 + stroke, side - 2 * stroke, side - 2 * stroke);
    // QPainter takes arc angles in sixteenths of a degree; negating the growing angle turns the
    // arc clockwise.
    p.setPen(QPen(m_colour, stroke, Qt::SolidLine, Qt::RoundCap));
    // A 270-degree arc that turns without end.
    p.drawArc(box, int(-m_angle * 16), 270 * 16);
}
