#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <optional>

class HubTestServer;
class QTcpSocket;
class QWebSocket;

// One request as the stand-in received it: the request line's method, path
// and query exactly as sent, the headers in order and case, the raw body.
struct RecordedRequest
{
    QByteArray method;
    QByteArray path;
    QByteArray rawQuery; // after "?", empty when there is none
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name, compared without regard to case.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    int headerCount(const QByteArray &name) const;
};

// How one call of an endpoint is answered instead of the data-driven answer.
struct ScriptedReply
{
    int status = 200;
    std::optional<QByteArray> body; // none: the endpoint's usual body (empty for a non-2xx status)
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    bool hang = false; // never answers; the connection stays open
    bool commitThenDrop = false; // status line and headers claim a longer body, then the connection drops
    // The request is read whole, then the connection ends before a byte of
    // answer: the case in which an HTTP client may send the request again.
    // `abortUnanswered` resets the connection instead of closing it.
    bool closeUnanswered = false;
    bool abortUnanswered = false;
    // Above 0: the status line and headers (with the whole length) at once,
    // then the body `dripBytes` at a time, one step per this many
    // milliseconds, each once the one before has left.
    int dripMs = 0;
    qsizetype dripBytes = 1;
    // No Content-Length: the answer ends when the connection closes.
    bool withoutLength = false;
    // Above 0: the status line and headers at once, then the body at this
    // many bytes a second, in small pieces and exact on average (a slow link).
    qint64 paceBytesPerSecond = 0;
    // The status line, the headers (with the whole length) and the first half
    // of the body, then nothing more; the connection stays open.
    bool stopHalfway = false;

    static ScriptedReply withStatus(int status, QByteArray body = {});
    static ScriptedReply withBody(QByteArray body, int status = 200);
    static ScriptedReply hanging();
    static ScriptedReply dropped();
    static ScriptedReply closedUnanswered();
    static ScriptedReply abortedUnanswered();
    static ScriptedReply delayed(int ms);
    // A redirect: `status` (301, 302, 303, 307, 308) with "Location: location" and no body.
    static ScriptedReply redirect(int status, const QString &location);
    // The usual answer (or `body`), one byte every `ms` milliseconds.
    static ScriptedReply dripping(int ms, std::optional<QByteArray> body = std::nullopt);
    // `body` a chunk of `chunk` bytes at a time, as fast as the client reads,
    // with its length sent or not.
    static ScriptedReply streamed(QByteArray body, qsizetype chunk, bool withLength);
    // The usual answer (or `body`) at `bytesPerSecond`.
    static ScriptedReply paced(qint64 bytesPerSecond, std::optional<QByteArray> body = std::nullopt);
    // The usual answer (or `body`) up to its middle, then silence.
    static ScriptedReply stoppedHalfway(std::optional<QByteArray> body = std::nullopt);
};

// The management server as tests and the demo see it: serves the endpoints
// from JSON data (keyed by path, e.g. "/api/person"), checks the bearer token
// and "api-version", records every request in order and can be scripted per
// endpoint and call. Runs in the calling thread's event loop.
class StandInServer : public QObject
{
    Q_OBJECT

public:
    explicit StandInServer(QObject *parent = nullptr);
    ~StandInServer() override;

    // Port 0 picks a free one. False when the port cannot be bound.
    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:PORT", the API root to configure.
    QString root() const;

    // The answer of GET path (a JSON array for the downloads).
    void setData(const QString &path, const QJsonValue &value);
    QJsonValue data(const QString &path) const;
    // Every member is a path and its answer.
    void loadData(const QJsonObject &data);
    // loadData from a JSON file holding one such object; false with the reason in `error`.
    bool loadDataFile(const QString &path, QString *error = nullptr);
    void setPersonPageSize(int size) { m_personPageSize = size; }

