#include "api/api_call_response.h"

#include <QJsonArray>
#include <QJsonDocument>

std::optional<QJsonValue> decodeJsonValue(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // Wrapped in an array so that a bare number or text decodes as well; a
    // second value after the first makes the array longer and is refused.
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

ApiCallResponse ApiCallResponse::fromHttpResponse(std::shared_ptr<const HttpResponse> response)
{
    ApiCallResponse r;
    r.statusCode = response->statusCode;
    for (const auto &h : response->rawHeaders) {
        const QString name = QString::fromLatin1(h.first).toLower();
        const QString value = QString::fromLatin1(h.second);
        if (r.headers.contains(name))
            r.headers[name] += QStringLiteral(", ") + value;
        else
            r.headers.insert(name, value);
    }
    if (response->bodyDecoded)
        r.jsonBody = decodeJsonValue(response->body);
    r.httpResponse = std::move(response);
    return r;
}

ApiCallResponse ApiCallResponse::failure(const QString &error, bool timedOut)
{
    ApiCallResponse r;
    r.statusCode = -1;
    r.error = error;
    r.timedOut = timedOut;
    return r;
}
