/*
 * Implements the hub client. start runs connectOnce, which negotiates (following redirects and
 * fetching a bearer token before each request), then opens a WebSocket and waits on the promise in
 * m_attempt. finishAttempt resolves that promise from the handshake, a socket error, the attempt
 * timer or an oversized message. Once connected, keep-alive pings and the server timeout run. A
 * loss goes to reconnectLoop. stop and the destructor bump m_generation, and every coroutine
 * compares it after each await, returning kStopped or nothing when it changed. Tokens and
 * connection ids are kept in m_secrets and masked in every log line.
 */
#include "sync/signalr/hub_connection.h"

#include "core/async.h"
#include "core/network_request.h"
#include "sync/signalr/hub_protocol.h"
#include "sync/sync_logging.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QDebug>
#include <QElapsedTimer>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSslError>
#include <QWebSocket>
#include <algorithm>

namespace {
// Returned by any coroutine that finds the connection gone or its generation changed while it
// waited.
const QString kStopped = QStringLiteral("The connection was stopped.");
// The largest hub message read: this protocol's messages (invocations,
// pings, close messages) are small, and one that is not is neither held
// whole nor acted on. The connection then ends, as after a loss.
constexpr qsizetype kMaxMessageBytes = 1024 * 1024;
const QString kTooLarge = QStringLiteral("The server sent a message larger than 1 MiB.");
// A dynamic property set on a negotiation reply aborted for size, so that negotiateFailure reports
// the size and not the abort error.
constexpr const char *kTooLargeMark = "rostelaTooLarge";

// A request that carries the bearer token when there is one.
QNetworkRequest bearerRequest(const QUrl &address, const std::optional<QString> &token)
{
    QNetworkRequest request = network_request::make(address, network_request::Kind::Credentials);
    // An empty token sends no Authorization header, the same as no token.
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    return request;
}

// A negotiation that ended in `error`.
NegotiateAnswer negotiationError(QString error)
{
    NegotiateAnswer answer;
    answer.kind = NegotiateAnswer::Kind::Error;
    answer.error = std::move(error);
    return answer;
}

// Addresses in the log never show their query: it carries the connection id.
QString display(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString closeText(QWebSocket *socket)
{
    // For example, code 1000 with reason "bye" gives "WebSocket closed with status code: 1000
    // (bye)."
    QString text = QStringLiteral("WebSocket closed with status code: %1").arg(int(socket->closeCode()));
    if (!socket->closeReason().isEmpty())
        text += QStringLiteral(" (") + socket->closeReason() + QLatin1Char(')');
    return text + QLatin1Char('.');
}

// The reply lives until the coroutine is done with it, and no longer than its manager.
struct ReplyGuard
{
    QPointer<QNetworkReply> reply;
    ~ReplyGuard()
    {
        // The QPointer is null when the reply was destroyed already, so it is never deleted twice.
        if (reply)
            reply->deleteLater();
    }
};
}

QList<std::chrono::milliseconds> HubConnectionOptions::defaultReconnectDelays()
{
    using std::chrono::milliseconds;
    // Waits before each reconnect attempt, not running totals: the first at once, then 2 s, 10 s
    // and 30 s, four attempts in all.
    return { milliseconds(0), milliseconds(2000), milliseconds(10000), milliseconds(30000) };
}

HubConnection::HubConnection(HubConnectionOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
{
    m_attemptTimer.setSingleShot(true);
    // One timer covers both the WebSocket opening and the handshake; the socket's state decides
    // which of the two failed.
    connect(&m_attemptTimer, &QTimer::timeout, this, [this] {
        const bool open = m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
        finishAttempt(open ? QStringLiteral("The server did not answer the handshake in time.")
                           : QStringLiteral("The WebSocket did not open in time."));
    });
    m_keepAlive.setSingleShot(false);
    // Repeating, but send restarts it, so a ping goes out only after keepAliveInterval without any
    // other outgoing message.
    connect(&m_keepAlive, &QTimer::timeout, this, [this] { send(HubProtocol::pingMessage()); });
    m_serverTimeout.setSingleShot(true);
    // Restarted by every message received after the handshake; running out counts as a lost
    // connection and may start a reconnect.
    connect(&m_serverTimeout, &QTimer::timeout, this, [this] {
        connectionLost(QStringLiteral("Server timeout elapsed without receiving a message from the server."));
    });
}

HubConnection::~HubConnection()
{
    // Coroutines still waiting see the new generation and return untouched.
    ++m_generation;
    m_handlers.clear();
    // Resolving a pending attempt with kStopped lets the waiting openSocket return.
    finishAttempt(kStopped);
    dropSocket(false);
    if (m_negotiateReply)
        m_negotiateReply->abort();
}

void HubConnection::on(const QString &method, std::function<void(const QJsonArray &)> handler)
{
    // Names are lowercased here and in handleInvocation, so "SyncNow" and "syncnow" share one
    // list; handlers for one name run in the order they were added.
    m_handlers[method.toLower()].append(std::move(handler));
}

QCoro::Task<bool> HubConnection::start()
{
    // Only from Disconnected: a start while Connecting, Connected or Reconnecting fails without
    // touching the state.
    if (m_state != State::Disconnected) {
        log(QStringLiteral("Cannot start a HubConnection that is not in the 'Disconnected' state."));
        co_return false;
    }
    QPointer<HubConnection> self(this);
    const quint64 gen = m_generation;
    setState(State::Connecting);
    log(QStringLiteral("Starting HubConnection."));
    const QString error = co_await connectOnce();
    // If stop ran meanwhile, it has already set Disconnected and emitted closed.
    if (!self || m_generation != gen)
        co_return false;
    // On success the handshake has already set Connected; start does not set it.
    if (!error.isEmpty()) {
        setState(State::Disconnected);
        log(QStringLiteral("Failed to start the connection: ") + error);
        co_return false;
    }
    co_return true;
}

void HubConnection::stop()
{
    ++m_generation;
    // Read before dropSocket and the state change, so that closed is emitted only when a
    // connection or attempt was actually active.
    const bool active = m_state != State::Disconnected;
    // Graceful: a connected socket gets a close frame instead of an abort.
    dropSocket(true);
    finishAttempt(kStopped);
    if (active) {
        setState(State::Disconnected);
        log(QStringLiteral("HubConnection stopped."));
    }
    // Last: aborting resumes the negotiating coroutine at once.
    if (m_negotiateReply)
        m_negotiateReply->abort();
    if (active)
        emit closed(QString());
}

std::chrono::milliseconds HubConnection::negotiateLimit() const
{
    // An explicit negotiateTimeout wins; otherwise the network_request limit applies.
    return m_options.negotiateTimeout.value_or(network_request::limitFor());
}

QCoro::Task<HubConnection::Token> HubConnection::fetchToken()
{
    // With no factory, the token is ok but empty, so requests go out without Authorization.
    if (!m_options.accessTokenFactory)
        co_return Token {};
    QPointer<HubConnection> self(this);
    Token token;
    try {
        token.value = co_await m_options.accessTokenFactory();
    } catch (...) {
        // A throwing factory gives ok=false, which nextToken turns into an error that ends the
        // attempt.
        token.ok = false;
    }
    // Each fetched token is remembered so that later log lines mask it.
    if (self && token.value)
        rememberSecret(*token.value);
    co_return token;
}

QString HubConnection::negotiateFailure(QNetworkReply *reply) const
{
    // The order matters: the size mark comes first because the abort also sets an error, and the
    // timeout comes before the status. Status 0 (no HTTP answer) falls through to the network
    // error. For example, 401 gives "Negotiation failed with status code 401."
    if (reply->property(kTooLargeMark).toBool())
        return QStringLiteral("The negotiation answer is larger than 1 MiB.");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (network_request::timedOut(reply))
        return QStringLiteral("Negotiation timed out after %1 ms.").arg(negotiateLimit().count());
    if (status != 0 && (status < 200 || status > 299))
        return QStringLiteral("Negotiation failed with status code %1.").arg(status);
    if (reply->error() != QNetworkReply::NoError)
        return QStringLiteral("Negotiation failed: ") + reply->errorString();
    return QString();
}

QWebSocket *HubConnection::newSocket()
{
    // Only one socket lives at a time. Every socket callback compares its socket with m_socket, so
    // late signals from a replaced socket are ignored.
    dropSocket(false);
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Refused at a frame's head, before its bytes are held.
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxMessageBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxMessageBytes));
    m_socket = socket;
    m_handshakeDone = false;
    m_buffer.clear();
    connect(socket, &QWebSocket::connected, this, [this, socket] { onSocketConnected(socket); });
    connect(socket, &QWebSocket::textMessageReceived, this,
        [this, socket](const QString &text) { onSocketText(socket, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
        [this, socket](const QByteArray &data) { onSocketText(socket, QString::fromUtf8(data)); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { onSocketEnded(socket, closeText(socket)); });
    // Qt 6.4 still names it error(); errorOccurred came with 6.5.
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket](QAbstractSocket::SocketError) { onSocketEnded(socket, socket->errorString()); });
    // Certificate errors are only reported: the handshake fails on them.
    connect(socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        for (const QSslError &e : errors)
            log(QStringLiteral("TLS error: ") + e.errorString());
    });
    return socket;
}

