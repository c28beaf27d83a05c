#include "stand_in_server.h"

#include "hub_test_server.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <memory>

// QHttpServer offers no raw query: QUrl normalises it. This server sees the
// bytes first and keeps each request's head per connection, in order.
class StandInServer::PeekingServer : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

    // Pops the oldest peeked request line for this socket, or returns empty so record falls back
    // to Qt's parsed form. One pop per recorded request keeps a keep-alive connection's lines in
    // step with its requests.
    QByteArray takeHead(QTcpSocket *socket)
    {
        auto it = m_heads.find(socket);
        if (it == m_heads.end() || it->isEmpty())
            return {};
        return it->takeFirst();
    }

protected:
    // Makes the socket here so the peeking slot is attached before addPendingConnection hands the
    // socket to QHttpServer.
    void incomingConnection(qintptr fd) override
    {
        auto *s = new QTcpSocket(this);
        s->setSocketDescriptor(fd);
        // Connected before QHttpServer's own slot, so it runs first.
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            // peek leaves the bytes buffered for QHttpServer's parser. Only a first line ending in
            // an HTTP version is kept, e.g. "GET /api/x?a=%20 HTTP/1.1".
            const QByteArray b = s->peek(s->bytesAvailable());
            const qsizetype eol = b.indexOf("\r\n");
            // No full line yet: a later readyRead sees more bytes.
            if (eol < 0)
                return;
            const QByteArray line = b.left(eol);
            if (line.endsWith(" HTTP/1.1") || line.endsWith(" HTTP/1.0"))
                m_heads[s].append(line);
        });
        // Entries are keyed by pointer, so they go with the socket rather than linger for a later
        // socket at the same address.
        connect(s, &QObject::destroyed, this, [this, s] { m_heads.remove(s); });
        addPendingConnection(s);
    }

private:
    // Per-socket queue of request lines in arrival order.
    QHash<QTcpSocket *, QList<QByteArray>> m_heads;
};

// Returns the first case-insensitive match. A missing header and an empty value both give empty,
// which is why hasHeader exists.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const
{
    return headerCount(name) > 0;
}

// Counts every occurrence, so repeated headers can be checked.
int RecordedRequest::headerCount(const QByteArray &name) const
{
    int n = 0;
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

// Every field other than status and body keeps ScriptedReply's defaults.
ScriptedReply ScriptedReply::withStatus(int status, QByteArray body)
{
    ScriptedReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// Same as withStatus with the arguments in body-first order.
ScriptedReply ScriptedReply::withBody(QByteArray body, int status)
{
    return withStatus(status, std::move(body));
}

// answer writes nothing for it.
ScriptedReply ScriptedReply::hanging()
{
    ScriptedReply r;
    r.hang = true;
    return r;
}

// answer writes half the body under a longer Content-Length, then aborts.
ScriptedReply ScriptedReply::dropped()
{
    ScriptedReply r;
    r.commitThenDrop = true;
    return r;
}

// answer disconnects without writing anything.
ScriptedReply ScriptedReply::closedUnanswered()
{
    ScriptedReply r;
    r.closeUnanswered = true;
    return r;
}

// Like closedUnanswered, but answer aborts the socket instead of closing it.
ScriptedReply ScriptedReply::abortedUnanswered()
{
    ScriptedReply r;
    r.abortUnanswered = true;
    return r;
}

// Body is left unset, so answer sends the body that handle passes in.
ScriptedReply ScriptedReply::delayed(int ms)
{
    ScriptedReply r;
    r.delayMs = ms;
    return r;
}

// With Content-Type cleared, writeReply writes no Content-Type header.
ScriptedReply ScriptedReply::redirect(int status, const QString &location)
{
    ScriptedReply r = withStatus(status);
    r.contentType.clear();
    r.headers.append({ "Location", location.toUtf8() });
    return r;
}

// ms is the interval between ticks in trickle. An unset body falls back to the default body.
ScriptedReply ScriptedReply::dripping(int ms, std::optional<QByteArray> body)
{
    ScriptedReply r;
    r.dripMs = ms;
    r.body = std::move(body);
    return r;
}

// One tick every millisecond, chunk bytes each, and each chunk waits for the previous one to
// drain. Example: 10 bytes with chunk 4 go out as 4, 4, 2. Without a length, writeReply sends
// Connection: close and trickle disconnects after the last byte.
ScriptedReply ScriptedReply::streamed(QByteArray body, qsizetype chunk, bool withLength)
{
    ScriptedReply r = dripping(1, std::move(body));
    r.dripBytes = chunk;
    r.withoutLength = !withLength;
    return r;
}

// With dripMs left at 0, trickle ticks every 10 ms and sends what the elapsed time allows.
ScriptedReply ScriptedReply::paced(qint64 bytesPerSecond, std::optional<QByteArray> body)
{
    ScriptedReply r;
    r.paceBytesPerSecond = bytesPerSecond;
    r.body = std::move(body);
    return r;
}

// The header promises the full length, but trickle sends only half the body, then stays silent.
ScriptedReply ScriptedReply::stoppedHalfway(std::optional<QByteArray> body)
{
    ScriptedReply r;
    r.stopHalfway = true;
    r.body = std::move(body);
    return r;
}

// Routes added by setWebSocketRoute or the hub take precedence; everything else lands here.
StandInServer::StandInServer(QObject *parent)
    : QObject(parent)
{
    m_http.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        handle(request, std::move(responder));
    });
}

