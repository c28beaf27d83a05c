#pragma once

#include "sync/signalr/hub_protocol.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;
template <typename T> class QPromise;

// Asked for a bearer token before each negotiation and each WebSocket
// connection; none connects without an Authorization header.
using AccessTokenFactory = std::function<QCoro::Task<std::optional<QString>>()>;
using HubLogSink = std::function<void(const QString &line)>;

struct HubConnectionOptions
{
    static QList<std::chrono::milliseconds> defaultReconnectDelays();

    QString url; // http(s) address of the hub
    AccessTokenFactory accessTokenFactory;
    // Waits before the attempts after an established connection was lost.
    QList<std::chrono::milliseconds> reconnectDelays = defaultReconnectDelays();
    // The window of the negotiation's time rule, also the time the WebSocket has
    // to open; none: the installation's HTTP limit.
    std::optional<std::chrono::milliseconds> negotiateTimeout;
    std::chrono::milliseconds handshakeTimeout { 15000 };
    std::chrono::milliseconds keepAliveInterval { 15000 };
    std::chrono::milliseconds serverTimeout { 30000 };
    // None: each line goes to the debug console as its text alone.
    HubLogSink log;
};

// A client of a SignalR hub over WebSockets with the JSON hub protocol:
// negotiate, WebSocket, handshake, invocations, pings, close messages and
// automatic reconnect. Tokens and connection ids never reach the log.
class HubConnection : public QObject
{
    Q_OBJECT

public:
    enum class State { Disconnected, Connecting, Connected, Reconnecting };
    Q_ENUM(State)

    explicit HubConnection(HubConnectionOptions options, QObject *parent = nullptr);
    ~HubConnection() override;

    State state() const { return m_state; }

    // One connection attempt from Disconnected; false when it failed (the
    // reason is logged). A failed start is not retried. Never throws.
    QCoro::Task<bool> start();
    // Closes the connection and ends any attempt or reconnect; no reconnect follows.
    void stop();

    // Handlers of server invocations; the method name is matched ignoring case.
    void on(const QString &method, std::function<void(const QJsonArray &arguments)> handler);

signals:
    void stateChanged(HubConnection::State state);
    void reconnecting(const QString &error);
    void reconnected();
    // The connection ended for good (stopped, closed by the server, or out of reconnect attempts).
    void closed(const QString &error);

private:
    struct Token
    {
        bool ok = true;
        std::optional<QString> value;
    };

    // Negotiate, open the WebSocket and shake hands; empty text on success.
    QCoro::Task<QString> connectOnce();
    // Where the negotiation led: the hub's connect answer at `url`, with the
    // token a redirect handed over and the address it was handed for; or an
    // answer of kind Error.
    struct Negotiated
    {
        NegotiateAnswer answer;
        QUrl url;
        std::optional<QString> redirectToken;
        std::optional<QUrl> redirectTokenFor;
    };
    // Negotiates from the configured address, following the hub's redirects.
    QCoro::Task<Negotiated> negotiate(QUrl configured, quint64 generation);
    // One negotiation request; a failure comes back as an answer of kind Error.
    QCoro::Task<NegotiateAnswer> negotiateAt(QUrl url, std::optional<QString> token, quint64 generation);
    // Opens the WebSocket and waits for the handshake's end; empty text on success.
    QCoro::Task<QString> openSocket(QUrl address, std::optional<QString> token, quint64 generation);
    // The error text of a negotiation answer; empty when it may be read.
    QString negotiateFailure(QNetworkReply *reply) const;
    // A fresh socket in place of the old one, its signals wired, not yet opened.
    QWebSocket *newSocket();
    QCoro::Task<Token> fetchToken();
    // The bearer token of the next request: the one a redirect handed over,
    // a fresh one of the token source, or none (`whose`); `error` when the
    // source fails or the attempt ended.
    struct NextToken
    {
        std::optional<QString> token;
        QString error;
    };
    QCoro::Task<NextToken> nextToken(HubBearer whose, std::optional<QString> redirectToken, quint64 generation);
    QCoro::Task<void> reconnectLoop(QString error);

    void onSocketConnected(QWebSocket *socket);
    void onSocketText(QWebSocket *socket, const QString &text);
    void onSocketEnded(QWebSocket *socket, const QString &error);
    void handleRecord(const QString &record);
    void handleInvocation(const QJsonObject &message);
    void handshakeEnded(const std::optional<QString> &error);
    void connectionLost(const QString &error);
    void closeForGood(const QString &error);
    void finishAttempt(const QString &error);
    void dropSocket(bool graceful);
    void send(const QString &text);
    void setState(State state);
    void log(const QString &line);
    void rememberSecret(const QString &secret);
    void resetServerTimeout();
    std::chrono::milliseconds negotiateLimit() const;

    HubConnectionOptions m_options;
    State m_state = State::Disconnected;
    quint64 m_generation = 0;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_negotiateReply;
    QWebSocket *m_socket = nullptr;
    bool m_handshakeDone = false;
    QString m_buffer;
    std::shared_ptr<QPromise<QString>> m_attempt;
    QTimer m_attemptTimer;
    QTimer m_keepAlive;
    QTimer m_serverTimeout;
    QHash<QString, QList<std::function<void(const QJsonArray &)>>> m_handlers;
    QStringList m_secrets;
};
