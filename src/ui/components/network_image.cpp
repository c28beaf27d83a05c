#include "ui/components/network_image.h"

#include "core/async.h"
#include "core/network_request.h"
#include "ui/components/photo_disk_cache.h"
#include "ui/ui_logging.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QDebug>
#include <QFuture>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmapCache>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

namespace {
PhotoDiskCache *newDiskCache()
{
    auto *cache = new PhotoDiskCache;
    cache->setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images"));
    return cache;
}

// The disk cache made ready by prepareNetworkImages, when it was called.
std::optional<QFuture<PhotoDiskCache *>> &preparedCache()
{
    static std::optional<QFuture<PhotoDiskCache *>> prepared;
    return prepared;
}

// Set on the GUI thread when the first picture is asked for: the disk cache
// is prepared before then or not at all.
bool s_managerMade = false;

// The photos' network manager and disk cache live on a thread of their own,
// so a check-in's GUI thread neither builds the request, nor reads the answer,
// nor writes the cache's file (a slow disk would hold the kiosk's screen).
struct PhotoThread
{
    QThread thread;
    QObject *context = nullptr; // lives on `thread`: the loads run in it
};

PhotoThread *s_photoThread = nullptr;

void stopPhotoThread()
{
    if (!s_photoThread)
        return;
    s_photoThread->thread.quit();
    s_photoThread->thread.wait();
    delete s_photoThread;
    s_photoThread = nullptr;
}

// Made with the first picture asked for; ended with the application.
QObject *photoContext()
{
    if (!s_photoThread) {
        s_photoThread = new PhotoThread;
        s_photoThread->thread.setObjectName(QStringLiteral("Photos"));
        auto *context = new QObject;
        context->moveToThread(&s_photoThread->thread);
        // Deleted on its own thread as that ends, with the manager and the cache it holds.
        QObject::connect(&s_photoThread->thread, &QThread::finished, context, &QObject::deleteLater);
        s_photoThread->context = context;
        s_photoThread->thread.start();
        qAddPostRoutine(stopPhotoThread);
    }
    return s_photoThread->context;
}

// On the photo thread only.
QNetworkAccessManager &manager()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        auto *m = new QNetworkAccessManager(s_photoThread->context);
        if (!preparedCache()) {
            m->setCache(newDiskCache());
        } else if (preparedCache()->isFinished()) {
            m->setCache(preparedCache()->result());
        } else {
            // Photos asked for meanwhile go to the network, the ones after through the cache.
            preparedCache()->then(m, [m](PhotoDiskCache *cache) { m->setCache(cache); });
        }
        nam = m;
    }
    return *nam;
}

// What an answer brought: its bytes, or why it was refused.
struct Received
{
    QByteArray bytes;
    bool tooLarge = false;
};

// What the reply may hold for us at once: the network thread stops reading
// the socket while that much waits, so an answer without a length never
// piles up in memory faster than it is counted.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// Reads `reply` as it arrives and aborts it once it says or shows that it is
// larger than a picture may be, so a huge answer is never held whole: its
// length as sent, and the bytes as they arrive (with a length or without).
void readCapped(QNetworkReply *reply, const std::shared_ptr<Received> &received)
{
    reply->setReadBufferSize(kReadBufferBytes);
    const auto refuse = [reply, received] {
        if (received->tooLarge)
            return;
        received->tooLarge = true;
        received->bytes.clear();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > kNetworkImageMaxBytes)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [refuse](qint64 bytesReceived, qint64) {
        if (bytesReceived > kNetworkImageMaxBytes)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, received, refuse] {
        if (received->tooLarge)
            return;
        if (received->bytes.size() + reply->bytesAvailable() > kNetworkImageMaxBytes)
            return refuse();
        received->bytes += reply->readAll();
    });
}

// A refused picture is not kept for the next time: the cache would hand it
// out again, to be refused again. On the photo thread.
void forget(const QUrl &url)
{
    if (QAbstractNetworkCache *cache = manager().cache())
        cache->remove(url);
}

// The size a picture of `size` is decoded at: scaled down into `box` as `fit`
// says, never enlarged.
QSize decodedSize(QSize size, QSize box, ImageFit fit)
{
    if (size.isEmpty() || box.isEmpty())
        return size;
    const double across = double(box.width()) / size.width();
    const double down = double(box.height()) / size.height();
    const double scale = fit == ImageFit::inside ? std::min(across, down) : std::max(across, down);
    if (scale >= 1.0)
        return size;
    return QSize(std::max(1, qRound(size.width() * scale)), std::max(1, qRound(size.height() * scale)));
}

} // namespace

// The header's size is checked before a pixel is decoded: a small file can
// claim a picture of gigabytes.
bool pictureWithinLimits(const QByteArray &bytes)
{
    if (bytes.size() > kNetworkImageMaxBytes)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    return size.isValid() && qint64(size.width()) * size.height() <= kNetworkImageMaxPixels;
}

QImage decodeBoundedImage(const QByteArray &bytes, QSize box, ImageFit fit)
{
    if (!pictureWithinLimits(bytes))
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (const QSize shown = decodedSize(size, box, fit); shown != size)
        reader.setScaledSize(shown);
    return reader.read();
}