StandInServer::~StandInServer()
{
    // The hub's sockets go before the HTTP server whose routes it holds.
    m_hub.reset();
}

// Created once; later calls return the same hub and ignore path. root() is read at creation, so
// listen must come first.
HubTestServer &StandInServer::enablePushHub(const QString &path)
{
    if (!m_hub) {
        m_hub = std::make_unique<HubTestServer>(m_http, root(), path);
        // Recorded like every other request, which also keeps the peeked
        // request lines of a keep-alive connection in step.
        m_hub->onRequest = [this](const QHttpServerRequest &request, QHttpServerResponder &responder) {
            // Also pops this socket's peeked head, as handle's record does.
            record(request, responder.socket());
        };
    }
    return *m_hub;
}

// Counts only sockets that finished the handshake and are still connected, before sending. Returns
// 0 when no hub exists.
int StandInServer::sendSyncNow()
{
    if (!m_hub)
        return 0;
    int clients = 0;
    for (const auto &s : m_hub->sockets())
        clients += (s->handshakeDone && s->socket && s->socket->state() == QAbstractSocket::ConnectedState) ? 1 : 0;
    m_hub->sendInvocation(QStringLiteral("SyncNow"));
    return clients;
}

// A new PeekingServer on each call. On failure m_tcp stays pointed at the server that is not
// listening, so port() returns 0.
bool StandInServer::listen(const QHostAddress &address, quint16 port)
{
    m_tcp = new PeekingServer(this);
    if (!m_tcp->listen(address, port))
        return false;
    m_http.bind(m_tcp);
    return true;
}

quint16 StandInServer::port() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

QString StandInServer::root() const
{
    const QHostAddress a = m_tcp ? m_tcp->serverAddress() : QHostAddress(QHostAddress::LocalHost);
    const QString host
        = (a == QHostAddress::Any || a == QHostAddress::AnyIPv4) ? QStringLiteral("127.0.0.1") : a.toString();
    return QStringLiteral("http://%1:%2").arg(host).arg(port());
}

// Keys are exact paths for GET lookups; an existing entry is replaced.
void StandInServer::setData(const QString &path, const QJsonValue &value)
{
    m_data.insert(path, value);
}

// Undefined marks an absent path, which is distinct from a stored null.
QJsonValue StandInServer::data(const QString &path) const
{
    return m_data.value(path, QJsonValue(QJsonValue::Undefined));
}

// Merges: keys in data overwrite, other stored paths stay.
void StandInServer::loadData(const QJsonObject &data)
{
    for (auto it = data.begin(); it != data.end(); ++it)
        m_data.insert(it.key(), it.value());
}

// error is written only when non-null. Valid JSON that is not an object gets the custom message,
// since the parser reports no error for it.
bool StandInServer::loadDataFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError
                ? parseError.errorString()
                : QStringLiteral("not a JSON object of path -> answer");
        return false;
    }
    loadData(doc.object());
    return true;
}

void StandInServer::setAccount(
    const QString &username, const QString &password, const QString &token, const QString &expires)
{
    m_username = username;
    m_password = password;
    m_token = token;
    m_expires = expires;
}

// call 0 matches any call without its own script; call n matches only the nth request to that
// method and path. Scripts are appended, and the first match wins in scripted.
void StandInServer::script(const QByteArray &method, const QString &path, const ScriptedReply &reply, int call)
{
    m_scripts.append({ method, path, call, reply });
}

void StandInServer::clearScripts()
{
    m_scripts.clear();
}

QList<RecordedRequest> StandInServer::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : m_requests)
        if (r.method == method && pathMatches(path, QString::fromUtf8(r.path)))
            out.append(r);
    return out;
}

// Resetting the counts makes numbered scripts count from 1 again.
void StandInServer::clearRequests()
{
    m_requests.clear();
    m_callCounts.clear();
}

