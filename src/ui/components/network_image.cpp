#include "ui/components/network_image.h"

#include "core/network_request.h"
#include "ui/ui_logging.h"

#include <QCoroNetworkReply>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QUrl>
#include <memory>

namespace {
QNetworkAccessManager &manager()
{
    static QNetworkAccessManager *nam = [] {
        auto *m = new QNetworkAccessManager;
        auto *cache = new QNetworkDiskCache(m);
        cache->setCacheDirectory(
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images"));
        m->setCache(cache);
        return m;
    }();
    return *nam;
}
}

QCoro::Task<QPixmap> loadNetworkImage(QString address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return QPixmap();
    QPixmap cached;
    if (QPixmapCache::find(address, &cached))
        co_return cached;
    QNetworkRequest request = network_request::make(url, network_request::Kind::Image);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    // Deleted later: the coroutine resumes inside the reply's finished().
    std::unique_ptr<QNetworkReply, QScopedPointerDeleteLater> reply(
        network_request::send(manager(), request, "GET"));
    if (!reply->isFinished())
        co_await reply.get();
    if (reply->error() != QNetworkReply::NoError) {
        qCInfo(lcUi).noquote() << QStringLiteral("Image not loaded: %1").arg(reply->errorString());
        co_return QPixmap();
    }
    QPixmap pixmap;
    if (!pixmap.loadFromData(reply->readAll()))
        co_return QPixmap();
    QPixmapCache::insert(address, pixmap);
    co_return pixmap;
}