namespace {

// On the photo thread; `window` is the time rule, read on the GUI thread
// that owns the settings.
QCoro::Task<std::shared_ptr<Received>> fetch(QUrl url, std::chrono::milliseconds window)
{
    QNetworkRequest request = network_request::make(url, network_request::Kind::Image);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    auto received = std::make_shared<Received>();
    // Deleted later: the coroutine resumes inside the reply's finished().
    std::unique_ptr<QNetworkReply, QScopedPointerDeleteLater> reply(
        network_request::send(manager(), request, "GET", window));
    readCapped(reply.get(), received);
    if (!reply->isFinished())
        co_await reply.get();
    if (received->tooLarge) {
        qCInfo(lcUi).noquote() << QStringLiteral("Image not loaded: larger than %1 bytes").arg(kNetworkImageMaxBytes);
        forget(url);
        co_return std::shared_ptr<Received>();
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcUi).noquote() << QStringLiteral("Image not loaded: %1").arg(reply->errorString());
        co_return std::shared_ptr<Received>();
    }
    if (received->bytes.size() + reply->bytesAvailable() > kNetworkImageMaxBytes) {
        forget(url);
        co_return std::shared_ptr<Received>();
    }
    received->bytes += reply->readAll();
    co_return received;
}
}

namespace {
// The key of a picture in the pixmap cache: one entry per address and shown
// size, so the same photo in another box is decoded for that box.
QString cacheKey(const QString &address, QSize box, ImageFit fit)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QSize pixels = (QSizeF(box) * ratio).toSize();
    return QStringLiteral("%1 %2x%3 %4").arg(address).arg(pixels.width()).arg(pixels.height()).arg(int(fit));
}

// The loads under way, by cache key: a second asker joins the first.
QHash<QString, QFuture<QPixmap>> &loadsUnderWay()
{
    static QHash<QString, QFuture<QPixmap>> loads;
    return loads;
}

// On the photo thread: the picture fetched and decoded (on a pool thread),
// or a null image; the promise ends either way. Started detached, it catches
// everything itself: the error reporter belongs to the GUI thread.
QCoro::Task<void> fetchAndDecodeThere(
    QUrl url, QSize pixels, ImageFit fit, std::chrono::milliseconds window, std::shared_ptr<QPromise<QImage>> promise)
{
    QImage image;
    try {
        QCoro::Task<std::shared_ptr<Received>> fetching = fetch(url, window);
        const std::shared_ptr<Received> received = co_await fetching;
        if (received) {
            QFuture<QImage> decoding = onPoolThread(
                [bytes = std::move(received->bytes), pixels, fit] { return decodeBoundedImage(bytes, pixels, fit); });
            image = co_await decoding;
            if (image.isNull()) {
                qCInfo(lcUi).noquote() << QStringLiteral("Image not loaded: no picture, or more than %1 pixels")
                                              .arg(kNetworkImageMaxPixels);
                forget(url);
            }
        }
    } catch (...) {
        qCInfo(lcUi).noquote() << QStringLiteral("Image not loaded: the load failed");
    }
    promise->addResult(image);
    promise->finish();
}

QCoro::Task<QPixmap> fetchAndDecode(QUrl url, QSize box, ImageFit fit, QString key)
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QSize pixels = (QSizeF(box) * ratio).toSize();
    auto promise = std::make_shared<QPromise<QImage>>();
    promise->start();
    QFuture<QImage> loaded = promise->future();
    s_managerMade = true;
    QMetaObject::invokeMethod(photoContext(),
        [url, pixels, fit, window = network_request::limitFor(), promise] {
            fetchAndDecodeThere(url, pixels, fit, window, promise);
        });
    const QImage image = co_await loaded;
    if (image.isNull())
        co_return QPixmap();
    const QPixmap pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(key, pixmap);
    co_return pixmap;
}
}

void prepareNetworkImages()
{
    if (preparedCache() || s_managerMade || !qGuiApp)
        return;
    QThread *photos = photoContext()->thread();
    preparedCache() = onPoolThread([photos] {
        PhotoDiskCache *cache = newDiskCache();
        // Its size is learnt here, not by a walk on the pool after the first photo.
        cache->learnSize();
        // The decoder's plugin is loaded here rather than at the first photo.
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (pixel.save(&buffer, "JPG"))
            (void)decodeBoundedImage(bytes, QSize(1, 1), ImageFit::inside);
        cache->moveToThread(photos);
        return cache;
    });
}

std::optional<QPixmap> cachedNetworkImage(const QString &address, QSize box, ImageFit fit)
{
    QPixmap cached;
    if (QPixmapCache::find(cacheKey(address, box, fit), &cached))
        return cached;
    return std::nullopt;
}

QCoro::Task<QPixmap> loadNetworkImage(QString address, QSize box, ImageFit fit)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return QPixmap();
    const QString key = cacheKey(address, box, fit);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        co_return cached;
    if (const auto under = loadsUnderWay().constFind(key); under != loadsUnderWay().cend()) {
        QFuture<QPixmap> joined = *under;
        co_return co_await joined;
    }
    QPromise<QPixmap> promise;
    promise.start();
    loadsUnderWay().insert(key, promise.future());
    QPixmap pixmap;
    try {
        QCoro::Task<QPixmap> loading = fetchAndDecode(url, box, fit, key);
        pixmap = co_await loading;
    } catch (...) {
        qCInfo(lcUi).noquote() << QStringLiteral("Image not loaded: the load failed");
    }
    loadsUnderWay().remove(key);
    promise.addResult(pixmap);
    promise.finish();
    co_return pixmap;
}
