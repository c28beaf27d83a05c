/*
 * Shows a student's photo in a fixed 80 by 80 box. rebuild, run at construction, on a new address
 * and on any app state change, chooses among a placeholder picture (photos switched off or no
 * address), a photo already in the image cache shown at once, and an asynchronous load that later
 * shows the photo or an error picture. A generation counter discards loads overtaken by a later
 * rebuild or load. While the first show is still loading, a PaintHold is kept on the window until
 * the load settles; a photo arriving after the empty loading box was painted fades in.
 */
#include "ui/components/student_image_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "ui/components/network_image.h"
#include "ui/components/paint_hold.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QVariantAnimation>
#include <utility>

namespace {
QPixmap asset(const QString &name)
{
    QPixmap p;
    // A picture missing from the resources leaves the pixmap null, and paintEvent then draws
    // nothing.
    p.load(QStringLiteral(":/images/") + name);
    return p;
}

// Into the image cache at the widget's box, 80 by 80.
QCoro::Task<void> loadAhead(QString address)
{
    // The same size and fit as the widget's box, so rebuild's lookup of the same address can find
    // it in the cache.
    QCoro::Task<QPixmap> loading = loadNetworkImage(address, QSize(80, 80), ImageFit::inside);
    co_await loading;
}
}

void prefetchStudentImage(const std::optional<QString> &imageUrl)
{
    if (!imageUrl || !FFAppState::instance().Settings().personImage())
        return;
    // The same address rebuild will ask for.
    const QString address = emptyIfNullImageUrl(imageUrl, StudentImageWidget::sizeQuery());
    fireAndForget(loadAhead(address), QStringLiteral("student photo ahead"));
}

StudentImageWidget::StudentImageWidget(std::optional<QString> imageUrl, StudentImageModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_imageUrl(std::move(imageUrl))
    , m_model(createModel<StudentImageModel>(this, provided))
{
    setObjectName(QStringLiteral("StudentImage"));
    setFixedSize(80, 80);
    m_fade = new QVariantAnimation(this);
    // The fade raises opacity from 0 to 1 over 500 ms, slowly at first; each step repaints.
    m_fade->setDuration(500);
    m_fade->setEasingCurve(QEasingCurve::InCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toDouble();
        update();
    });
    // Any app state change rebuilds; rebuild returns early when the same photo is already shown or
    // loading.
    connect(&FFAppState::instance(), &FFAppState::changed, this, [this] { rebuild(); });
    rebuild();
}

// Out of line: PaintHold is whole here.
StudentImageWidget::~StudentImageWidget() = default;

void StudentImageWidget::setImageUrl(std::optional<QString> imageUrl)
{
    if (imageUrl == m_imageUrl)
        return;
    m_imageUrl = std::move(imageUrl);
    rebuild();
}

void StudentImageWidget::rebuild()
{
    const bool photos = FFAppState::instance().Settings().personImage();
    if (!photos || !m_imageUrl) {
        // A new generation drops the result of any load still pending, and the hold on the window
        // is released.
        ++m_generation;
        m_hold.reset();
        m_requested.clear();
        m_shown = Shown::placeholder;
        m_pixmap = asset(QStringLiteral("Gi1.png"));
        m_opacity = 1.0;
        update();
        return;
    }
    const QString address = emptyIfNullImageUrl(m_imageUrl, sizeQuery());
    // A placeholder always requests again, so switching photos back on reloads even the same
    // address.
    if (address == m_requested && m_shown != Shown::placeholder)
        return; // the same photo: keep what is shown or loading
    m_requested = address;
    // A cached photo is settled at once: imageSettled is emitted before rebuild returns.
    if (const std::optional<QPixmap> ready = cachedNetworkImage(address, size(), ImageFit::inside)) {
        // Decoded before the box was built: there is nothing to fade in from.
        ++m_generation;
        m_hold.reset();
        m_shown = Shown::photo;
        m_pixmap = *ready;
        m_opacity = 1.0;
        update();
        emit imageSettled();
        return;
    }
    m_shown = Shown::loading;
    m_loadingPainted = false;
    // An empty pixmap: the loading box paints nothing but marks that it reached the screen.
    m_pixmap = QPixmap();
    update();
    fireAndForget(load(address), QStringLiteral("student photo"));
}

