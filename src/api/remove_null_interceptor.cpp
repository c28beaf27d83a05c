#include "api/remove_null_interceptor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <stdexcept>

namespace {

// The top-level members of a JSON object as (key, compact value text), in
// the order written: QJsonObject would sort them.
struct Member
{
    QString key;
    QByteArray value; // compact text, inner order kept
};

qsizetype skipSpace(const QByteArray &s, qsizetype i)
{
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
        ++i;
    return i;
}

// Index just past the JSON string that starts at i.
qsizetype skipString(const QByteArray &s, qsizetype i)
{
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    throw std::runtime_error("unterminated string in the body");
}

// One value starting at i, written compactly; i moves past it.
QByteArray compactValue(const QByteArray &s, qsizetype &i)
{
    QByteArray out;
    int depth = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            const qsizetype end = skipString(s, i);
            out += s.mid(i, end - i);
            i = end;
        } else if (c == '{' || c == '[') {
            ++depth;
            out += c;
            ++i;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                break;
            --depth;
            out += c;
            ++i;
        } else if (c == ',' && depth == 0) {
            break;
        } else {
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                out += c;
            ++i;
        }
        if (depth == 0 && !out.isEmpty() && (out.back() == '}' || out.back() == ']' || out.back() == '"'))
            break;
    }
    return out;
}

QList<Member> topLevelMembers(const QByteArray &body)
{
    QList<Member> members;
    qsizetype i = skipSpace(body, 0);
    ++i; // the opening brace, checked by the caller
    while (true) {
        i = skipSpace(body, i);
        if (i >= body.size() || body[i] == '}')
            break;
        const qsizetype keyEnd = skipString(body, i);
        const QString key = QJsonDocument::fromJson("[" + body.mid(i, keyEnd - i) + "]").array().at(0).toString();
        i = skipSpace(body, keyEnd) + 1; // the colon
        i = skipSpace(body, i);
        members.append({ key, compactValue(body, i) });
        i = skipSpace(body, i);
        if (i < body.size() && body[i] == ',')
            ++i;
    }
    return members;
}

} // namespace

QByteArray RemoveNullInterceptor::removeNulls(const QByteArray &body)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw std::runtime_error("the request body is not a JSON object");
    QByteArray out("{");
    bool first = true;
    for (const Member &m : topLevelMembers(body)) {
        // Judged by the decoded value, so an escaped spelling of "null" goes too.
        const QJsonValue v = QJsonDocument::fromJson("[" + m.value + "]").array().at(0);
        if (v.isNull() || (v.isString() && v.toString() == QLatin1String("null")))
            continue;
        if (!first)
            out += ',';
        first = false;
        out += QJsonDocument(QJsonArray { m.key }).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        out += ':';
        out += m.value;
    }
    return out + '}';
}

QCoro::Task<ApiCallOptions> RemoveNullInterceptor::onRequest(ApiCallOptions options)
{
    ApiCallOptions out = options;
    out.body = QString::fromUtf8(removeNulls(options.body.value_or(QString()).toUtf8()));
    co_return out;
}

QCoro::Task<ApiCallResponse> RemoveNullInterceptor::onResponse(ApiCallResponse response)
{
    co_return response;
}