    // The one account: its sign-in answer holds token and expires.
    void setAccount(const QString &username, const QString &password, const QString &token, const QString &expires);
    QString token() const { return m_token; }
    // Off: no token or api-version check (the wire tests send made-up tokens).
    void setCheckAuth(bool on) { m_checkAuth = on; }
    // On: an accepted upload (a 2xx answer, also one whose connection then
    // drops or closes unanswered) changes the data the downloads serve, as the real server would:
    // new people, attendance, bookings, appointments and their status,
    // emergency contacts, medical conditions and photos (served at
    // "/photos/<id>.jpg"). Off by default: the data stays as set.
    void setApplyUploads(bool on) { m_applyUploads = on; }
    // A record's member of this name ("yyyy-MM-ddTHH:mm:ss", UTC) is when the
    // server last changed it. On: an "editedsince" key (in any case) answers
    // only the records changed at or after it (those without a time always),
    // the records accepted uploads make or change get the time of the change,
    // and the member is never sent. Off by default: the data is served as set.
    static constexpr const char *kEditedAt = "standInEditedAt";
    // The time `secondsFromNow` from now, as kEditedAt holds it.
    static QString editTime(qint64 secondsFromNow = 0);
    void setKeepEditTimes(bool on) { m_keepEditTimes = on; }

    // Answers the n-th call (from 1) of method + path with `reply`; call 0
    // answers every call not scripted by number. A "*" in the path stands
    // for one segment ("/api/session/*/person").
    void script(const QByteArray &method, const QString &path, const ScriptedReply &reply, int call = 0);
    void clearScripts();

    // Dripping, paced or stopped answers whose client left before their last byte.
    int cutDrips() const { return m_cutDrips; }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    void clearRequests();

    // A WebSocket route (the push hub): `onSocket` receives each accepted
    // socket (owned by the server). POST path + "/negotiate" answers a
    // negotiation naming a WebSocket transport.
    using WebSocketHandler = std::function<void(QWebSocket *socket, const RecordedRequest &upgrade)>;
    void setWebSocketRoute(const QString &path, WebSocketHandler onSocket);

    // The push hub on this server's port (SignalR negotiate, WebSocket, JSON
    // handshake), its requests recorded with the others. Call after listen(),
    // and not together with setWebSocketRoute on the same path.
    HubTestServer &enablePushHub(const QString &path = QStringLiteral("/attendanceAppHub"));
    HubTestServer *pushHub() const { return m_hub.get(); }
    // Sends the hub message "SyncNow" to every client past its handshake and
    // answers how many there were. "POST /stand-in/syncnow" does the same.
    int sendSyncNow();

signals:
    void requestRecorded(const RecordedRequest &request);

private:
    class PeekingServer;
    struct Script
    {
        QByteArray method;
        QString path;
        int call;
        ScriptedReply reply;
    };

    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    RecordedRequest record(const QHttpServerRequest &request, QTcpSocket *socket);
    std::optional<ScriptedReply> scripted(const QByteArray &method, const QString &path, int call) const;
    ScriptedReply defaultAnswer(const RecordedRequest &request);
    void answer(QHttpServerResponder &&responder, const ScriptedReply &reply, const QByteArray &defaultBody);
    // The body after the head, a piece per tick, as the reply's drip, pace or stop says.
    void trickle(QHttpServerResponder &&responder, const ScriptedReply &reply, const QByteArray &body);
    void applyUpload(const RecordedRequest &request, const QByteArray &answerBody);
    // `record` with the time of this change, when edit times are kept.
    QJsonObject changedNow(QJsonObject record) const;
    // The records of `all` changed since the request's "editedsince", without their times.
    QJsonArray editedSince(const QJsonArray &all, const QByteArray &rawQuery) const;
    static bool pathMatches(const QString &pattern, const QString &path);

    QHttpServer m_http;
    PeekingServer *m_tcp = nullptr;
    QHash<QString, QJsonValue> m_data;
    QList<Script> m_scripts;
    QHash<QString, int> m_callCounts; // "METHOD path"
    QList<RecordedRequest> m_requests;
    int m_personPageSize = 1000;
    QString m_username;
    QString m_password;
    QString m_token;
    QString m_expires;
    bool m_checkAuth = true;
    bool m_applyUploads = false;
    bool m_keepEditTimes = false;
    QHash<qint64, QByteArray> m_photos;
    int m_cutDrips = 0;
    qint64 m_nextAttendanceId = 800001;
    qint64 m_nextEmergencyContactId = 600001;
    qint64 m_nextPersonId = 900001;
    qint64 m_nextAppointmentId = 700001;
    QString m_hubPath;
    WebSocketHandler m_onSocket;
    QList<RecordedRequest> m_pendingUpgrades;
    std::unique_ptr<HubTestServer> m_hub;
};
