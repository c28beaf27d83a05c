#include "core/network_request.h"

#include "core/installation_settings.h"

#include <QHostAddress>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace network_request {

namespace {

constexpr const char *kTimedOut = "rostelaTimedOut";
// A body of many megabytes gets one more second for each this many bytes
// (about 1 Mbit/s), on top of the installation's limit.
constexpr qint64 kSlowestUploadBytesPerSecond = 128 * 1024;

// Qt's own transfer timeout restarts with every byte, so a server that
// drips its answer would hold the request for ever: this one does not.
QNetworkReply *limited(QNetworkReply *reply, std::chrono::milliseconds limit)
{
    // A child of the reply: it ends with it, and its abort finishes the reply
    // from inside the timer, where the waiting code may delete the reply only later.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        if (reply->isFinished())
            return;
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(limit);
    return reply;
}

} // namespace

QNetworkRequest make(const QUrl &url, Kind kind)
{
    QNetworkRequest request(url);
    switch (kind) {
    case Kind::Credentials:
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        break;
    case Kind::Image:
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        break;
    }
    // The whole-request limit of send() is the only one: no inactivity timeout besides it.
    request.setTransferTimeout(0);
    return request;
}

std::chrono::milliseconds limitFor(qint64 uploadBytes)
{
    const qint64 seconds = qMax(1, InstallationSettings::instance().httpTimeoutSeconds);
    const qint64 forBody = qMax<qint64>(0, uploadBytes) / kSlowestUploadBytesPerSecond;
    return std::chrono::seconds(seconds + forBody);
}

QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    std::optional<std::chrono::milliseconds> limit)
{
    QNetworkReply *reply = nullptr;
    if (verb == "GET")
        reply = network.get(request);
    else if (verb == "DELETE")
        reply = network.deleteResource(request);
    else
        reply = network.sendCustomRequest(request, verb, QByteArray());
    return limited(reply, limit.value_or(limitFor()));
}

QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    QIODevice *body, std::optional<std::chrono::milliseconds> limit)
{
    return limited(network.sendCustomRequest(request, verb, body), limit.value_or(limitFor(body->size())));
}

QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    const QByteArray &body, std::optional<std::chrono::milliseconds> limit)
{
    return limited(network.sendCustomRequest(request, verb, body), limit.value_or(limitFor(body.size())));
}

QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    QHttpMultiPart *body, qint64 bodyBytes, std::optional<std::chrono::milliseconds> limit)
{
    return limited(network.sendCustomRequest(request, verb, body), limit.value_or(limitFor(bodyBytes)));
}

std::optional<QString> plainHttpWarning(const QString &apiRoot)
{
    const QUrl url(apiRoot.trimmed());
    // A root without a scheme is reached over https (ApiManager::withScheme).
    if (url.scheme() != QLatin1String("http"))
        return std::nullopt;
    const QString host = url.host();
    if (host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const QHostAddress address(host);
    if (!address.isNull() && address.isLoopback())
        return std::nullopt;
    return QStringLiteral("ApiRoot %1 is plain http: user names, passwords and tokens will travel unencrypted")
        .arg(url.toDisplayString(QUrl::RemoveUserInfo));
}

bool timedOut(const QNetworkReply *reply)
{
    return reply && reply->property(kTimedOut).toBool();
}

} // namespace network_request
