#include "ui/pages/main/shimmer_overlay.h"

#include <QEasingCurve>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QtMath>
#include <cmath>

namespace {
constexpr double kAngle = 0.524;
constexpr int kSweepMs = 600;
const QColor kLight(255, 255, 255, 0x80);

// The sweep's direction, and the distance along it from the top left corner to the bottom right.
QPointF direction()
{
    return { qCos(kAngle), qSin(kAngle) };
}

double spanOf(QSize size)
{
    const QPointF dir = direction();
    return size.width() * dir.x() + size.height() * dir.y();
}

// The band's centre along the sweep at `progress`: from before the top left corner to past the bottom right.
double centreAt(double span, qreal progress)
{
    return -span * 0.5 + progress * span * 2.0;
}

// The centre goes from half a span before the widget to half a span past it, and the band reaches a
// quarter of a span either side of it: some of the band lies over the widget while the progress is
// between an eighth and seven eighths, whatever the size (-1: no sweep).
bool bandShown(qreal progress)
{
    return progress > 0.125 && progress < 0.875;
}

// When in a sweep the band first comes over the widget, in ms.
int enterMs(const QEasingCurve &curve)
{
    int ms = 0;
    while (ms < kSweepMs && !bandShown(curve.valueForProgress(double(ms) / kSweepMs)))
        ++ms;
    return ms;
}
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
    m_sweep->setDuration(kSweepMs);
    m_sweep->setEasingCurve(QEasingCurve::InOutQuad);
    // Half of each sweep's time the band lies wholly outside, where a frame would show nothing new:
    // none is painted then, and between two sweeps of a repeat the sweep sleeps until the band comes in.
    m_enterMs = enterMs(m_sweep->easingCurve());
    m_asleep = new QTimer(this);
    m_asleep->setSingleShot(true);
    m_asleep->setTimerType(Qt::PreciseTimer);
    connect(m_asleep, &QTimer::timeout, this, [this] {
        m_sweep->setCurrentTime(m_wakeAt);
        m_sweep->resume();
    });
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const bool wasShown = bandShown(m_progress);
        m_progress = v.toReal();
        const bool shown = bandShown(m_progress);
        if (wasShown || shown)
            update();
        if (wasShown && !shown && m_sweep->loopCount() < 0 && m_sweep->state() == QAbstractAnimation::Running) {
            const int now = m_sweep->currentLoopTime();
            m_wakeAt = (m_sweep->currentLoop() + 1) * kSweepMs + m_enterMs;
            m_sweep->pause();
            m_asleep->start(kSweepMs - now + m_enterMs);
        }
    });
    connect(m_sweep, &QVariantAnimation::finished, this, [this] {
        m_progress = -1;
        update();
    });
}

void ShimmerOverlay::start(int loops)
{
    m_asleep->stop();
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
    m_asleep->stop();
    m_sweep->stop();
    m_progress = -1;
    update();
}

bool ShimmerOverlay::running() const
{
    return m_sweep->state() != QAbstractAnimation::Stopped; // asleep between two sweeps too
}

bool ShimmerOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

const QImage &ShimmerOverlay::band()
{
    const double span = spanOf(size());
    const QSize cover(
        int(std::ceil(span * 2 * direction().x())) + width(), int(std::ceil(span * 2 * direction().y())) + height());
    if (m_band.size() == cover && m_band.devicePixelRatio() == devicePixelRatioF())
        return m_band;
    // The band halfway along the sweep; the image reaches as far as the widget's corners can be moved
    // from it, a whole span either way.
    m_bandCentre = centreAt(span, 0.5);
    m_bandOrigin = -QPoint(int(std::ceil(span * direction().x())), int(std::ceil(span * direction().y())));
    const qreal ratio = devicePixelRatioF();
    m_band = QImage(cover * ratio, QImage::Format_ARGB32_Premultiplied);
    m_band.setDevicePixelRatio(ratio);
    m_band.fill(Qt::transparent);
    const QPointF dir = direction();
    QLinearGradient g(dir * (m_bandCentre - span * 0.25), dir * (m_bandCentre + span * 0.25));
    g.setColorAt(0.0, Qt::transparent);
    g.setColorAt(0.5, kLight);
    g.setColorAt(1.0, Qt::transparent);
    QPainter p(&m_band);
    p.translate(-m_bandOrigin);
    p.fillRect(QRect(m_bandOrigin, cover), g);
    return m_band;
}

void ShimmerOverlay::paintEvent(QPaintEvent *)
{
    // The band travels along the sweep's direction from before the left edge to past the right.
    if (!bandShown(m_progress))
        return;
    const double centre = centreAt(spanOf(size()), m_progress);
    const QImage &image = band();
    const QPointF shift = direction() * (centre - m_bandCentre);
    QPainter p(this);
    p.drawImage(m_bandOrigin + shift.toPoint(), image);
}