QCoro::Task<HubConnection::NextToken> HubConnection::nextToken(
    HubBearer whose, std::optional<QString> redirectToken, quint64 generation)
{
    if (whose == HubBearer::Redirect)
        co_return NextToken { redirectToken, QString() };
    if (whose == HubBearer::None)
        co_return NextToken {};
    QPointer<HubConnection> self(this);
    const Token t = co_await fetchToken();
    // The wait for the token may outlive a stop; the attempt then ends as stopped.
    if (!self || m_generation != generation)
        co_return NextToken { std::nullopt, QString(kStopped) };
    if (!t.ok)
        co_return NextToken { std::nullopt, QStringLiteral("The access token source failed.") };
    co_return NextToken { t.value, QString() };
}

QCoro::Task<QString> HubConnection::connectOnce()
{
    const quint64 gen = m_generation;
    const QUrl configured(m_options.url);
    // Fails before any network traffic.
    if (!isHttpUrl(configured))
        co_return QStringLiteral("The hub address is not an absolute http or https address.");

    const Negotiated negotiated = co_await negotiate(configured, gen);
    const NegotiateAnswer &answer = negotiated.answer;
    if (answer.kind == NegotiateAnswer::Kind::Error)
        co_return answer.error;
    // Masking these keeps them out of logged addresses, such as the WebSocket URL's query.
    rememberSecret(answer.connectionToken);
    rememberSecret(answer.connectionId);

    const NextToken next = co_await nextToken(
        hubBearerFor(configured, negotiated.redirectTokenFor, negotiated.url), negotiated.redirectToken, gen);
    if (!next.error.isEmpty())
        co_return next.error;
    co_return co_await openSocket(hubWebSocketUrl(negotiated.url, answer.connectionToken), next.token, gen);
}

