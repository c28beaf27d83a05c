#include "api/json_array_parts.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::optional<JsonArrayParts> JsonArrayParts::read(QByteArray bytes)
{
    const char *b = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // QJsonDocument skips a byte order mark too.
    if (n >= 3 && uchar(b[0]) == 0xEF && uchar(b[1]) == 0xBB && uchar(b[2]) == 0xBF)
        i = 3;
    auto skipSpace = [&] {
        while (i < n && isJsonSpace(b[i]))
            ++i;
    };
    skipSpace();
    if (i >= n || b[i] != '[')
        return std::nullopt;
    ++i;
    JsonArrayParts parts;
    const qsizetype first = i;
    skipSpace();
    if (i < n && b[i] == ']') {
        parts.m_end = i;
    } else {
        // Split at the commas outside strings and brackets; whether each
        // element is JSON is for the decoder to say. An element starts right
        // after the bracket or comma before it, so its end is the next start - 1.
        i = first;
        for (;;) {
            const qsizetype start = i;
            skipSpace();
            const qsizetype content = i;
            int depth = 0;
            bool inString = false;
            for (; i < n; ++i) {
                const char c = b[i];
                if (inString) {
                    if (c == '\\')
                        ++i;
                    else if (c == '"')
                        inString = false;
                } else if (c == '"') {
                    inString = true;
                } else if (c == '[' || c == '{') {
                    ++depth;
                } else if (c == ']' || c == '}') {
                    if (depth == 0)
                        break;
                    --depth;
                } else if (c == ',' && depth == 0) {
                    break;
                }
            }
            if (i >= n || i == content)
                return std::nullopt; // cut short, or an empty element ("[1,,2]", "[1,]")
            parts.m_starts.push_back(start);
            if (b[i] == ']') {
                parts.m_end = i;
                break;
            }
            ++i; // the comma
        }
    }
    ++i;
    skipSpace();
    if (i != n)
        return std::nullopt; // more after the array
    parts.m_bytes = std::move(bytes);
    // Every element through the decoder once, a part at a time.
    for (qsizetype from = 0; from < parts.size(); from += kPartSize) {
        const qsizetype count = qMin(kPartSize, parts.size() - from);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(parts.slice(from, count), &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != count)
            return std::nullopt;
    }
    return parts;
}

QByteArray JsonArrayParts::slice(qsizetype from, qsizetype count) const
{
    const qsizetype start = m_starts[size_t(from)];
    const qsizetype end = from + count < size() ? m_starts[size_t(from + count)] - 1 : m_end;
    QByteArray text;
    text.reserve(end - start + 2);
    text.append('[');
    text.append(m_bytes.constData() + start, end - start);
    text.append(']');
    return text;
}

QJsonArray JsonArrayParts::part(qsizetype from, qsizetype count) const
{
    if (count <= 0 || from < 0 || from >= size())
        return {};
    count = qMin(count, size() - from);
    return QJsonDocument::fromJson(slice(from, count)).array();
}
