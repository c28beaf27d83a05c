#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

// What arrived from the server: status, reason, headers as sent, raw body.
struct HttpResponse
{
    int statusCode = 0;
    QByteArray reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> rawHeaders;
    QByteArray bodyBytes;
    // The body as text, decoded by the charset of its Content-Type.
    QString body;
    // False when the bytes are not valid in that charset.
    bool bodyDecoded = true;
};

// The outcome of one server call. Failures are values: status -1 when the
// exchange did not complete, 400 when an interceptor refused the request.
struct ApiCallResponse
{
    std::optional<QJsonValue> jsonBody;
    // Header names in lower case; repeated headers joined by ", ".
    QMap<QString, QString> headers;
    int statusCode = -1;
    std::shared_ptr<const HttpResponse> httpResponse;
    std::optional<QString> error;
    // Our own mark for a transfer that went silent too long (also status -1).
    bool timedOut = false;

    bool succeeded() const { return statusCode >= 200 && statusCode <= 299; }
    // The raw body text, empty when no response arrived.
    QString bodyText() const { return httpResponse ? httpResponse->body : QString(); }

    ApiCallResponse copyWith() const { return *this; }

    static ApiCallResponse fromHttpResponse(std::shared_ptr<const HttpResponse> response);
    static ApiCallResponse failure(const QString &error, bool timedOut = false);
};

// Decodes a body as one JSON value of any kind (a bare number included);
// nullopt for an empty body or text that is not JSON.
std::optional<QJsonValue> decodeJsonValue(const QString &text);
