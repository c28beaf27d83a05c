/*
 * Builds the rounded banner image and the footer that shows it aligned left. A left double click
 * on the footer emits lockRequested. When a slot is connected, the footer holds off further
 * requests until lockClosed().
 */
#include "ui/components/varn_footer_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QPixmap varnBannerPixmap(int width, qreal dpr)
{
    const QPixmap source(QStringLiteral(":/images/Powered_by_VARN_v2.png"));
    // A resource that fails to load gives a null pixmap, and no size is computed from it.
    if (source.isNull())
        return {};
    // The height keeps the source's ratio: a 400 by 100 source at width 200 gives 200 by 50, drawn
    // into 400 by 100 device pixels at a ratio of 2.
    const QSize size(width, qRound(double(width) * source.height() / source.width()));
    QPixmap out(size * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 4, 4);
    p.setClipPath(clip);
    p.drawPixmap(QRect(QPoint(0, 0), size), source);
    return out;
}

VarnFooterWidget::VarnFooterWidget(VarnFooterModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<VarnFooterModel>(this, provided))
{
    setObjectName(QStringLiteral("VarnFooter"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("VarnFooterBanner"));
    banner->setPixmap(varnBannerPixmap(200, devicePixelRatioF()));
    // Taps belong to the footer itself.
    banner->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(banner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
}

VarnFooterWidget::~VarnFooterWidget() = default;

void VarnFooterWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || m_lockRunning)
        return;
    // With nothing connected the flag stays false, so each later double click emits again.
    m_lockRunning = isSignalConnected(QMetaMethod::fromSignal(&VarnFooterWidget::lockRequested));
    emit lockRequested();
}