bool StandInServer::pathMatches(const QString &pattern, const QString &path)
{
    if (!pattern.contains(QLatin1Char('*')))
        return pattern == path;
    QString re = QRegularExpression::escape(pattern);
    re.replace(QLatin1String("\\*"), QLatin1String("[^/]+"));
    return QRegularExpression(QRegularExpression::anchoredPattern(re)).match(path).hasMatch();
}

// Splits the peeked line on spaces so path and query keep the bytes as sent. Example: "GET
// /api/x?a=%20 HTTP/1.1" gives method GET, path /api/x, rawQuery a=%20.
RecordedRequest StandInServer::record(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest r;
    const QByteArray line = m_tcp ? m_tcp->takeHead(socket) : QByteArray();
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() == 3) {
        r.method = parts[0];
        const qsizetype q = parts[1].indexOf('?');
        r.path = q < 0 ? parts[1] : parts[1].left(q);
        r.rawQuery = q < 0 ? QByteArray() : parts[1].mid(q + 1);
    } else {
        // The peek missed this head: fall back to Qt's normalised form.
        r.path = request.url().path(QUrl::FullyEncoded).toUtf8();
        r.rawQuery = request.url().query(QUrl::FullyEncoded).toUtf8();
        // Methods not listed are recorded as "OTHER".
        switch (request.method()) {
        case QHttpServerRequest::Method::Get:
            r.method = "GET";
            break;
        case QHttpServerRequest::Method::Post:
            r.method = "POST";
            break;
        case QHttpServerRequest::Method::Put:
            r.method = "PUT";
            break;
        case QHttpServerRequest::Method::Patch:
            r.method = "PATCH";
            break;
        case QHttpServerRequest::Method::Delete:
            r.method = "DELETE";
            break;
        default:
            r.method = "OTHER";
            break;
        }
    }
    // Copied in order with duplicates kept, which headerCount relies on.
    for (const auto &h : request.headers())
        r.headers.append({ h.first, h.second });
    r.body = request.body();
    m_requests.append(r);
    // Emitted after appending, so a slot already finds the request in m_requests.
    emit requestRecorded(r);
    return r;
}

// An exact call number beats call 0, whatever the insertion order. Example: scripts GET /a call 0
// → 500 and GET /a call 2 → 200 answer calls 1, 2, 3 with 500, 200, 500.
std::optional<ScriptedReply> StandInServer::scripted(const QByteArray &method, const QString &path, int call) const
{
    for (const Script &s : m_scripts)
        if (s.call == call && s.method == method && pathMatches(s.path, path))
            return s.reply;
    for (const Script &s : m_scripts)
        if (s.call == 0 && s.method == method && pathMatches(s.path, path))
            return s.reply;
    return std::nullopt;
}

// Records first, which also pops the peeked head, then counts, then picks the reply. defaultAnswer
// runs for every request, so its side effects (the next person id, the SyncNow send) happen even
// when a script answers.
void StandInServer::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const RecordedRequest r = record(request, responder.socket());
    const QString path = QString::fromUtf8(r.path);
    // Keyed by method and exact recorded path. Example: the third "GET /api/person" gets call 3.
    const int call = ++m_callCounts[QString::fromLatin1(r.method) + QLatin1Char(' ') + path];
    const ScriptedReply usual = defaultAnswer(r);
    const std::optional<ScriptedReply> s = scripted(r.method, path, call);
    const ScriptedReply &reply = s ? *s : usual;
    // A script without a body of its own sends the usual body only when it succeeds.
    const bool ok = reply.status >= 200 && reply.status <= 299;
    // Example: a 500 script with an unset body sends an empty body, not the usual JSON. An
    // unscripted request always gets the usual body.
    const QByteArray defaultBody = (!s || ok) ? usual.body.value_or(QByteArray()) : QByteArray();
    // Uses the body the client will get, so a stored new person has the id that was sent. Hung
    // replies change nothing; closed, aborted and dropped ones still store, as a server that
    // received the request would.
    if (m_applyUploads && ok && !reply.hang && r.method != "GET")
        applyUpload(r, reply.body.value_or(defaultBody));
    answer(std::move(responder), reply, defaultBody);
}

namespace {

// A `length` below 0 sends none: the connection's end ends the body.
void writeReply(QHttpServerResponder &r, int status, const QByteArray &contentType,
    const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body, qint64 length)
{
    // Headers go in this order: Content-Type, then Content-Length or Connection: close, then the
    // extra headers. length can exceed body's size, as commitThenDrop uses.
    r.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    if (!contentType.isEmpty())
        r.writeHeader("Content-Type", contentType);
    if (length >= 0)
        r.writeHeader("Content-Length", QByteArray::number(length));
    else
        r.writeHeader("Connection", "close");
    for (const auto &h : headers)
        r.writeHeader(h.first, h.second);
    r.writeBody(body);
}

} // namespace