QCoro::Task<HubConnection::Negotiated> HubConnection::negotiate(QUrl configured, quint64 generation)
{
    Negotiated at;
    at.url = configured;
    const auto failed = [](QString error) {
        Negotiated none;
        none.answer = negotiationError(std::move(error));
        return none;
    };
    // Each pass fetches a token, then negotiates at the current address; only a redirect answer
    // moves to another address and loops.
    for (int redirects = 0;; ++redirects) {
        const NextToken next
            = co_await nextToken(hubBearerFor(configured, at.redirectTokenFor, at.url), at.redirectToken, generation);
        if (!next.error.isEmpty())
            co_return failed(next.error);
        at.answer = co_await negotiateAt(at.url, next.token, generation);
        // Connected, or ended in an error.
        if (at.answer.kind != NegotiateAnswer::Kind::Redirect)
            co_return at;
        // Redirects are followed while the counter is 0..99, so at most 101 requests are sent; a
        // redirect answer to the last of them fails.
        if (redirects >= 100)
            co_return failed(QStringLiteral("Negotiate redirection limit exceeded."));
        const QUrl named(at.answer.url);
        // hubRedirectRefusal may reject the named address, and its text then ends the negotiation.
        if (const QString refusal = hubRedirectRefusal(at.url, named); !refusal.isEmpty())
            co_return failed(refusal);
        at.url = named;
        // A redirect answer may hand us a token for the address it names.
        if (!at.answer.accessToken.isEmpty()) {
            rememberSecret(at.answer.accessToken);
            at.redirectToken = at.answer.accessToken;
            at.redirectTokenFor = at.url;
        }
        log(QStringLiteral("Negotiation redirected to ") + display(at.url) + QLatin1Char('.'));
    }
}

