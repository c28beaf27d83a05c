#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// What a negotiate request answered.
struct NegotiateAnswer
{
    enum class Kind { Connect, Redirect, Error };
    Kind kind = Kind::Error;
    QString connectionId;
    // The id for the WebSocket address: the connection token from version 1 on,
    // the connection id before.
    QString connectionToken;
    QString url; // Redirect: where to negotiate next
    QString accessToken; // Redirect: the token to use from there on (may be empty)
    QString error; // Error: why this answer cannot be used
};

// The SignalR JSON hub protocol, text form: JSON records each ended by 0x1E.
class HubProtocol
{
public:
    enum MessageType {
        Invocation = 1,
        StreamItem = 2,
        Completion = 3,
        StreamInvocation = 4,
        CancelInvocation = 5,
        Ping = 6,
        Close = 7,
    };

    static constexpr char16_t kRecordSeparator = 0x1E;

    static QString handshakeRequest();
    static QString pingMessage();
    static QString completionWithError(const QString &invocationId, const QString &error);
    // Ends a JSON object as one record.
    static QString record(const QJsonObject &message);

    // Takes every complete record out of `buffer`; an unfinished tail stays there.
    static QStringList takeRecords(QString &buffer);

    // The server's handshake answer: none when accepted, else the reason.
    static std::optional<QString> handshakeError(const QString &record);

    // Reads a negotiate answer; only the WebSockets transport with text frames is usable.
    static NegotiateAnswer parseNegotiate(const QByteArray &body);
};

// Whose bearer token a request of the hub connection carries.
enum class HubBearer {
    Own, // the token source's: the configured hub's origin only
    Redirect, // the one a redirect answer gave: the origin of the address it named only
    None
};

// An absolute http or https address, with a host.
bool isHttpUrl(const QUrl &url);
// Scheme, host and port of an http(s) address, alike for equal origins.
QString hubOrigin(const QUrl &url);
// `redirectTokenFor`: the address of the last redirect answer that gave a token.
HubBearer hubBearerFor(const QUrl &configured, const std::optional<QUrl> &redirectTokenFor, const QUrl &target);
// Why a redirect answer from `from` to `to` is not followed (it is never
// followed from https to http); empty when it may be.
QString hubRedirectRefusal(const QUrl &from, const QUrl &to);
// The negotiation address of a hub (version 1 of the negotiation).
QUrl hubNegotiateUrl(QUrl url);
// The WebSocket address of a negotiated connection: ws(s), with its id.
QUrl hubWebSocketUrl(QUrl url, const QString &connectionToken);
