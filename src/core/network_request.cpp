#include "core/network_request.h"

#include "core/installation_settings.h"

#include <QHostAddress>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QElapsedTimer>
#include <QTimer>
#include <deque>

namespace network_request {

namespace {

constexpr const char *kTimedOut = "rostelaTimedOut";
constexpr const char *kTimeoutReason = "rostelaTimeoutReason";
// Qt counts a body's bytes as sent once the socket has taken them; on a slow
// link they leave the machine later, while nothing seems to move. So the
// wait for the answer after a body grows by a second for each this many
// bytes of it (about 1 Mbit/s).
constexpr qint64 kSlowestUploadBytesPerSecond = 128 * 1024;

qint64 windowMs(std::optional<std::chrono::milliseconds> window)
{
    if (window)
        return qMax<qint64>(1, window->count());
    return qint64(qMax(1, InstallationSettings::instance().httpTimeoutSeconds)) * 1000;
}

qint64 afterBodyMs(qint64 bodyBytes)
{
    return qMax<qint64>(0, bodyBytes) / kSlowestUploadBytesPerSecond * 1000;
}

QString secondsText(qint64 ms)
{
    return (ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(double(ms) / 1000.0, 'f', 1))
        + QStringLiteral(" s");
}

// Ends its reply by the time rule. Qt's own transfer timeout restarts with
// every byte, so a server that drips its answer would hold the request for
// ever; a limit on the whole request would end a large answer on a slow link.
// This one looks at the bytes moved, both ways, over the last window.
class TransferWatch : public QObject
{
public:
    TransferWatch(QNetworkReply *reply, qint64 windowMs, qint64 afterBodyMs)
        : QObject(reply)
        , m_reply(reply)
        , m_window(windowMs)
        , m_afterBody(afterBodyMs)
    {
        m_clock.start();
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            if (sent > m_sent) {
                touch();
                m_sent = sent;
            }
            // All handed over, no answer yet: the wait for the answer begins.
            if (total > 0 && sent >= total && !m_bodyGone && !m_answerBegun) {
                m_bodyGone = true;
                m_movingSince.reset();
            }
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            answerMoved();
            m_received = qMax(m_received, received);
        });
        // The head of the answer, and each piece of it (its progress is
        // reported at most every 100 ms, its pieces every time).
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { answerMoved(); });
        connect(reply, &QIODevice::readyRead, this, [this] { answerMoved(); });
        connect(reply, &QNetworkReply::finished, this, [this] { m_tick.stop(); });
        connect(&m_tick, &QTimer::timeout, this, [this] { check(); });
        m_tick.start(int(qBound(qint64(20), m_window / 10, qint64(500))));
    }

private:
    qint64 bytesMoved() const { return m_sent + m_received; }

    void answerMoved()
    {
        if (!m_answerBegun) {
            m_answerBegun = true;
            m_movingSince.reset(); // the answer's pace is its own, not the body's
        }
        touch();
    }

    // Called before the counts take in what moved, so the first bytes of a stretch count in it.
    void touch()
    {
        const qint64 now = m_clock.elapsed();
        if (!m_movingSince) {
            m_movingSince = now;
            m_samples.clear();
            m_samples.push_back({ now, bytesMoved() });
        }
        m_lastMove = now;
    }

    void check()
    {
        if (m_reply->isFinished())
            return;
        const qint64 now = m_clock.elapsed();
        const qint64 total = bytesMoved();
        const bool awaitingAnswer = m_bodyGone && !m_answerBegun;
        const qint64 silence = awaitingAnswer ? m_window + m_afterBody : m_window;
        if (now - m_lastMove >= silence)
            return end(QStringLiteral("No byte of the request moved for %1").arg(secondsText(silence)));
        if (!m_movingSince)
            return;
        m_samples.push_back({ now, total });
        // The newest sample at least a window old is where the window starts.
        while (m_samples.size() > 1 && m_samples[1].first <= now - m_window)
            m_samples.pop_front();
        if (now - *m_movingSince < m_window)
            return;
        const qint64 inWindow = total - m_samples.front().second;
        if (inWindow * 1000 < kFloorBytesPerSecond * m_window)
            end(QStringLiteral("The request moved %1 bytes in %2, slower than %3 bytes a second")
                    .arg(inWindow)
                    .arg(secondsText(now - m_samples.front().first))
                    .arg(kFloorBytesPerSecond));
    }

    void end(const QString &reason)
    {
        m_tick.stop();
        m_reply->setProperty(kTimedOut, true);
        m_reply->setProperty(kTimeoutReason, reason);
        // Finishes the reply from inside this timer, where the waiting code may delete it only later.
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    const qint64 m_window;
    const qint64 m_afterBody;
    QElapsedTimer m_clock;
    QTimer m_tick;
    qint64 m_sent = 0;
    qint64 m_received = 0;
    qint64 m_lastMove = 0;
    bool m_bodyGone = false;
    bool m_answerBegun = false;
    // Since when bytes have been moving in the current direction; unset
    // while nothing has moved yet or the answer is awaited.
    std::optional<qint64> m_movingSince;
    std::deque<std::pair<qint64, qint64>> m_samples; // (ms, bytes moved so far)
};

QNetworkReply *watched(QNetworkReply *reply, std::optional<std::chrono::milliseconds> window, qint64 bodyBytes)
{
    new TransferWatch(reply, windowMs(window), afterBodyMs(bodyBytes));
    return reply;
}

// Every upload's progress is reported, not one in 100 ms: a burst that fills
// the socket's buffer is followed by a long quiet, and the bytes of the burst count.
QNetworkRequest reported(QNetworkRequest request)
{
    request.setAttribute(QNetworkRequest::EmitAllUploadProgressSignalsAttribute, true);
    return request;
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
    // The time rule of send() is the only one: Qt's inactivity timeout would end nothing a drip keeps alive.
    request.setTransferTimeout(0);
    return request;
}

std::chrono::milliseconds limitFor(qint64 uploadBytes)
{
    return std::chrono::milliseconds(windowMs(std::nullopt) + afterBodyMs(uploadBytes));
}

QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    std::optional<std::chrono::milliseconds> window)
{
    QNetworkReply *reply = nullptr;
    if (verb == "GET")
        reply = network.get(request);
    else if (verb == "DELETE")
        reply = network.deleteResource(request);
    else
        reply = network.sendCustomRequest(request, verb, QByteArray());
    return watched(reply, window, 0);
}

QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    QIODevice *body, std::optional<std::chrono::milliseconds> window)
{
    return watched(network.sendCustomRequest(reported(request), verb, body), window, body->size());
}

QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    const QByteArray &body, std::optional<std::chrono::milliseconds> window)
{
    return watched(network.sendCustomRequest(reported(request), verb, body), window, body.size());
}

QNetworkReply *send(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
    QHttpMultiPart *body, qint64 bodyBytes, std::optional<std::chrono::milliseconds> window)
{
    return watched(network.sendCustomRequest(reported(request), verb, body), window, bodyBytes);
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

QString timeoutReason(const QNetworkReply *reply)
{
    return reply ? reply->property(kTimeoutReason).toString() : QString();
}

} // namespace network_request