QCoro::Task<NegotiateAnswer> HubConnection::negotiateAt(QUrl url, std::optional<QString> token, quint64 generation)
{
    QPointer<HubConnection> self(this);
    const QUrl address = hubNegotiateUrl(url);
    // The bearer token follows no redirect; the hub's own redirect answer is in the body.
    const QNetworkRequest request = bearerRequest(address, token);
    log(QStringLiteral("Sending negotiation request: ") + display(address) + QLatin1Char('.'));
    // A POST with an empty body, limited to the negotiate window.
    ReplyGuard guard { network_request::send(*m_network, request, "POST", QByteArray(), negotiateLimit()) };
    // Kept so that stop and the destructor can abort the request while it is in flight.
    m_negotiateReply = guard.reply;
    QNetworkReply *sent = guard.reply.data();
    // Tied to the reply's own lifetime. Either the received bytes or the announced total going
    // over 1 MiB aborts the reply; an unknown total is negative and never trips it.
    connect(sent, &QNetworkReply::downloadProgress, sent, [sent](qint64 received, qint64 total) {
        if (received > kMaxMessageBytes || total > kMaxMessageBytes) {
            sent->setProperty(kTooLargeMark, true);
            sent->abort();
        }
    });
    co_await guard.reply.data();
    // A null guard means the reply was destroyed during the wait.
    if (!self || m_generation != generation || !guard.reply)
        co_return negotiationError(QString(kStopped));
    QNetworkReply *reply = guard.reply.data();
    if (const QString failure = negotiateFailure(reply); !failure.isEmpty())
        co_return negotiationError(failure);
    co_return HubProtocol::parseNegotiate(reply->readAll());
}

QCoro::Task<QString> HubConnection::openSocket(QUrl address, std::optional<QString> token, quint64 generation)
{
    QPointer<HubConnection> self(this);
    log(QStringLiteral("Selecting transport 'WebSockets'."));
    QWebSocket *socket = newSocket();

    // Shared so that socket callbacks and the attempt timer can resolve it through finishAttempt
    // while this coroutine waits on its future.
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> done = promise->future();
    m_attempt = promise;
    // This window covers the socket opening; onSocketConnected restarts the timer with
    // handshakeTimeout for the handshake.
    m_attemptTimer.start(negotiateLimit());

    const QNetworkRequest request = bearerRequest(address, token);
    log(QStringLiteral("Connecting to the WebSocket at ") + display(address) + QLatin1Char('.'));
    socket->open(request);

    const QString error = co_await done;
    if (!self || m_generation != generation)
        co_return QString(kStopped);
    // Only the socket this attempt opened is dropped, never a newer one; on success the socket
    // stays.
    if (!error.isEmpty() && m_socket == socket)
        dropSocket(false);
    co_return error;
}

QCoro::Task<void> HubConnection::reconnectLoop(QString error)
{
    QPointer<HubConnection> self(this);
    // Captured so that a stop during any delay or attempt ends the loop.
    const quint64 gen = m_generation;
    const QList<std::chrono::milliseconds> delays = m_options.reconnectDelays;
    QElapsedTimer elapsed;
    elapsed.start();
    QString last = error;
    for (qsizetype i = 0; i < delays.size(); ++i) {
        log(QStringLiteral("Reconnect attempt number %1 will start in %2 ms.").arg(i + 1).arg(delays[i].count()));
        // delay takes seconds: 2000 ms becomes 2.0.
        co_await delay(double(delays[i].count()) / 1000.0);
        // Leaves when the state moved away from Reconnecting during the wait, for example through
        // stop.
        if (!self || m_generation != gen || m_state != State::Reconnecting)
            co_return;
        const QString failed = co_await connectOnce();
        if (!self || m_generation != gen)
            co_return;
        if (failed.isEmpty())
            co_return; // the handshake has set Connected
        last = failed;
        log(QStringLiteral("Reconnect attempt failed because of error '%1'.").arg(failed));
    }
    log(QStringLiteral("Reconnect retries have been exhausted after %1 failed attempts and %2 ms. "
                       "Connection disconnecting.")
            .arg(delays.size())
            .arg(elapsed.elapsed()));
    // Reached after every delay was used: with the defaults, four failed attempts, then closed
    // with the last error.
    setState(State::Disconnected);
    emit closed(last);
}

void HubConnection::onSocketConnected(QWebSocket *socket)
{
    if (socket != m_socket)
        return;
    log(QStringLiteral("WebSocket connected. Sending handshake request."));
    m_attemptTimer.start(m_options.handshakeTimeout);
    socket->sendTextMessage(HubProtocol::handshakeRequest());
}

