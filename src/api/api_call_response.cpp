/*
 * Gathers an HTTP body as it arrives and turns it into text or JSON. ArrivingBody reads a device
 * either into one block, reserved from the announced length, or into pieces of at most
 * kPieceBytes, and hands them over with takeBlock or takePieces. decodeBody picks the charset from
 * Content-Type: UTF-8 answers asked for in parts are read as JsonArrayParts, and everything else
 * is decoded to one JSON value. fromHttpResponse then builds the ApiCallResponse, while failure
 * and refusedCertificate build answers that have no HTTP status.
 */
#include "api/api_call_response.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <utility>

namespace {

QByteArray charsetOf(const QByteArray &contentType)
{
    // For "Application/JSON; Charset=\"UTF-8\"" the mime is "application/json" and the charset is
    // UTF-8 with its quotes removed; the last charset part wins.
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    QByteArray charset;
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', "");
    }
    if (charset.isEmpty() && mime == "application/json")
        charset = "utf-8";
    return charset;
}

// The body's text by its charset (Latin-1 without one); `ok` false when the
// bytes are not valid in it.
QString decodeText(const QByteArray &bytes, const QByteArray &contentType, bool *ok)
{
    *ok = true;
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        // A charset name the decoder does not know leaves it invalid, and the bytes fall through
        // to Latin-1.
        QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            if (decoder.hasError()) {
                *ok = false;
                return {};
            }
            return text;
        }
    }
    // Latin-1 maps every byte, so this path never sets ok to false.
    return QString::fromLatin1(bytes);
}

bool isUtf8(const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    // A JSON type with no charset counts as UTF-8 through charsetOf's default.
    return !charset.isEmpty()
        && QStringConverter::encodingForName(charset.constData()) == QStringConverter::Encoding::Utf8;
}

// The pieces in one block, each let go once it is copied.
QByteArray joined(std::vector<QByteArray> &pieces)
{
    // A single piece is moved out, with no copy.
    if (pieces.size() == 1)
        return std::exchange(pieces.front(), QByteArray());
    qsizetype total = 0;
    for (const QByteArray &p : pieces)
        total += p.size();
    QByteArray block;
    // Reserving the total avoids regrowth, and freeing each piece once it is copied keeps the peak
    // near one body plus one piece.
    block.reserve(total);
    for (QByteArray &p : pieces) {
        block.append(p);
        p = QByteArray();
    }
    return block;
}

} // namespace

void ArrivingBody::announce(qint64 length)
{
    m_announced = length;
    // Only the one-block form reserves ahead, capped at kReserveMost; an unknown or zero length
    // reserves nothing.
    if (m_form == Form::oneBlock && m_pieces.empty() && length > 0) {
        m_pieces.emplace_back();
        m_pieces.back().reserve(qsizetype(qMin(length, kReserveMost)));
    }
}

void ArrivingBody::readFrom(QIODevice &device)
{
    for (qint64 available = device.bytesAvailable(); available > 0; available = device.bytesAvailable()) {
        // In the one-block form there is one growing block, so a new piece starts only in the
        // pieces form, once the last is full.
        if (m_pieces.empty() || (m_form == Form::pieces && m_pieces.back().size() >= kPieceBytes)) {
            // A piece no larger than what is still announced.
            m_pieces.emplace_back();
            // With 100 bytes announced and 40 read, 60 is left, so the piece reserves min(60,
            // kPieceBytes); past or without an announcement it reserves a whole piece.
            const qint64 left = m_announced > m_size ? m_announced - m_size : kPieceBytes;
            if (m_form == Form::pieces)
                m_pieces.back().reserve(qsizetype(qMin<qint64>(left, kPieceBytes)));
        }
        QByteArray &into = m_pieces.back();
        const qint64 wanted = m_form == Form::pieces ? qMin<qint64>(available, kPieceBytes - into.size()) : available;
        // Read straight into the block or piece: no copy of its own first.
        const qsizetype at = into.size();
        into.resize(at + qsizetype(wanted));
        // A read error counts as zero bytes, the buffer shrinks back to what was read, and the
        // loop stops rather than spinning.
        const qint64 read = qMax<qint64>(device.read(into.data() + at, wanted), 0);
        into.resize(at + qsizetype(read));
        m_size += read;
        if (read == 0)
            return;
    }
}

QByteArray ArrivingBody::takeBlock()
{
    std::vector<QByteArray> pieces = takePieces();
    return joined(pieces);
}

