/*
 * Runs a hub server on the local machine for tests. Each negotiate POST is logged and then
 * answered by the next queued script. A script can hold its answer until releaseHeld, send it one
 * byte at a time, redirect, or fail. WebSocket connections are accepted only for connection tokens
 * this server issued. Each socket's text frames are split into records: the first record is
 * answered with handshakeReply once that is set, and later records can be counted by type. Tests
 * push records to every handshaken socket. suspend and resume close and reopen the listener on the
 * same port.
 */
#include "hub_test_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

namespace {
// Every record ends with this separator in both directions. Text after the last separator in a
// frame is not kept.
constexpr QChar kSeparator(0x1E);
}

// Keeps hold of every accepted socket, so that suspend() can drop keep-alive
// connections too, not only the listener.
class HubTestServer::TrackingTcpServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;
    QList<QPointer<QTcpSocket>> accepted;

protected:
    void incomingConnection(qintptr fd) override
    {
        // The socket's parent is the listener, and the list holds only guarded pointers, so a
        // socket deleted elsewhere becomes null in the list.
        auto *s = new QTcpSocket(this);
        s->setSocketDescriptor(fd);
        accepted << s;
        addPendingConnection(s);
    }
};

// A negotiate answer a script put off. The socket is guarded so that a client that hung up in the
// meantime can be skipped.
struct HubTestServer::Held
{
    QPointer<QTcpSocket> socket;
    std::optional<QHttpServerResponder> responder;
    NegotiateScript script;
};

HubTestServer::HubTestServer(QString hubPath, QObject *parent)
    : QObject(parent)
    , m_hubPath(std::move(hubPath))
{
    installRoutes();
}

// Adds the hub's routes to a server the test runs. listen() then does nothing, and root() is the
// root given here.
HubTestServer::HubTestServer(QHttpServer &server, QString root, QString hubPath, QObject *parent)
    : QObject(parent)
    , m_hubPath(std::move(hubPath))
    , m_server(&server)
    , m_external(true)
    , m_externalRoot(std::move(root))
{
    installRoutes();
}

void HubTestServer::installRoutes()
{
    m_server->route(m_hubPath + QStringLiteral("/negotiate"), QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest &req, QHttpServerResponder &&resp) {
            // onRequest sees every request before it is logged or answered.
            if (onRequest)
                onRequest(req, resp);
            m_negotiates << Negotiate { "POST", req.url().path(), req.url().query(QUrl::FullyEncoded),
                req.value("Authorization"), req.value("Content-Length") };
            // Scripts are used in queue order, one per negotiate. When none is queued, a default
            // script answers.
            NegotiateScript script = m_scripts.isEmpty() ? NegotiateScript {} : m_scripts.takeFirst();
            // The responder is moved into the Held record, which keeps the client waiting until
            // releaseHeld.
            if (script.hold) {
                auto held = std::make_unique<Held>();
                held->socket = resp.socket();
                held->script = script;
                held->responder.emplace(std::move(resp));
                m_held.push_back(std::move(held));
                return;
            }
            answerNegotiate(std::move(resp), script);
        });
    // An upgrade must not be answered here, or the WebSocket handshake breaks.
    m_server->route(m_hubPath, [this](const QHttpServerRequest &req, QHttpServerResponder &&resp) {
        if (onRequest)
            onRequest(req, resp);
        // The compare ignores case, so "Upgrade: WebSocket" also passes. A request without an
        // Upgrade header gets 400.
        if (req.value("Upgrade").compare("websocket", Qt::CaseInsensitive) != 0)
            resp.write(QHttpServerResponder::StatusCode::BadRequest);
    });
    connect(m_server, &QHttpServer::newWebSocketConnection, this, [this] {
        // One signal can stand for several pending connections, so all of them are taken.
        while (m_server->hasPendingWebSocketConnections())
            adopt(m_server->nextPendingWebSocketConnection().release());
    });
}

HubTestServer::~HubTestServer()
{
    // Held answers are dropped before the sockets still alive are deleted.
    m_held.clear();
    for (const auto &s : m_sockets)
        delete s->socket.data();
}

