#pragma once

#include "api/json_array_parts.h"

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
    // The Content-Type header as sent: its charset names the body's encoding.
    QByteArray contentType;

    // The body as text, decoded by the charset of its Content-Type (made on
    // each call; the bytes are what is kept). Empty when the bytes are not
    // valid in that charset.
    QString body() const;
};

// How a call's answer is read.
enum class AnswerForm {
    // Decoded whole into jsonBody.
    whole,
    // A JSON array is kept as its bytes and read a part at a time
    // (arrayBody); any other answer is decoded whole.
    arrayInParts,
};

// The outcome of one server call. Failures are values: status -1 when the
// exchange did not complete, 400 when an interceptor refused the request.
struct ApiCallResponse
{
    std::optional<QJsonValue> jsonBody;
    // Set instead of jsonBody when the call asked for AnswerForm::arrayInParts
    // and the body is one JSON array.
    std::shared_ptr<const JsonArrayParts> arrayBody;
    // Header names in lower case; repeated headers joined by ", ".
    QMap<QString, QString> headers;
    int statusCode = -1;
    std::shared_ptr<const HttpResponse> httpResponse;
    std::optional<QString> error;
    // Our own mark for a transfer that went silent too long (also status -1).
    bool timedOut = false;

    bool succeeded() const { return statusCode >= 200 && statusCode <= 299; }
    // The raw body text, empty when no response arrived.
    QString bodyText() const { return httpResponse ? httpResponse->body() : QString(); }

    ApiCallResponse copyWith() const { return *this; }

    struct DecodedBody
    {
        std::optional<QJsonValue> json;
        std::shared_ptr<const JsonArrayParts> array;
    };
    // The response with a body decoded before (decodeBody()).
    static ApiCallResponse fromHttpResponse(std::shared_ptr<const HttpResponse> response, DecodedBody body);
    static ApiCallResponse failure(const QString &error, bool timedOut = false);

    // What fromHttpResponse() makes of the body; thread-safe, so a large
    // body can be decoded on another thread.
    static DecodedBody decodeBody(const HttpResponse &response, AnswerForm form = AnswerForm::whole);
};

// Decodes a body as one JSON value of any kind (a bare number included);
// nullopt for an empty body or text that is not JSON.
std::optional<QJsonValue> decodeJsonValue(const QString &text);
// The same for UTF-8 bytes, without a copy of a body that is an array or object.
std::optional<QJsonValue> decodeJsonUtf8(const QByteArray &bytes);