// Exactly one behaviour applies, checked in this order: hang, close or abort, commit then drop,
// trickle, delay, then an immediate answer.
void StandInServer::answer(QHttpServerResponder &&responder, const ScriptedReply &reply, const QByteArray &defaultBody)
{
    const QByteArray body = reply.body.value_or(defaultBody);
    if (reply.hang)
        return; // nothing written: the client waits until its own timeout
    if (reply.closeUnanswered || reply.abortUnanswered) {
        // Stored, then gone before the answer: the server has the request, the client knows nothing.
        QTcpSocket *socket = responder.socket();
        if (reply.abortUnanswered)
            socket->abort();
        else
            socket->disconnectFromHost();
        return;
    }
    if (reply.commitThenDrop) {
        // A response already begun, so the client cannot resend the request:
        // exactly one call reaches the server.
        QTcpSocket *socket = responder.socket();
        // Example: a 10-byte body sends 5 bytes under Content-Length 110, so the client sees a cut
        // response.
        writeReply(
            responder, reply.status, reply.contentType, reply.headers, body.left(body.size() / 2), body.size() + 100);
        socket->flush();
        socket->abort();
        return;
    }
    if (reply.dripMs > 0 || reply.paceBytesPerSecond > 0 || reply.stopHalfway) {
        trickle(std::move(responder), reply, body);
        return;
    }
    if (reply.delayMs > 0) {
        // The responder moves into the timer lambda. The QPointer lets a socket gone during the
        // delay be skipped rather than written to.
        QPointer<QTcpSocket> socket = responder.socket();
        QTimer::singleShot(reply.delayMs, this, [r = std::move(responder), socket, reply, body]() mutable {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                writeReply(r, reply.status, reply.contentType, reply.headers, body, body.size());
        });
        return;
    }
    writeReply(responder, reply.status, reply.contentType, reply.headers, body, body.size());
}

// The status line and headers go out at once with an empty body; the timer then writes the body
// bytes directly to the socket.
void StandInServer::trickle(QHttpServerResponder &&responder, const ScriptedReply &reply, const QByteArray &body)
{
    QPointer<QTcpSocket> socket = responder.socket();
    writeReply(responder, reply.status, reply.contentType, reply.headers, QByteArray(),
        reply.withoutLength ? -1 : body.size());
    socket->flush();
    struct State
    {
        qsizetype sent = 0;
        bool ended = false;
        QElapsedTimer clock;
    };
    auto state = std::make_shared<State>();
    state->clock.start();
    // Where sending stops. Example: a 9-byte body with stopHalfway stops at 4.
    const qsizetype last = reply.stopHalfway ? body.size() / 2 : body.size();
    // Owned by the socket: the trickle ends with the connection.
    auto *timer = new QTimer(socket);
    // Precise timing keeps pacing close to the requested rate.
    timer->setTimerType(Qt::PreciseTimer);
    // Safe to call twice thanks to ended. A connection that ends before the whole body is sent,
    // including a stopped-halfway one the client later leaves, adds to m_cutDrips.
    const auto end = [this, timer, state, size = body.size()] {
        if (state->ended)
            return;
        state->ended = true;
        if (state->sent < size)
            ++m_cutDrips;
        timer->stop();
        timer->deleteLater();
    };
    connect(timer, &QTimer::timeout, this, [timer, socket, body, state, last, reply, end] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return end();
        // A stream in chunks waits for the chunk before to leave, as fast as the client reads.
        if (reply.dripBytes > 1 && socket->bytesToWrite() > 0)
            return;
        // What is due by now: a step a tick for a drip; a pace counted from the start, so late ticks catch up.
        qsizetype due = last;
        // Example: 1000 bytes per second after 250 ms gives 250 bytes due, capped at last.
        if (reply.paceBytesPerSecond > 0)
            due = qsizetype(qMin<qint64>(last, state->clock.elapsed() * reply.paceBytesPerSecond / 1000));
        else if (reply.dripMs > 0)
            due = qMin(last, state->sent + reply.dripBytes);
        if (due > state->sent) {
            socket->write(body.mid(state->sent, due - state->sent));
            socket->flush();
            state->sent = due;
        }
        // A body without a length ends only when the connection closes, so the server disconnects.
        if (state->sent >= body.size()) {
            end();
            if (reply.withoutLength)
                socket->disconnectFromHost(); // the end of the body
        } else if (state->sent >= last)
            timer->stop(); // stopped halfway: silent, the connection open until the client leaves
    });
    // Ends the trickle when the client leaves, even while the timer is stopped.
    connect(socket, &QTcpSocket::disconnected, timer, end);
    // Pace and stop-halfway replies tick every 10 ms.
    timer->start(reply.dripMs > 0 ? reply.dripMs : 10);
}