bool HubTestServer::listen()
{
    if (m_external)
        return true;
    if (!m_tcp) {
        m_tcp = new TrackingTcpServer(this);
        if (!m_tcp->listen(QHostAddress::LocalHost, m_port))
            return false;
        // The port actually bound is kept, so listening again after suspend() reuses it and root()
        // stays the same.
        m_port = m_tcp->serverPort();
        m_http.bind(m_tcp);
        return true;
    }
    // A listener that is already listening counts as success, so resume() can be called twice.
    return m_tcp->isListening() || m_tcp->listen(QHostAddress::LocalHost, m_port);
}

void HubTestServer::suspend()
{
    if (m_tcp) {
        // Closing the listener alone leaves accepted keep-alive connections open, so each one is
        // aborted as well.
        m_tcp->close();
        for (const QPointer<QTcpSocket> &s : std::as_const(m_tcp->accepted))
            if (s)
                s->abort();
        m_tcp->accepted.clear();
    }
    dropSockets();
}

bool HubTestServer::resume()
{
    return listen();
}

QString HubTestServer::root() const
{
    if (m_external)
        return m_externalRoot;
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString HubTestServer::hubUrl() const
{
    return root() + m_hubPath;
}

void HubTestServer::queueNegotiate(NegotiateScript script, int times)
{
    for (int i = 0; i < times; ++i)
        m_scripts << script;
}

void HubTestServer::releaseHeld()
{
    // All held answers are taken out before any is answered. An answer whose client has gone is
    // dropped.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto &h : held)
        if (h->socket && h->socket->state() == QAbstractSocket::ConnectedState)
            answerNegotiate(std::move(*h->responder), h->script);
}

// The n-th answer carries token "conn+tok/en=n" and id "connection-id-n". The token is stored
// before the id is built, so both use the same n; e.g. the first answer issues "conn+tok/en=1".
QByteArray HubTestServer::normalAnswer()
{
    // Tokens with characters that must be percent-encoded in the WebSocket address.
    const QString token = QStringLiteral("conn+tok/en=%1").arg(m_issued.size() + 1);
    m_issued << token;
    const QJsonObject o {
        { QStringLiteral("negotiateVersion"), 1 },
        { QStringLiteral("connectionId"), QStringLiteral("connection-id-%1").arg(m_issued.size()) },
        { QStringLiteral("connectionToken"), token },
        // Only what this server serves: it answers no long polling.
        { QStringLiteral("availableTransports"),
            QJsonArray { QJsonObject { { QStringLiteral("transport"), QStringLiteral("WebSockets") },
                { QStringLiteral("transferFormats"), QJsonArray { QStringLiteral("Text"), QStringLiteral("Binary") } } } } },
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void HubTestServer::answerNegotiate(QHttpServerResponder &&responder, const NegotiateScript &script)
{
    // A script's own body is used when it has one. Otherwise status 200 gets a fresh normal
    // answer, which issues a new token, and any other status gets an empty body.
    const QByteArray body = script.body ? *script.body : (script.status == 200 ? normalAnswer() : QByteArray());
    if (!script.location.isEmpty()) {
        responder.write(body, { { "Content-Type", "application/json" }, { "Location", script.location } },
            QHttpServerResponder::StatusCode(script.status));
        return;
    }
    // Status and headers, including the full Content-Length, go out at once, then one body byte
    // per tick; e.g. a 120-byte body at dripMs 10 takes about 1.2 s.
    if (script.dripMs > 0) {
        QPointer<QTcpSocket> socket = responder.socket();
        responder.writeStatusLine(QHttpServerResponder::StatusCode(script.status));
        responder.writeHeader("Content-Type", "application/json");
        responder.writeHeader("Content-Length", QByteArray::number(body.size()));
        responder.writeBody(QByteArray());
        socket->flush();
        // Owned by the socket: the drip ends with the connection.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        // The tick stops once the socket is gone or every byte is sent. The shared counter carries
        // the position from one tick to the next.
        connect(timer, &QTimer::timeout, timer, [timer, socket, body, sent] {
            if (!socket || *sent >= body.size())
                return timer->stop();
            socket->write(body.mid((*sent)++, 1));
            socket->flush();
        });
        timer->start(script.dripMs);
        return;
    }
    responder.write(body, "application/json", QHttpServerResponder::StatusCode(script.status));
}

void HubTestServer::adopt(QWebSocket *ws)
{
    // The record is kept even for a refused socket, so tests can read the id and header of a
    // rejected attempt.
    ws->setParent(this);
    auto record = std::make_unique<Socket>();
    record->query = ws->requestUrl().query(QUrl::FullyEncoded);
    // The id is decoded before it is compared with the issued tokens, e.g. "conn%2Btok%2Fen%3D1"
    // in the address matches "conn+tok/en=1".
    record->id = QUrlQuery(ws->requestUrl()).queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
    record->authorization = ws->request().rawHeader("Authorization");
    record->socket = ws;
    Socket *s = record.get();
    m_sockets.push_back(std::move(record));
    // Like the real hub: an id that was never handed out gets no connection.
    if (!m_issued.contains(s->id)) {
        ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("No connection with that id."));
        return;
    }
    connect(ws, &QWebSocket::textMessageReceived, this, [this, s](const QString &text) {
        const QStringList parts = text.split(kSeparator);
        // Each complete record is stored. While handshakeReply is unset, no record is answered;
        // the first record after it is set gets the reply, followed by a separator.
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            s->records << parts[i];
            if (!s->handshakeDone) {
                if (!handshakeReply)
                    continue;
                s->handshakeDone = true;
                if (s->socket)
                    s->socket->sendTextMessage(*handshakeReply + kSeparator);
            }
        }
    });
}

// Text goes only to connected sockets whose handshake was answered. It is sent exactly as given,
// with no separator added.
void HubTestServer::sendText(const QString &text)
{
    for (const auto &s : m_sockets)
        if (s->handshakeDone && s->socket && s->socket->state() == QAbstractSocket::ConnectedState)
            s->socket->sendTextMessage(text);
}

void HubTestServer::sendRecord(const QString &json)
{
    sendText(json + kSeparator);
}

void HubTestServer::sendInvocation(const QString &target, const QJsonArray &arguments, const QString &invocationId)
{
    QJsonObject o { { QStringLiteral("type"), 1 }, { QStringLiteral("target"), target },
        { QStringLiteral("arguments"), arguments } };
    if (!invocationId.isEmpty())
        o.insert(QStringLiteral("invocationId"), invocationId);
    sendRecord(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void HubTestServer::sendPing()
{
    sendRecord(QStringLiteral("{\"type\":6}"));
}

void HubTestServer::sendClose(const QString &error, std::optional<bool> allowReconnect)
{
    // The error and allowReconnect fields are added only when given, so leaving allowReconnect
    // unset omits the field instead of sending false.
    QJsonObject o { { QStringLiteral("type"), 7 } };
    if (!error.isEmpty())
        o.insert(QStringLiteral("error"), error);
    if (allowReconnect)
        o.insert(QStringLiteral("allowReconnect"), *allowReconnect);
    sendRecord(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void HubTestServer::dropSockets()
{
    for (const auto &s : m_sockets)
        if (s->socket)
            s->socket->abort();
}

// Counts every socket whose handshake was answered, including sockets that have closed since.
int HubTestServer::handshakes() const
{
    int n = 0;
    for (const auto &s : m_sockets)
        n += s->handshakeDone ? 1 : 0;
    return n;
}

int HubTestServer::openSockets() const
{
    int n = 0;
    for (const auto &s : m_sockets)
        n += (s->socket && s->socket->state() == QAbstractSocket::ConnectedState) ? 1 : 0;
    return n;
}

int HubTestServer::recordsOfType(int type) const
{
    int n = 0;
    for (const auto &s : m_sockets) {
        // Index 0 is skipped as each socket's handshake. A record that does not parse as a JSON
        // object counts as type 0, because toInt() on a missing value gives 0.
        for (qsizetype i = 1; i < s->records.size(); ++i) {
            const QJsonObject o = QJsonDocument::fromJson(s->records[i].toUtf8()).object();
            n += o.value(QStringLiteral("type")).toInt() == type ? 1 : 0;
        }
    }
    return n;
}
