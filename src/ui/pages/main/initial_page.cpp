#include "ui/pages/main/initial_page.h"

#include "core/async.h"
#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/tessel_theme.h"

#include <QFuture>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace {
const QString kSplashImage = QStringLiteral(":/images/Powered_by_VARN_v2.png");

// The image is a PNG, which Qt reads itself: asked by its name alone, the
// reader first loads every image-format plugin (and the libraries they need)
// to ask each whether it reads PNG.
QImage readSplashImage()
{
    QImageReader reader(kSplashImage, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QFuture<QImage> &splashBeingRead()
{
    static QFuture<QImage> reading;
    return reading;
}

const QString kSplashKey = QStringLiteral("rostela-splash");

// Read once: the start's window and the first route show the same splash.
QPixmap splashImage()
{
    QPixmap image;
    if (QPixmapCache::find(kSplashKey, &image))
        return image;
    QFuture<QImage> &reading = splashBeingRead();
    const QImage read = reading.isValid() ? reading.result() : readSplashImage();
    reading = QFuture<QImage>();
    image = read.isNull() ? QPixmap(kSplashImage) : QPixmap::fromImage(read);
    if (!image.isNull())
        QPixmapCache::insert(kSplashKey, image);
    return image;
}

// Full screen in primaryBackground; the image centred at 0.62 of the width.
// The image is painted here rather than by a label, whose size hint measures
// a font: the splash needs no text, so the first frame waits for no font set-up.
class SplashView : public QWidget
{
public:
    SplashView()
    {
        setObjectName(QStringLiteral("splash"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, TesselTheme::of(this).primaryBackground());
        setPalette(pal);
        m_image = splashImage();
        if (m_image.isNull()) {
            // No image in this build: the name stands in.
            auto *name = new QLabel(QStringLiteral("Rostela"), this);
            name->setAlignment(Qt::AlignCenter);
            TextStyle st = TesselTheme::of(this).displaySmall();
            name->setFont(st.font());
            name->setStyleSheet(QStringLiteral("color: %1;").arg(st.colorOr(Qt::black).name()));
            auto *layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(name);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_image.isNull())
            return;
        const int wide = qMax(1, int(width() * 0.62));
        if (m_scaled.width() != wide)
            m_scaled = m_image.scaledToWidth(wide, Qt::SmoothTransformation);
        QPainter painter(this);
        painter.drawPixmap(QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, m_scaled.size(), rect()), m_scaled);
    }

private:
    QPixmap m_image;
    QPixmap m_scaled;
};
}

void prepareSplashImage()
{
    QFuture<QImage> &reading = splashBeingRead();
    QPixmap read;
    if (!reading.isValid() && !QPixmapCache::find(kSplashKey, &read))
        reading = onPoolThread([] { return readSplashImage(); });
}

QWidget *makeSplashView()
{
    return new SplashView;
}

InitialPage::InitialPage(FFPageBuilder loginBuilder, FFParameters params, QWidget *parent)
    : QWidget(parent), m_loginBuilder(std::move(loginBuilder)), m_params(std::move(params))
{
    setObjectName(QStringLiteral("_initialize"));
    m_layout = new QStackedLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&AppStateNotifier::instance(), &AppStateNotifier::changed, this, &InitialPage::refresh);
    refresh();
}

bool InitialPage::showingSplash() const
{
    return m_splash && m_layout->currentWidget() == m_splash;
}

void InitialPage::refresh()
{
    if (AppStateNotifier::instance().showSplashImage()) {
        if (!m_splash) {
            m_splash = new SplashView;
            m_layout->addWidget(m_splash);
        }
        m_layout->setCurrentWidget(m_splash);
        return;
    }
    if (m_login)
        return;
    m_login = m_loginBuilder ? m_loginBuilder(FFParameters(QStringLiteral("Login"), m_params.location(),
                                                           m_params.extraMap()))
                             : new QWidget;
    m_layout->addWidget(m_login);
    m_layout->setCurrentWidget(m_login);
    if (m_splash) {
        m_layout->removeWidget(m_splash);
        m_splash->deleteLater();
        m_splash = nullptr;
    }
}
