#include "core/network_request.h"

#include "core/installation_settings.h"
#include "platform/tcp_peer_traffic.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QElapsedTimer>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

namespace network_request {

namespace {

constexpr const char *kTimedOut = "rostelaTimedOut";
constexpr const char *kTimeoutReason = "rostelaTimeoutReason";
// A server may take a while with a large body once it has it all: the wait
// for its answer grows by a second for each this many bytes of it.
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

// The addresses a reply's host stands for, for the peer count: at once for
// an address, from the lookup (answered from Qt's cache as a rule) for a name.
void whenAddressesKnown(const QUrl &url, QObject *context, std::function<void(QList<QHostAddress>)> use)
{
    const QHostAddress literal(url.host());
    if (!literal.isNull())
        return use({ literal });
    QHostInfo::lookupHost(url.host(), context, [use = std::move(use)](const QHostInfo &info) {
        if (info.error() == QHostInfo::NoError)
            use(info.addresses());
    });
}

// Ends its reply by the time rule. Qt's own transfer timeout restarts with
// every byte, so a server that drips its answer would hold the request for
// ever; a limit on the whole request would end a large answer on a slow link.
// This one looks at the bytes moved, both ways, over the last window.
//
// Qt counts a body's bytes as sent once the socket has taken them; on a slow
// link they sit in this machine's socket buffers long after, and a server
// still reading them would look silent. So where the system tells, a body's
// movement is what the server has acknowledged on the request's own
// connection (TcpPeerTraffic), and the answer is awaited once nothing of it
// is left unacknowledged. Where it does not tell, the bytes handed over
// count, and the wait for the answer allows what can still be on its way to
// drain at the floor as well: no more than this machine's buffers hold
// (TcpPeerTraffic::unseenCapacity), or the whole body where that is not known.
class TransferWatch : public QObject
{
public:
    TransferWatch(QNetworkReply *reply, qint64 windowMs, qint64 bodyBytes)
        : QObject(reply)
        , m_reply(reply)
        , m_window(windowMs)
        , m_bodyBytes(bodyBytes)
        , m_afterBody(afterBodyMs(bodyBytes))
    {
        m_clock.start();
        if (bodyBytes > 0 && TcpPeerTraffic::supported()) {
            const QUrl url = reply->url();
            // Now, before the request's first byte: Qt starts it from the event loop.
            m_peer.emplace(quint16(url.port(url.scheme() == QLatin1String("https") ? 443 : 80)));
            whenAddressesKnown(
                url, this, [this](QList<QHostAddress> addresses) { m_peer->setAddresses(std::move(addresses)); });
        } else if (bodyBytes > 0) {
            m_unseenCapacity = TcpPeerTraffic::unseenCapacity();
        }
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            m_handedOver = qMax(m_handedOver, sent);
            if (total > 0)
                m_uploadTotal = total;
            if (!readPeer() && sent > m_uploadMoved) {
                touch();
                m_uploadMoved = sent;
            }
            maybeAwaitAnswer();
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
    qint64 bytesMoved() const { return m_uploadMoved + m_received; }

    // Takes in what the server has acknowledged of the body since the last
    // look; false while the system tells nothing about it.
    bool readPeer()
    {
        if (!m_peer || m_answerBegun)
            return m_peerTells;
        const std::optional<TcpPeerTraffic::Reading> reading = m_peer->read(m_handedOver);
        if (!reading)
            return m_peerTells;
        m_peerTells = true;
        m_unacknowledged = reading->unacknowledged;
        if (reading->newlyAcknowledged > 0) {
            touch();
            m_uploadMoved += reading->newlyAcknowledged;
        }
        return true;
    }

    // All of the body handed over (and, where the system tells, taken by
    // the server): the wait for the answer begins.
    void maybeAwaitAnswer()
    {
        if (m_bodyGone || m_answerBegun || m_uploadTotal <= 0 || m_handedOver < m_uploadTotal)
            return;
        if (m_peerTells && m_unacknowledged > 0)
            return;
        m_bodyGone = true;
        m_movingSince.reset();
    }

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

    // The longest silence allowed now.
    qint64 silenceLimit() const
    {
        if (!m_bodyGone || m_answerBegun)
            return m_window;
        // Where nothing tells how much of the body the server has, what this
        // machine's buffers can hold of it may still be on its way.
        const qint64 unseen = m_peerTells ? 0 : qMin(m_uploadTotal, m_unseenCapacity.value_or(m_uploadTotal));
        return m_window + m_afterBody + unseen * 1000 / kFloorBytesPerSecond;
    }

    void check()
    {
        if (m_reply->isFinished())
            return;
        if (m_bodyBytes > 0 && !m_bodyGone)
            readPeer();
        maybeAwaitAnswer();
        const qint64 now = m_clock.elapsed();
        const qint64 total = bytesMoved();
        const qint64 silence = silenceLimit();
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
    const qint64 m_bodyBytes;
    const qint64 m_afterBody;
    QElapsedTimer m_clock;
    QTimer m_tick;
    std::optional<TcpPeerTraffic> m_peer;
    std::optional<qint64> m_unseenCapacity; // where the system tells nothing
    bool m_peerTells = false;
    qint64 m_unacknowledged = 0;
    qint64 m_handedOver = 0;
    qint64 m_uploadTotal = 0;
    qint64 m_uploadMoved = 0; // acknowledged by the server, or handed over where nothing tells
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
    new TransferWatch(reply, windowMs(window), bodyBytes);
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