// Order matters: negotiate, photo files and the sync trigger come before the api-version and token
// checks, and login comes before the token check.
ScriptedReply StandInServer::defaultAnswer(const RecordedRequest &request)
{
    // QJsonDocument holds only arrays and objects, so a scalar is wrapped and its brackets cut.
    // Example: 7 becomes "[7]", then "7".
    auto json = [](const QJsonValue &v, int status = 200) {
        ScriptedReply r;
        r.status = status;
        if (v.isArray())
            r.body = QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
        else if (v.isObject())
            r.body = QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
        else
            r.body = QJsonDocument(QJsonArray { v }).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        return r;
    };
    // Clearing the content type means no Content-Type header is written.
    auto empty = [](int status) {
        ScriptedReply r;
        r.status = status;
        r.body = QByteArray();
        r.contentType.clear();
        return r;
    };
    const QString path = QString::fromUtf8(request.path);
    const QByteArray &m = request.method;

    // Answered only once setWebSocketRoute has set m_hubPath.
    if (!m_hubPath.isEmpty() && m == "POST" && path == m_hubPath + QStringLiteral("/negotiate")) {
        return json(QJsonObject {
            { "connectionId", "stand-in-connection" },
            { "connectionToken", "stand-in-connection-token" },
            { "negotiateVersion", 1 },
            { "availableTransports",
                QJsonArray { QJsonObject {
                    { "transport", "WebSockets" }, { "transferFormats", QJsonArray { "Text", "Binary" } } } } },
        });
    }
    // Uploaded photos, for the kiosk's image cache (which sends no token).
    static const QRegularExpression photoFile(QStringLiteral("^/photos/(\\d+)\\.jpg$"));
    // Serves the bytes stored by a photo upload in applyUpload for the number in the path.
    if (m == "GET" && m_photos.contains(photoFile.match(path).captured(1).toLongLong())) {
        ScriptedReply r;
        r.body = m_photos.value(photoFile.match(path).captured(1).toLongLong());
        r.contentType = "image/jpeg";
        return r;
    }
    // The demo's way to ask the kiosk for a sync; not part of the server's API.
    if (m == "POST" && path == QLatin1String("/stand-in/syncnow"))
        return json(QJsonObject { { "sent", sendSyncNow() } });
    // With m_checkAuth off, neither the api-version nor the token is checked.
    if (m_checkAuth && request.header("api-version") != "2.0")
        return json(QJsonObject { { "message", "api-version 2.0 required" } }, 400);
    if (m == "POST" && path == QLatin1String("/api/security")) {
        const QJsonObject o = QJsonDocument::fromJson(request.body).object();
        // An empty configured username never logs in.
        if (o.value("username").toString() == m_username && o.value("password").toString() == m_password
            && !m_username.isEmpty())
            return json(QJsonObject { { "token", m_token }, { "expires", m_expires } });
        return empty(401);
    }
    if (m_checkAuth && request.header("Authorization") != "Bearer " + m_token.toUtf8())
        return empty(401);

    // Unknown /api/ paths answer an empty list, and other unknown paths 404. Stored lists are
    // filtered by editedsince when edit times are kept.
    if (m == "GET") {
        QJsonValue v = m_data.value(path, QJsonValue(QJsonValue::Undefined));
        if (v.isUndefined())
            return path.startsWith(QLatin1String("/api/")) ? json(QJsonArray()) : empty(404);
        if (m_keepEditTimes && v.isArray())
            v = editedSince(v.toArray(), request.rawQuery);
        if (path == QLatin1String("/api/person") && v.isArray()) {
            const QUrlQuery q(QString::fromUtf8(request.rawQuery));
            // Pages start at 1; a missing or bad page means 1. Example: with a page size of 50,
            // page 2 returns items 50 to 99.
            const int page = qMax(1, q.queryItemValue(QStringLiteral("page")).toInt());
            const QJsonArray all = v.toArray();
            QJsonArray slice;
            for (qsizetype i = qsizetype(page - 1) * m_personPageSize;
                 i < all.size() && i < qsizetype(page) * m_personPageSize; ++i)
                slice.append(all.at(i));
            return json(slice);
        }
        return json(v);
    }
    // The body is a bare number, and each call takes the next id.
    if (m == "POST" && path == QLatin1String("/api/person"))
        return json(QJsonValue(m_nextPersonId++));
    // Echoes the posted fields into a new appointment with a fresh id and one attendee.
    if (m == "POST" && path == QLatin1String("/api/appointment")) {
        const QJsonObject in = QJsonDocument::fromJson(request.body).object();
        QJsonObject created { { "appointmentId", m_nextAppointmentId++ }, { "clientId", in.value("clientId") },
            { "sessionId", in.value("sessionId") }, { "appointmentType", in.value("appointmentType") },
            { "appointmentDate", in.value("appointmentDate") }, { "appointmentNotes", QString() },
            { "attendees", QJsonArray { QJsonObject { { "personId", in.value("personId") }, { "status", 1 } } } } };
        // An appointment is at one of the school's sessions: it has that session's name, place and times.
        for (const QJsonValue &v : m_data.value(QStringLiteral("/api/session/instances")).toArray()) {
            const QJsonObject session = v.toObject();
            // Matches on both session id and date; only the first matching instance is used.
            if (session.value("sessionId") != in.value("sessionId")
                || session.value("sessionDate") != in.value("appointmentDate"))
                continue;
            created.insert("appointmentName", session.value("sessionName"));
            created.insert("locationId", session.value("sessionLocationId"));
            created.insert("startTime", session.value("startTime"));
            created.insert("endTime", session.value("endTime"));
            break;
        }
        return json(created);
    }
    static const QRegularExpression photo(QStringLiteral("^/api/person/(\\d+)/photo$"));
    // Returns the stored person with a photo URL served by this server, without the edit stamp, or
    // 404 if that person is unknown. applyUpload stores the bytes and updates the list separately.
    if (m == "PUT") {
        const auto match = photo.match(path);
        if (match.hasMatch()) {
            const qint64 id = match.captured(1).toLongLong();
            for (const QJsonValue &p : m_data.value(QStringLiteral("/api/person")).toArray()) {
                QJsonObject o = p.toObject();
                if (o.value("personId").toInteger() == id) {
                    o.remove(QLatin1String(kEditedAt));
                    o.insert("portraitImageUrl", root() + QStringLiteral("/photos/%1.jpg").arg(id));
                    return json(o);
                }
            }
            return empty(404);
        }
    }
    // Any other write under /api/ succeeds with an empty 200.
    if (m == "POST" || m == "PUT" || m == "PATCH")
        return path.startsWith(QLatin1String("/api/")) ? empty(200) : empty(404);
    return empty(404);
}