std::vector<QByteArray> ArrivingBody::takePieces()
{
    // The announced length is kept; only the count of bytes read starts again.
    m_size = 0;
    return std::exchange(m_pieces, {});
}

QString HttpResponse::body() const
{
    bool ok = true;
    QString text = decodeText(bodyBytes, contentType, &ok);
    return ok ? text : QString();
}

std::optional<QJsonValue> decodeJsonValue(const QString &text)
{
    // Blank text is no JSON at all.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // Wrapped in an array so that a bare number or text decodes as well; a
    // second value after the first makes the array longer and is refused.
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &err);
    // "42" wraps to [42] and gives 42, while "1,2" wraps to [1,2], which has two elements and is
    // refused.
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

std::optional<QJsonValue> decodeJsonUtf8(const QByteArray &bytes)
{
    // An array or object (every large answer) is read from the bytes as they
    // are: QJsonDocument refuses bytes that are not UTF-8 and anything after
    // the value, as the wrapped text would be refused.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // A byte order mark and JSON whitespace are skipped only to find the first character; the
    // parse itself gets every byte.
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    if (i < bytes.size() && (bytes[i] == '[' || bytes[i] == '{')) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
        if (err.error != QJsonParseError::NoError)
            return std::nullopt;
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
    // A bare value is small.
    QStringDecoder decoder(QStringConverter::Encoding::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decodeJsonValue(text);
}

ApiCallResponse::DecodedBody ApiCallResponse::decodeBody(const HttpResponse &response, AnswerForm form)
{
    DecodedBody out;
    // A charset other than UTF-8 is decoded to text first, and the in-parts reading is never
    // tried.
    if (!isUtf8(response.contentType)) {
        bool ok = true;
        const QString text = decodeText(response.bodyBytes, response.contentType, &ok);
        if (ok)
            out.json = decodeJsonValue(text);
        return out;
    }
    if (form == AnswerForm::arrayInParts) {
        // When the parts cannot be read, the body falls back to one whole decode.
        if (std::optional<JsonArrayParts> parts = JsonArrayParts::read(response.bodyBytes)) {
            out.array = std::make_shared<const JsonArrayParts>(std::move(*parts));
            return out;
        }
    }
    out.json = decodeJsonUtf8(response.bodyBytes);
    return out;
}

ApiCallResponse::DecodedBody ApiCallResponse::decodeBody(
    HttpResponse &response, std::vector<QByteArray> pieces, AnswerForm form)
{
    if (form == AnswerForm::arrayInParts && isUtf8(response.contentType)) {
        if (std::optional<JsonArrayParts> parts = JsonArrayParts::read(pieces)) {
            DecodedBody out;
            out.array = std::make_shared<const JsonArrayParts>(std::move(*parts));
            return out;
        }
    }
    // The pieces are consumed into bodyBytes, and the in-parts form is downgraded to whole so the
    // parts reading is not tried twice.
    response.bodyBytes = joined(pieces);
    return decodeBody(response, form == AnswerForm::arrayInParts ? AnswerForm::whole : form);
}

ApiCallResponse ApiCallResponse::fromHttpResponse(std::shared_ptr<const HttpResponse> response, DecodedBody body)
{
    ApiCallResponse r;
    r.statusCode = response->statusCode;
    for (const auto &h : response->rawHeaders) {
        // Header names are lowercased, and repeats are joined, so "Vary: a" and "vary: b" become
        // "a, b" under "vary".
        const QString name = QString::fromLatin1(h.first).toLower();
        const QString value = QString::fromLatin1(h.second);
        if (r.headers.contains(name))
            r.headers[name] += QStringLiteral(", ") + value;
        else
            r.headers.insert(name, value);
    }
    r.jsonBody = std::move(body.json);
    r.arrayBody = std::move(body.array);
    // The response is moved last, after its fields have been read.
    r.httpResponse = std::move(response);
    return r;
}

ApiCallResponse ApiCallResponse::failure(const QString &error, bool timedOut)
{
    ApiCallResponse r;
    // A status of -1 marks an answer that never got an HTTP status.
    r.statusCode = -1;
    r.error = error;
    r.timedOut = timedOut;
    return r;
}

ApiCallResponse ApiCallResponse::refusedCertificate(const QString &why)
{
    ApiCallResponse r = failure(QStringLiteral("The server's certificate was refused: ") + why);
    // The flag lets callers tell a refused certificate apart from other failures, which otherwise
    // share the same status and message form.
    r.certificateRefused = true;
    return r;
}
