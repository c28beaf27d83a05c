/*
 * Builds and reads the text messages of a SignalR hub connection and works out the addresses and
 * bearer tokens it uses. Each outgoing message is one JSON object ended by kRecordSeparator.
 * Incoming text gathers in a caller's buffer, takeRecords splits it, and handshakeError judges the
 * first record. A negotiate answer from hubNegotiateUrl goes through parseNegotiate and yields
 * either a redirect or a connection token, which hubWebSocketUrl puts into the ws or wss address.
 */
#include "sync/signalr/hub_protocol.h"

#include "api/login_token_refresh.h"

#include <QJsonDocument>
#include <QJsonParseError>

QString HubProtocol::handshakeRequest()
{
    // Written by hand: the server reads the members in this order in its logs.
    return QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + QChar(kRecordSeparator);
}

QString HubProtocol::pingMessage()
{
    // The type number is MessageType's Ping.
    return QStringLiteral("{\"type\":6}") + QChar(kRecordSeparator);
}

QString HubProtocol::completionWithError(const QString &invocationId, const QString &error)
{
    // QJsonObject keeps its keys sorted, so the text reads error, invocationId, type, not the
    // order written here.
    return record(QJsonObject { { QStringLiteral("type"), int(Completion) },
        { QStringLiteral("invocationId"), invocationId }, { QStringLiteral("error"), error } });
}

QString HubProtocol::record(const QJsonObject &message)
{
    // Compact output has no line breaks, and JSON escapes control characters inside strings, so
    // the separator appears only at the record's end.
    return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)) + QChar(kRecordSeparator);
}

QStringList HubProtocol::takeRecords(QString &buffer)
{
    QStringList records;
    qsizetype start = 0;
    for (;;) {
        // Example: "A<sep>B<sep>C" yields A and B, start ends at 4 and "C" stays; two separators
        // in a row yield an empty record.
        const qsizetype end = buffer.indexOf(QChar(kRecordSeparator), start);
        if (end < 0)
            break;
        records << buffer.mid(start, end - start);
        start = end + 1;
    }
    buffer.remove(0, start);
    return records;
}

std::optional<QString> HubProtocol::handshakeError(const QString &record)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(record.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return QStringLiteral("The handshake answer is not a JSON object.");
    const QJsonObject o = doc.object();
    // An error member counts even when it is not a string, and then its text is empty.
    if (o.contains(QStringLiteral("error"))) {
        const QString text = o.value(QStringLiteral("error")).toString();
        return QStringLiteral("Server returned handshake error: ") + text;
    }
    // A typed object is a hub message, not a handshake answer; an empty object is accepted.
    if (o.contains(QStringLiteral("type")))
        return QStringLiteral("Expected a handshake response from the server.");
    return std::nullopt;
}

NegotiateAnswer HubProtocol::parseNegotiate(const QByteArray &body)
{
    NegotiateAnswer a;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        a.error = QStringLiteral("The negotiate answer is not a JSON object.");
        return a;
    }
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("error")).isString()) {
        a.error
            = QStringLiteral("Server returned an error on negotiate: ") + o.value(QStringLiteral("error")).toString();
        return a;
    }
    if (o.value(QStringLiteral("url")).isString()) {
        const QString accessToken = o.value(QStringLiteral("accessToken")).toString();
        // It is sent after "Bearer " from there on, as the sign-in's token is: refused as a bad one of those is.
        if (!accessToken.isEmpty() && !isHeaderToken(accessToken)) {
            a.error = QStringLiteral("The negotiate answer's access token cannot be sent in a header.");
            return a;
        }
        a.kind = NegotiateAnswer::Kind::Redirect;
        a.url = o.value(QStringLiteral("url")).toString();
        a.accessToken = accessToken;
        return a;
    }
    a.connectionId = o.value(QStringLiteral("connectionId")).toString();
    // A missing or non-numeric negotiateVersion reads as 0, and the connection id is then the
    // token; from 1 on, an empty connectionToken is refused even when connectionId is set.
    const int version = o.value(QStringLiteral("negotiateVersion")).toInt(0);
    a.connectionToken = version >= 1 ? o.value(QStringLiteral("connectionToken")).toString() : a.connectionId;
    if (a.connectionToken.isEmpty()) {
        a.error = QStringLiteral("The negotiate answer has no connection id.");
        return a;
    }
    bool webSockets = false;
    // A missing availableTransports gives an empty array, so the answer is refused.
    for (const QJsonValue &t : o.value(QStringLiteral("availableTransports")).toArray()) {
        const QJsonObject tr = t.toObject();
        if (tr.value(QStringLiteral("transport")).toString() == QLatin1String("WebSockets")
            && tr.value(QStringLiteral("transferFormats")).toArray().contains(QStringLiteral("Text")))
            webSockets = true;
    }
    if (!webSockets) {
        a.error = QStringLiteral("The server does not offer the WebSockets transport with text frames.");
        return a;
    }
    a.kind = NegotiateAnswer::Kind::Connect;
    return a;
}

QString hubOrigin(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

HubBearer hubBearerFor(const QUrl &configured, const std::optional<QUrl> &redirectTokenFor, const QUrl &target)
{
    const QString origin = hubOrigin(target);
    // The redirect's origin is tested first, so when it equals the configured one the redirect's
    // token wins.
    if (redirectTokenFor && hubOrigin(*redirectTokenFor) == origin)
        return HubBearer::Redirect;
    if (hubOrigin(configured) == origin)
        return HubBearer::Own;
    return HubBearer::None;
}

bool isHttpUrl(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

QString hubRedirectRefusal(const QUrl &from, const QUrl &to)
{
    if (!isHttpUrl(to))
        return QStringLiteral("The negotiate answer redirects to an address that is not http or https.");
    // QUrl keeps a scheme in lower case, however it was written.
    if (from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http"))
        return QStringLiteral("The negotiate answer redirects from https to http.");
    // Only https to http is refused; an empty string lets the redirect be followed.
    return QString();
}

namespace {
QUrl withQueryItem(QUrl url, const QString &item)
{
    // The old query is taken fully encoded and item is appended as given, so item must already be
    // percent-encoded.
    const QString query = url.query(QUrl::FullyEncoded);
    url.setQuery(query.isEmpty() ? item : query + QLatin1Char('&') + item);
    return url;
}
}

QUrl hubNegotiateUrl(QUrl url)
{
    QString path = url.path();
    // One trailing slash is dropped: "/hub/?a=b" becomes "/hub/negotiate?a=b&negotiateVersion=1".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/negotiate"));
    return withQueryItem(url, QStringLiteral("negotiateVersion=1"));
}

QUrl hubWebSocketUrl(QUrl url, const QString &connectionToken)
{
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    // The token is percent-encoded, so an & or = in it cannot split the query.
    return withQueryItem(url, QStringLiteral("id=") + QString::fromLatin1(QUrl::toPercentEncoding(connectionToken)));
}
