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
#include <vector>

class QIODevice;

// An answer's body gathered as it arrives, so that it is held once: never
// as its pieces and a joined copy beside them. In one block (its announced
// length reserved before the first byte, so the block is never moved while
// it fills), or in pieces of kPieceBytes, which an answer read in parts
// (JsonArrayParts) keeps as they are.
class ArrivingBody
{
public:
    enum class Form { oneBlock, pieces };
    // The most reserved ahead for one block; a larger one grows past it as
    // it arrives, so that a false length costs no more than this.
    static constexpr qint64 kReserveMost = qint64(512) * 1024 * 1024;
    static constexpr qsizetype kPieceBytes = 1024 * 1024;

    explicit ArrivingBody(Form form = Form::oneBlock)
        : m_form(form)
    {
    }
    // The body's announced length (Content-Length), when there is one.
    void announce(qint64 length);
    // What `device` holds now, read into the block or the last piece.
    void readFrom(QIODevice &device);
    qint64 size() const { return m_size; }
    // The bytes in one block: pieces are joined, each let go once copied.
    QByteArray takeBlock();
    // The bytes in their pieces; nothing is left.
    std::vector<QByteArray> takePieces();

private:
    Form m_form;
    std::vector<QByteArray> m_pieces; // one at most as one block
    qint64 m_size = 0;
    qint64 m_announced = -1;
};

// What arrived from the server: status, reason, headers as sent, raw body.
struct HttpResponse
{
    int statusCode = 0;
    QByteArray reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> rawHeaders;
    // Empty for an array read in parts: its bytes are the parts' alone.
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
    // Our own mark for a server whose certificate this device refused (also
    // status -1): the connection ended in its handshake, before a byte of the request.
    bool certificateRefused = false;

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
    // A failure at a certificate refused for `why` (the certificate's faults).
    static ApiCallResponse refusedCertificate(const QString &why);

    // What fromHttpResponse() makes of the body; thread-safe, so a large
    // body can be decoded on another thread.
    static DecodedBody decodeBody(const HttpResponse &response, AnswerForm form = AnswerForm::whole);
    // The same for a body that arrived in `pieces`: an array read in parts
    // keeps them and leaves `response`'s bytes empty; any other body is
    // joined into them first.
    static DecodedBody decodeBody(HttpResponse &response, std::vector<QByteArray> pieces, AnswerForm form);
};

// Decodes a body as one JSON value of any kind (a bare number included);
// nullopt for an empty body or text that is not JSON.
std::optional<QJsonValue> decodeJsonValue(const QString &text);
// The same for UTF-8 bytes, without a copy of a body that is an array or object.
std::optional<QJsonValue> decodeJsonUtf8(const QByteArray &bytes);
