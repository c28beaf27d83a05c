/*
 * Draws the sync bar: a primary-coloured strip with a turning white glyph and a fixed message, all
 * built once in the constructor. Two animations drive it. One turns the glyph through the label's
 * angle; the other fades the whole bar in through an opacity effect. showEvent and hideEvent share
 * m_hiddenFor, so a show soon after a hide resumes the paused turn instead of restarting both
 * animations.
 */
#include "ui/components/sync_status_banner_widget.h"

#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTransform>
#include <QVariantAnimation>

namespace {
// A label that draws its glyph turned by an angle.
class SpinnerLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // Degrees, set by the turn animation; paintEvent rotates about the label's centre by this
    // much.
    qreal angle = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(angle);
        const QPixmap pm = pixmap();
        // Uses the device-independent size, so a pixmap made at a ratio of 2 is centred by its
        // logical size: a 20 glyph is drawn from -10,-10 around the centre.
        const QSizeF s = pm.deviceIndependentSize();
        p.drawPixmap(QPointF(-s.width() / 2, -s.height() / 2), pm);
    }
};
}

SyncStatusBannerWidget::SyncStatusBannerWidget(SyncStatusBannerModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<SyncStatusBannerModel>(this, provided))
{
    setObjectName(QStringLiteral("SyncStatusBanner"));
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    // The glyph (20) sits in a 24 box: 20 before it and 10 after it.
    row->setContentsMargins(18, 0, 0, 0);
    // The spacing of 8, plus the 2 left on the glyph's right inside its 24 box, gives the 10 after
    // it.
    row->setSpacing(8);

    auto *spinner = new SpinnerLabel(this);
    spinner->setObjectName(QStringLiteral("SyncStatusBannerSpinner"));
    spinner->setFixedSize(24, 24);
    spinner->setPixmap(TesselIcon::solid(0xF110, 20).pixmap(QColor(Qt::white), devicePixelRatioF()));
    m_spinner = spinner;
    row->addWidget(spinner);

    m_text = new MessageLabel(QStringLiteral("Fetching latest data\u2026"), this);
    m_text->setObjectName(QStringLiteral("SyncStatusBannerText"));
    TextStyle style;
    style.fontFamily = QStringLiteral("Ubuntu");
    style.fontSize = 16;
    style.fontWeight = 500;
    style.color = QColor(Qt::white);
    m_text->setFont(style.font());
    m_text->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(m_text);
    row->addStretch(1);

    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(600);
    // -1 loops until stopped; with InOutCubic each turn slows near 0 and 360 degrees.
    m_turn->setLoopCount(-1);
    m_turn->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [spinner](const QVariant &v) {
        spinner->angle = v.toReal();
        spinner->update();
    });

    auto *effect = new QGraphicsOpacityEffect(this);
    // The bar stays fully opaque until the first showEvent starts the fade from 0.
    effect->setOpacity(1.0);
    setGraphicsEffect(effect);
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(600);
    m_fade->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, effect,
        [effect](const QVariant &v) { effect->setOpacity(v.toReal()); });
}

SyncStatusBannerWidget::~SyncStatusBannerWidget() = default;

QString SyncStatusBannerWidget::text() const
{
    return m_text->text();
}

void SyncStatusBannerWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), TesselTheme::of(this).primary());
}

bool SyncStatusBannerWidget::fading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

bool SyncStatusBannerWidget::turning() const
{
    return m_turn->state() == QAbstractAnimation::Running;
}

void SyncStatusBannerWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Example: hidden at 0 ms and shown at 60 ms is no gap; shown at 150 ms, the turn restarts and
    // the bar fades in again.
    const bool noGap = m_hiddenFor.isValid() && m_hiddenFor.elapsed() < kReshowGraceMs;
    // Invalidated at every show, so only the hide just before this show counts.
    m_hiddenFor.invalidate();
    // The turn is paused only when hideEvent caught it running; otherwise both animations restart.
    if (noGap && m_turn->state() == QAbstractAnimation::Paused) {
        m_turn->resume();
        return;
    }
    m_turn->stop();
    m_turn->start();
    m_fade->stop();
    m_fade->start();
}

void SyncStatusBannerWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Pausing keeps the angle, so a quick reshow continues the spin from where it stopped.
    if (m_turn->state() == QAbstractAnimation::Running)
        m_turn->pause();
    m_hiddenFor.start();
}
