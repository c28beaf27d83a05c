#include "ui/pages/main/shimmer_overlay.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

namespace {
constexpr double kAngle = 0.524;
const QColor kLight(255, 255, 255, 0x80);
}

ShimmerOverlay::ShimmerOverlay(QWidget *target)
    : QWidget(target)
{
    setObjectName(QStringLiteral("Shimmer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(target->rect());
    target->installEventFilter(this);
    m_sweep = new QVariantAnimation(this);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(600);
    m_sweep->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    connect(m_sweep, &QVariantAnimation::finished, this, [this] {
        m_progress = -1;
        update();
    });
}

void ShimmerOverlay::start(int loops)
{
    m_sweep->stop();
    m_sweep->setLoopCount(loops);
    raise();
    show();
    m_sweep->start();
}

void ShimmerOverlay::playOnce()
{
    m_looping = false;
    start(1);
}

void ShimmerOverlay::repeat()
{
    m_looping = true;
    start(-1);
}

void ShimmerOverlay::stop()
{
    m_looping = false;
    m_sweep->stop();
    m_progress = -1;
    update();
}

bool ShimmerOverlay::running() const
{
    return m_sweep->state() == QAbstractAnimation::Running;
}

bool ShimmerOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ShimmerOverlay::paintEvent(QPaintEvent *)
{
    if (m_progress < 0)
        return;
    // The band travels along the sweep's direction from before the left edge to past the right.
    const QPointF dir(qCos(kAngle), qSin(kAngle));
    const double span = width() * dir.x() + height() * dir.y();
    const double centre = -span * 0.5 + m_progress * span * 2.0;
    const QPointF a = dir * (centre - span * 0.25);
    const QPointF b = dir * (centre + span * 0.25);
    QLinearGradient g(a, b);
    g.setColorAt(0.0, Qt::transparent);
    g.setColorAt(0.5, kLight);
    g.setColorAt(1.0, Qt::transparent);
    QPainter p(this);
    p.fillRect(rect(), g);
}