// Setting the path also enables the negotiate answer in defaultAnswer.
void StandInServer::setWebSocketRoute(const QString &path, WebSocketHandler onSocket)
{
    m_hubPath = path;
    m_onSocket = std::move(onSocket);
    // An upgrade reaches the WebSocket side only through a route that writes nothing.
    m_http.route(path, [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const RecordedRequest r = record(request, responder.socket());
        // Upgrade requests are left unanswered so QHttpServer can complete the upgrade. Their
        // records are queued for pairing with the socket. Other requests get 400.
        if (request.value("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
            m_pendingUpgrades.append(r);
            return;
        }
        responder.write(QHttpServerResponder::StatusCode::BadRequest);
    });
    // Pairs sockets with queued upgrade records first in, first out; with none queued the handler
    // gets an empty record. The socket is released from its unique_ptr and owned by this object.
    connect(&m_http, &QHttpServer::newWebSocketConnection, this, [this] {
        while (m_http.hasPendingWebSocketConnections()) {
            QWebSocket *socket = m_http.nextPendingWebSocketConnection().release();
            socket->setParent(this);
            const RecordedRequest upgrade
                = m_pendingUpgrades.isEmpty() ? RecordedRequest() : m_pendingUpgrades.takeFirst();
            if (m_onSocket)
                m_onSocket(socket, upgrade);
        }
    });
}

namespace {

// Wrapping in brackets lets scalar bodies such as "42" parse. Malformed JSON gives a null value;
// an empty body gives the undefined value of an empty array's at(0).
QJsonValue parsed(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]");
    return doc.isArray() ? doc.array().at(0) : QJsonValue();
}

// The bytes of one multipart field.
QByteArray multipartField(const RecordedRequest &request, const QByteArray &name)
{
    // Takes the boundary from Content-Type with quotes removed, then scans parts. A part's headers
    // end at the blank line, and its content ends before CRLF plus the next boundary. Returns the
    // first part named name, or empty if there is no boundary or no such part.
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0)
        return {};
    const QByteArray boundary = "--" + type.mid(at + 9).trimmed().replace('"', "");
    qsizetype from = 0;
    while ((from = request.body.indexOf(boundary, from)) >= 0) {
        from += boundary.size();
        const qsizetype headEnd = request.body.indexOf("\r\n\r\n", from);
        const qsizetype next = request.body.indexOf("\r\n" + boundary, from);
        if (headEnd < 0 || next < 0)
            break;
        if (request.body.mid(from, headEnd - from).contains("name=\"" + name + "\""))
            return request.body.mid(headEnd + 4, next - headEnd - 4);
    }
    return {};
}

} // namespace