void HubConnection::onSocketText(QWebSocket *socket, const QString &text)
{
    if (socket != m_socket)
        return;
    // The server timeout runs only after the handshake; every message restarts it, pings included.
    if (m_handshakeDone)
        resetServerTimeout();
    m_buffer += text;
    // takeRecords removes the complete records from the buffer and leaves any partial tail for the
    // next message.
    const QStringList records = HubProtocol::takeRecords(m_buffer);
    const auto tooLarge = [](const QString &record) { return record.size() > kMaxMessageBytes; };
    // A record spread over several WebSocket messages is held up to the cap only.
    if (m_buffer.size() > kMaxMessageBytes || std::any_of(records.begin(), records.end(), tooLarge)) {
        m_buffer.clear();
        if (!m_handshakeDone)
            finishAttempt(kTooLarge);
        else
            connectionLost(kTooLarge);
        return;
    }
    for (const QString &record : records) {
        if (socket != m_socket)
            return; // a handler or a close message ended this socket
        // The first record is the handshake answer. Once it succeeds, m_handshakeDone is set, so
        // the remaining records in the same batch go to handleRecord.
        if (!m_handshakeDone)
            handshakeEnded(HubProtocol::handshakeError(record));
        else
            handleRecord(record);
    }
}

void HubConnection::onSocketEnded(QWebSocket *socket, const QString &error)
{
    if (socket != m_socket)
        return;
    // Before the handshake ends this fails the attempt; after, it is a loss that may lead to a
    // reconnect.
    if (!m_handshakeDone)
        finishAttempt(error);
    else
        connectionLost(error);
}

void HubConnection::handshakeEnded(const std::optional<QString> &error)
{
    if (error) {
        finishAttempt(*error);
        return;
    }
    m_handshakeDone = true;
    m_attemptTimer.stop();
    log(QStringLiteral("Using HubProtocol 'json'."));
    m_keepAlive.start(m_options.keepAliveInterval);
    resetServerTimeout();
    // reconnected is emitted only after a reconnect; a first connect only logs.
    const bool wasReconnecting = m_state == State::Reconnecting;
    setState(State::Connected);
    if (wasReconnecting) {
        log(QStringLiteral("HubConnection reconnected successfully."));
        emit reconnected();
    } else {
        log(QStringLiteral("HubConnection connected successfully."));
    }
    // Last: resolving the attempt with empty text tells openSocket that it succeeded.
    finishAttempt(QString());
}

void HubConnection::handleRecord(const QString &record)
{
    const QJsonDocument doc = QJsonDocument::fromJson(record.toUtf8());
    if (!doc.isObject()) {
        log(QStringLiteral("Ignored a message that is not a JSON object."));
        return;
    }
    const QJsonObject message = doc.object();
    switch (message.value(QStringLiteral("type")).toInt()) {
    case HubProtocol::Invocation:
        handleInvocation(message);
        break;
    case HubProtocol::Ping:
        break; // it has reset the server timeout already
    case HubProtocol::Close: {
        const QString error = message.value(QStringLiteral("error")).toString();
        if (!error.isEmpty())
            log(QStringLiteral("Server returned an error on close: ") + error);
        else
            log(QStringLiteral("Close message received from server."));
        // allowReconnect leads into the reconnect path; otherwise the connection ends for good.
        if (message.value(QStringLiteral("allowReconnect")).toBool())
            connectionLost(error.isEmpty() ? QStringLiteral("Server asked to reconnect.") : error);
        else
            closeForGood(error);
        break;
    }
    case HubProtocol::StreamItem:
    case HubProtocol::Completion:
    case HubProtocol::StreamInvocation:
    case HubProtocol::CancelInvocation:
        break; // this client invokes nothing and streams nothing
    default:
        // Unknown types are logged and ignored; the connection stays up.
        log(QStringLiteral("Invalid message type: %1.").arg(message.value(QStringLiteral("type")).toInt()));
        break;
    }
}

