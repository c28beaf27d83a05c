#pragma once

#include <QByteArray>
#include <QHttpServer>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTcpSocket;
class QWebSocket;
class QHttpServerResponder;

// A SignalR hub on 127.0.0.1 for tests: the negotiate route and the WebSocket
// upgrade on one port, the JSON protocol's handshake, and scripted pushes.
// Records every negotiate request and every WebSocket with what it sent.
class HubTestServer : public QObject
{
    Q_OBJECT

public:
    struct Negotiate
    {
        QByteArray method;
        QString path;
        QString query;
        QByteArray authorization;
        QByteArray contentLength;
    };
    struct Socket
    {
        QString query; // as the client sent it, e.g. "id=c%2B..."
        QString id; // the id decoded
        QByteArray authorization;
        QStringList records; // every record the client sent, without separators
        bool handshakeDone = false;
        QPointer<QWebSocket> socket;
    };
    // One scripted answer to a negotiate request; an empty queue gives the normal one.
    struct NegotiateScript
    {
        NegotiateScript(int status = 200, std::optional<QByteArray> body = std::nullopt, bool hold = false)
            : status(status)
            , body(std::move(body))
            , hold(hold)
        {
        }

        int status = 200;
        std::optional<QByteArray> body; // none: the normal answer
        bool hold = false; // answer only at releaseHeld()
        QByteArray location; // sent as "Location" when not empty (a redirect)
        int dripMs = 0; // above 0: the body one byte per this many milliseconds
    };

    explicit HubTestServer(QString hubPath = QStringLiteral("/attendanceAppHub"), QObject *parent = nullptr);
    // The hub's routes on a server of someone else's, which listens on its own
    // port (the stand-in management server): listen() and resume() then do
    // nothing, suspend() only drops the WebSockets, and root() is the given one.
    HubTestServer(QHttpServer &server, QString root, QString hubPath, QObject *parent = nullptr);
    ~HubTestServer() override;

    // Called first for every HTTP request that reaches the hub's routes.
    std::function<void(const QHttpServerRequest &request, QHttpServerResponder &responder)> onRequest;

    bool listen();
    // Refuses connections and drops the open ones (HTTP and WebSocket) until resume().
    void suspend();
    bool resume();
    quint16 port() const { return m_port; }
    QString root() const; // "http://127.0.0.1:<port>"
    QString hubUrl() const; // root() + hub path

    void queueNegotiate(NegotiateScript script, int times = 1);
    void releaseHeld();
    // What the handshake is answered with; none: no answer at all.
    std::optional<QString> handshakeReply = QStringLiteral("{}");

    // Pushes to every WebSocket past its handshake: a text message as it is,
    // or one record (its separator added).
    void sendText(const QString &text);
    void sendRecord(const QString &json);
    void sendInvocation(const QString &target, const QJsonArray &arguments = {}, const QString &invocationId = {});
    void sendPing();
    void sendClose(const QString &error = {}, std::optional<bool> allowReconnect = std::nullopt);
    void dropSockets();

    const QList<Negotiate> &negotiates() const { return m_negotiates; }
    const std::vector<std::unique_ptr<Socket>> &sockets() const { return m_sockets; }
    // Connection tokens handed out, in order.
    const QStringList &issuedTokens() const { return m_issued; }
    int handshakes() const;
    int openSockets() const;
    // Records of one type the clients sent after their handshakes.
    int recordsOfType(int type) const;

private:
    class TrackingTcpServer;
    void installRoutes();
    void answerNegotiate(QHttpServerResponder &&responder, const NegotiateScript &script);
    void adopt(QWebSocket *socket);
    QByteArray normalAnswer();

    QString m_hubPath;
    QHttpServer m_http;
    QHttpServer *m_server = &m_http; // the one the routes are on
    bool m_external = false; // the routes are on another's server
    QString m_externalRoot;
    QPointer<TrackingTcpServer> m_tcp;
    quint16 m_port = 0;
    QList<Negotiate> m_negotiates;
    std::vector<std::unique_ptr<Socket>> m_sockets;
    QList<NegotiateScript> m_scripts;
    struct Held;
    std::vector<std::unique_ptr<Held>> m_held;
    QStringList m_issued;
};