// UTC to the second, with no zone, in a fixed-width format, so editedSince can compare stamps as
// plain strings.
QString StandInServer::editTime(qint64 secondsFromNow)
{
    return QDateTime::currentDateTimeUtc().addSecs(secondsFromNow).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

// Stamps only when edit times are kept, so otherwise stored records carry no stamp.
QJsonObject StandInServer::changedNow(QJsonObject record) const
{
    if (m_keepEditTimes)
        record.insert(QLatin1String(kEditedAt), editTime());
    return record;
}

// The last editedsince parameter wins, and the key is matched in any case. Records stamped earlier
// than it are dropped; records without a stamp are always kept. The stamp is removed from each
// object returned.
QJsonArray StandInServer::editedSince(const QJsonArray &all, const QByteArray &rawQuery) const
{
    QString since;
    for (const auto &[key, value] : QUrlQuery(QString::fromUtf8(rawQuery)).queryItems(QUrl::FullyDecoded))
        if (key.compare(QLatin1String("editedsince"), Qt::CaseInsensitive) == 0)
            since = value;
    QJsonArray out;
    for (const QJsonValue &v : all) {
        QJsonObject o = v.toObject();
        const QString at = o.take(QLatin1String(kEditedAt)).toString();
        if (since.isEmpty() || at.isEmpty() || at >= since)
            out.append(v.isObject() ? QJsonValue(o) : v);
    }
    return out;
}

// Mirrors a successful write into m_data so later GETs return it. Each branch copies the stored
// list, changes the copy, then stores it back.
void StandInServer::applyUpload(const RecordedRequest &request, const QByteArray &answerBody)
{
    const QString path = QString::fromUtf8(request.path);
    const QByteArray &m = request.method;
    const QJsonValue in = parsed(request.body);
    auto list = [this](const char *key) { return m_data.value(QLatin1String(key)).toArray(); };
    auto put = [this](const char *key, const QJsonArray &a) { m_data.insert(QLatin1String(key), a); };

    if (m == "POST" && path == QLatin1String("/api/person")) {
        // The id comes from the answer body, so a script's body sets it; a non-numeric body stores
        // nothing.
        const QJsonValue id = parsed(answerBody);
        if (!id.isDouble())
            return;
        const QJsonObject p = in.toObject();
        QJsonObject person { { "personId", id.toInteger() }, { "firstName", p.value("firstName") },
            { "lastName", p.value("lastName") }, { "personRoles", p.value("roles") }, { "personStatus", 1 },
            { "genderId", p.value("gender") }, { "photoConsent", p.value("photoConsent") },
            { "hasOutstandingPayment", false }, { "barcodes", QJsonArray() } };
        // Optional fields are copied, under new names, only when they are strings.
        for (const auto &[from, to] : { std::pair { "dateOfBirth", "dateOfBirth" },
                 std::pair { "email", "emailAddress" }, std::pair { "mobile", "phoneNumber" } })
            if (p.value(QLatin1String(from)).isString())
                person.insert(QLatin1String(to), p.value(QLatin1String(from)));
        QJsonArray people = list("/api/person");
        people.append(changedNow(person));
        put("/api/person", people);
        // The new person is one of the school's, as the body says.
        const QJsonArray roles = p.value("roles").toArray();
        QJsonArray links = list("/api/clientperson");
        links.append(changedNow(QJsonObject { { "clientId", p.value("clientId") }, { "personId", id.toInteger() },
            { "role", roles.isEmpty() ? QJsonValue(14) : roles.first() }, { "status", 1 } }));
        put("/api/clientperson", links);
    } else if (m == "PUT" && path == QLatin1String("/api/attendance")) {
        // Upserts by person, session and date: a new row gets the next attendance id, and an
        // existing row keeps its id and is overwritten.
        QJsonArray all = list("/api/attendance");
        for (const QJsonValue &v : in.toArray()) {
            const QJsonObject a = v.toObject();
            qsizetype found = -1;
            for (qsizetype i = 0; i < all.size() && found < 0; ++i) {
                const QJsonObject o = all.at(i).toObject();
                if (o.value("personId") == a.value("personId") && o.value("sessionId") == a.value("sessionId")
                    && o.value("sessionDate") == a.value("sessionDate"))
                    found = i;
            }
            QJsonObject row = found < 0 ? QJsonObject { { "id", m_nextAttendanceId++ } } : all.at(found).toObject();
            for (const char *key :
                { "personId", "sessionId", "sessionDate", "attendanceMethod", "isBooked", "isAttended" })
                row.insert(QLatin1String(key), a.value(QLatin1String(key)));
            if (found < 0)
                all.append(changedNow(row));
            else
                all.replace(found, changedNow(row));
        }
        put("/api/attendance", all);
    } else if (m == "POST" && path == QLatin1String("/api/appointment")) {
        // Built from the answer body, so scripted bodies decide what is stored. The attendee
        // status is 13 or 1 depending on isAttended.
        QJsonObject created = parsed(answerBody).toObject();
        if (created.isEmpty())
            return;
        const bool attended = in.toObject().value("isAttended").toBool();
        created.insert("attendees",
            QJsonArray {
                QJsonObject { { "personId", in.toObject().value("personId") }, { "status", attended ? 13 : 1 } } });
        QJsonArray all = list("/api/appointment");
        all.append(changedNow(created));
        put("/api/appointment", all);
    } else if (m == "PATCH" && path == QLatin1String("/api/appointment")) {
        const QJsonObject change = in.toObject();
        QJsonArray all = list("/api/appointment");
        for (qsizetype i = 0; i < all.size(); ++i) {
            QJsonObject a = all.at(i).toObject();
            // Compared against the body's "appointmentID" key. Every matching appointment is
            // restamped, even if no attendee matched.
            if (a.value("appointmentId") != change.value("appointmentID"))
                continue;
            QJsonArray attendees = a.value("attendees").toArray();
            for (qsizetype k = 0; k < attendees.size(); ++k) {
                QJsonObject who = attendees.at(k).toObject();
                if (who.value("personId") == change.value("personId")) {
                    who.insert("status", change.value("status"));
                    attendees.replace(k, who);
                }
            }
            a.insert("attendees", attendees);
            all.replace(i, changedNow(a));
        }
        put("/api/appointment", all);
    } else if (m == "POST" && path.startsWith(QLatin1String("/api/session/"))
        && path.endsWith(QLatin1String("/person"))) {
        // Example: "/api/session/12/person" splits into "", "api", "session", "12", "person", and
        // index 3 is "12".
        const qint64 sessionId = path.section(QLatin1Char('/'), 3, 3).toLongLong();
        QJsonArray all = list("/api/sessionperson");
        // The body is a list of person ids; a booking already held is not added again.
        for (const QJsonValue &personId : in.toArray()) {
            const QJsonObject booking { { "sessionId", sessionId }, { "personId", personId } };
            bool held = false;
            for (const QJsonValue &b : all)
                held = held || (b["sessionId"] == booking["sessionId"] && b["personId"] == booking["personId"]);
            if (!held)
                all.append(changedNow(booking));
        }
        put("/api/sessionperson", all);
    } else if (m == "POST" && path == QLatin1String("/api/emergencycontact")) {
        const QJsonObject c = in.toObject();
        QJsonArray all = list("/api/emergencycontact");
        // Renames the posted keys into the stored record's names and gives each contact the next
        // id.
        all.append(changedNow(QJsonObject { { "emergencyContactId", m_nextEmergencyContactId++ },
            { "forPersonId", c.value("personId") }, { "contactName", c.value("contactName") },
            { "relation", c.value("relationship") }, { "phoneNumber", c.value("mobile") } }));
        put("/api/emergencycontact", all);
    } else if (m == "POST" && path == QLatin1String("/api/medicalcondition")) {
        const QJsonObject c = in.toObject();
        QJsonArray all = list("/api/medicalcondition");
        // A person and condition pair already held is not added again.
        const QJsonObject row { { "personId", c.value("personId") }, { "medicalConditionId", c.value("conditionId") } };
        bool held = false;
        for (const QJsonValue &r : all)
            held = held || (r["personId"] == row["personId"] && r["medicalConditionId"] == row["medicalConditionId"]);
        if (!held)
            all.append(changedNow(row));
        put("/api/medicalcondition", all);
    } else if (m == "PUT" && path.startsWith(QLatin1String("/api/person/")) && path.endsWith(QLatin1String("/photo"))) {
        // The formFile part becomes the bytes served at /photos/<id>.jpg. Every stored person with
        // that id gets the URL and a new stamp.
        const qint64 personId = path.section(QLatin1Char('/'), 3, 3).toLongLong();
        m_photos.insert(personId, multipartField(request, "formFile"));
        QJsonArray people = list("/api/person");
        for (qsizetype i = 0; i < people.size(); ++i) {
            QJsonObject p = people.at(i).toObject();
            if (p.value("personId").toInteger() == personId) {
                p.insert("portraitImageUrl", root() + QStringLiteral("/photos/%1.jpg").arg(personId));
                people.replace(i, changedNow(p));
            }
        }
        put("/api/person", people);
    }
}