void HubConnection::handleInvocation(const QJsonObject &message)
{
    const QString target = message.value(QStringLiteral("target")).toString();
    const QJsonArray arguments = message.value(QStringLiteral("arguments")).toArray();
    const QString invocationId = message.value(QStringLiteral("invocationId")).toString();
    // A copy, so that handlers added during the calls do not disturb the loop.
    const QList<std::function<void(const QJsonArray &)>> handlers = m_handlers.value(target.toLower());
    if (handlers.isEmpty())
        log(QStringLiteral("No client method with the name '%1' found.").arg(target.toLower()));
    // A handler may delete the connection, so self is checked after each call.
    QPointer<HubConnection> self(this);
    for (const auto &handler : handlers) {
        try {
            handler(arguments);
        } catch (...) {
            // A throwing handler is logged, and the remaining handlers still run.
            if (self)
                log(QStringLiteral("A callback for the method '%1' threw an error.").arg(target.toLower()));
        }
        if (!self)
            return;
    }
    // A server waiting for a result must not wait forever: our handlers give none.
    if (!invocationId.isEmpty() && m_socket && m_handshakeDone)
        send(HubProtocol::completionWithError(invocationId, QStringLiteral("Client didn't provide a result.")));
}

void HubConnection::connectionLost(const QString &error)
{
    // Only from Connected: a loss while Reconnecting or after a stop is ignored, and failures
    // during reconnect attempts come back through connectOnce instead.
    if (m_state != State::Connected)
        return;
    dropSocket(false);
    // With no reconnect delays, the connection ends at once.
    if (m_options.reconnectDelays.isEmpty()) {
        setState(State::Disconnected);
        log(QStringLiteral("Connection disconnected with error '%1'.").arg(error));
        emit closed(error);
        return;
    }
    setState(State::Reconnecting);
    log(QStringLiteral("Connection reconnecting because of error '%1'.").arg(error));
    emit reconnecting(error);
    if (m_state != State::Reconnecting)
        return; // a slot stopped it
    // The loop runs detached; this returns right away.
    fireAndForget(reconnectLoop(error), QStringLiteral("hub reconnect"));
}

void HubConnection::closeForGood(const QString &error)
{
    dropSocket(true);
    setState(State::Disconnected);
    log(QStringLiteral("HubConnection closed by the server."));
    emit closed(error);
}

void HubConnection::finishAttempt(const QString &error)
{
    if (!m_attempt)
        return;
    m_attemptTimer.stop();
    // m_attempt is cleared before resolving, so later calls (a late timer or socket error) do
    // nothing and only the first result counts.
    const std::shared_ptr<QPromise<QString>> promise = std::move(m_attempt);
    m_attempt.reset();
    promise->addResult(error);
    promise->finish();
}

void HubConnection::dropSocket(bool graceful)
{
    m_keepAlive.stop();
    m_serverTimeout.stop();
    m_attemptTimer.stop();
    m_handshakeDone = false;
    m_buffer.clear();
    QWebSocket *socket = std::exchange(m_socket, nullptr);
    if (!socket)
        return;
    // Cuts every connection from the socket to this object, so its close or error signals no
    // longer reach onSocketEnded.
    socket->disconnect(this);
    // A close frame is only possible on a connected socket; any other state is aborted.
    // deleteLater, because this may run inside one of the socket's own signals.
    if (graceful && socket->state() == QAbstractSocket::ConnectedState)
        socket->close();
    else
        socket->abort();
    socket->deleteLater();
}

void HubConnection::send(const QString &text)
{
    // Messages with no socket, or sent before the handshake, are dropped silently.
    if (!m_socket || !m_handshakeDone)
        return;
    m_socket->sendTextMessage(text);
    // Any outgoing message postpones the next ping.
    m_keepAlive.start(m_options.keepAliveInterval);
}

void HubConnection::setState(State state)
{
    // No signal when the state is unchanged.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void HubConnection::resetServerTimeout()
{
    m_serverTimeout.start(m_options.serverTimeout);
}

void HubConnection::rememberSecret(const QString &secret)
{
    // Shorter texts are no secret worth hiding and would shred the log.
    if (secret.size() < 4 || m_secrets.contains(secret))
        return;
    m_secrets.append(secret);
    // Duplicates are skipped, and the list keeps the 32 newest, dropping the oldest first.
    while (m_secrets.size() > 32)
        m_secrets.removeFirst();
}

void HubConnection::log(const QString &line)
{
    QString text = line;
    for (const QString &secret : std::as_const(m_secrets)) {
        text.replace(secret, QStringLiteral("***"));
        // The percent-encoded form is masked as well, as it appears in URL queries; for example, a
        // token containing '+' shows there as %2B.
        text.replace(QString::fromLatin1(QUrl::toPercentEncoding(secret)), QStringLiteral("***"));
    }
    // The sink receives the masked text.
    if (m_options.log)
        m_options.log(text);
    else
        qCInfo(lcSync).noquote() << text;
}