QCoro::Task<void> StudentImageWidget::load(QString address)
{
    QPointer<StudentImageWidget> self(this);
    // Each load takes a new generation; any rebuild or load after it changes the counter, so this
    // result is then dropped.
    const int generation = ++m_generation;
    QCoro::Task<QPixmap> loading = loadNetworkImage(address, size(), ImageFit::inside);
    QPixmap pixmap = co_await loading;
    // The widget may have been destroyed while the image loaded.
    if (!self || self->m_generation != generation)
        co_return;
    // A load that yields no image shows the error picture at full opacity.
    if (pixmap.isNull()) {
        self->m_shown = Shown::error;
        self->m_pixmap = asset(QStringLiteral("error_image.png"));
        self->m_opacity = 1.0;
        self->update();
    } else {
        self->m_shown = Shown::photo;
        self->m_pixmap = pixmap;
        // Fades only when the empty box was already painted; a photo that arrives before any paint
        // appears at once.
        if (self->m_loadingPainted) {
            self->m_opacity = 0.0;
            self->m_fade->start();
        } else {
            self->m_opacity = 1.0;
            self->update();
        }
    }
    // Both outcomes release the hold on the window and report the image settled.
    self->m_hold.reset();
    emit self->imageSettled();
}

void StudentImageWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show holds the window, and only while still loading.
    if (std::exchange(m_shownOnce, true) || m_shown != Shown::loading)
        return;
    m_hold = std::make_unique<PaintHold>(window(), kFirstFrameWait);
}

void StudentImageWidget::paintEvent(QPaintEvent *)
{
    if (m_shown == Shown::loading)
        m_loadingPainted = true;
    if (m_pixmap.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    // m_drawn is reused while its source pixmap, state and device pixel ratio are unchanged;
    // otherwise the shared pixmap cache is tried before drawing.
    if (m_drawn.isNull() || m_drawnFrom != m_pixmap.cacheKey() || m_drawnAs != m_shown
        || m_drawn.devicePixelRatio() != ratio) {
        // The placeholder and the error picture are the same for every student.
        const QString key = QStringLiteral("rostela-student-image-%1-%2-%3")
                                .arg(m_pixmap.cacheKey())
                                .arg(int(m_shown))
                                .arg(ratio);
        if (QPixmapCache::find(key, &m_drawn)) {
            m_drawnFrom = m_pixmap.cacheKey();
            m_drawnAs = m_shown;
        }
    }
    if (m_drawn.isNull() || m_drawnFrom != m_pixmap.cacheKey() || m_drawnAs != m_shown
        || m_drawn.devicePixelRatio() != ratio) {
        // Drawn in device pixels: at a ratio of 2 the pixmap is 160 by 160.
        m_drawn = QPixmap(QSize(80, 80) * ratio);
        m_drawn.setDevicePixelRatio(ratio);
        m_drawn.fill(Qt::transparent);
        QPainter p(&m_drawn);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(0, 0, 80, 80);
        QRectF target = box;
        if (m_shown == Shown::placeholder) {
            // Stretched to fill the box.
        } else {
            // Scaled down to fit, never enlarged, centred.
            QSizeF s = m_pixmap.deviceIndependentSize();
            // Example: a 200 by 100 photo scales to 80 by 40, placed at y = 20; a 40 by 40 one
            // stays 40 by 40 at (20, 20).
            if (s.width() > box.width() || s.height() > box.height())
                s.scale(box.size(), Qt::KeepAspectRatio);
            target = QRectF(QPointF(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2), s);
        }
        // The error picture is drawn without the rounded corners.
        if (m_shown != Shown::error) {
            QPainterPath clip;
            clip.addRoundedRect(box, 8, 8);
            p.setClipPath(clip);
        }
        p.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
        p.end();
        m_drawnFrom = m_pixmap.cacheKey();
        m_drawnAs = m_shown;
        // Only the placeholder and error pictures go into the shared cache; a photo's drawing is
        // kept in m_drawn alone.
        if (m_shown != Shown::photo)
            QPixmapCache::insert(QStringLiteral("rostela-student-image-%1-%2-%3")
                                     .arg(m_pixmap.cacheKey())
                                     .arg(int(m_shown))
                                     .arg(ratio),
                m_drawn);
    }
    QPainter p(this);
    // The opacity follows the fade; outside a fade it is 1.
    p.setOpacity(m_opacity);
    p.drawPixmap(QPointF(0, 0), m_drawn);
}
