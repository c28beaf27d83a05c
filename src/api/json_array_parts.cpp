#include "api/json_array_parts.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Deeper than this is refused here (the decoder refuses a little deeper);
// the body is then read whole, as any body that is not an array of parts.
constexpr int kDeepest = 512;

// Reads JSON text without building any value: where each value ends, or -1
// where the text is not JSON. Refuses at least what the decoder refuses, so
// that a part it passes decodes; text it refuses is left to the decoder.
class JsonChecker
{
public:
    JsonChecker(const char *bytes, qsizetype size)
        : b(bytes)
        , n(size)
    {
    }

    qsizetype skipSpace(qsizetype i) const
    {
        while (i < n && isJsonSpace(b[i]))
            ++i;
        return i;
    }

    // The end of the value that starts at `i` (no space before it), or -1.
    qsizetype value(qsizetype i) const
    {
        std::vector<char> open; // the brackets around the next value
        for (;;) {
            if (i >= n)
                return -1;
            const char c = b[i];
            if (c == '[' || c == '{') {
                if (int(open.size()) >= kDeepest)
                    return -1;
                open.push_back(c);
                i = skipSpace(i + 1);
                if (i < n && b[i] == (c == '[' ? ']' : '}')) {
                    open.pop_back();
                    ++i;
                } else {
                    if (c == '{' && (i = key(i)) < 0)
                        return -1;
                    continue; // the first value inside
                }
            } else if ((i = scalar(i)) < 0) {
                return -1;
            }
            // After a value: the next one inside its brackets, or their end.
            for (;;) {
                if (open.empty())
                    return i;
                i = skipSpace(i);
                if (i >= n)
                    return -1;
                const char close = open.back() == '[' ? ']' : '}';
                if (b[i] == close) {
                    open.pop_back();
                    ++i;
                    continue;
                }
                if (b[i] != ',')
                    return -1;
                i = skipSpace(i + 1);
                if (open.back() == '{' && (i = key(i)) < 0)
                    return -1;
                break;
            }
        }
    }

private:
    // A member's name and colon; where its value starts, or -1.
    qsizetype key(qsizetype i) const
    {
        if (i >= n || b[i] != '"' || (i = string(i)) < 0)
            return -1;
        i = skipSpace(i);
        if (i >= n || b[i] != ':')
            return -1;
        return skipSpace(i + 1);
    }

    qsizetype scalar(qsizetype i) const
    {
        const char c = b[i];
        if (c == '"')
            return string(i);
        if (c == '-' || c == '.' || isDigit(c))
            return number(i);
        for (const char *word : { "true", "false", "null" }) {
            const qsizetype len = qsizetype(qstrlen(word));
            if (n - i >= len && qstrncmp(b + i, word, size_t(len)) == 0)
                return i + len;
        }
        return -1;
    }

    // The decoder's own reading of a number: an optional minus, a lone zero
    // or digits, a point with or without digits, an exponent; then the whole
    // text must be a finite double (QJsonDocument refuses 1e999).
    qsizetype number(qsizetype i) const
    {
        const qsizetype start = i;
        bool plain = true; // digits only: whole, and short enough to be finite
        if (b[i] == '-')
            ++i;
        if (i < n && b[i] == '0')
            ++i;
        else
            while (i < n && isDigit(b[i]))
                ++i;
        if (i < n && b[i] == '.') {
            plain = false;
            ++i;
            while (i < n && isDigit(b[i]))
                ++i;
        }
        if (i < n && (b[i] == 'e' || b[i] == 'E')) {
            plain = false;
            if (++i < n && (b[i] == '+' || b[i] == '-'))
                ++i;
            while (i < n && isDigit(b[i]))
                ++i;
        }
        if (plain && i - start <= 300 && i > start && isDigit(b[i - 1]))
            return i;
        double value = 0;
        const auto [end, error] = std::from_chars(b + start, b + i, value);
        if (error != std::errc() || end != b + i || !std::isfinite(value))
            return -1;
        return i;
    }

    // From the opening quote to after the closing one. Escapes are passed
    // over as the decoder takes them; the text must be UTF-8 throughout.
    qsizetype string(qsizetype i) const
    {
        ++i;
        while (i < n) {
            const uchar c = uchar(b[i]);
            if (c == '"')
                return i + 1;
            if (c == '\\') {
                i = escape(i);
                if (i < 0)
                    return -1;
            } else if (c < 0x80) {
                ++i;
            } else if ((i = utf8(i)) < 0) {
                return -1;
            }
        }
        return -1;
    }

    // Any character may follow the backslash, as the decoder takes it; "\\u" takes four hex digits.
    qsizetype escape(qsizetype i) const
    {
        if (i + 1 >= n)
            return -1;
        if (b[i + 1] != 'u')
            return i + 2;
        if (n - i < 6)
            return -1;
        for (qsizetype k = i + 2; k < i + 6; ++k)
            if (!isxdigit(uchar(b[k])))
                return -1;
        return i + 6;
    }

    // One character of two to four bytes, well formed (no overlong form,
    // no surrogate, nothing above U+10FFFF).
    qsizetype utf8(qsizetype i) const
    {
        const uchar c = uchar(b[i]);
        int more = 0;
        uchar low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return -1;
        }
        if (n - i <= more)
            return -1;
        const uchar second = uchar(b[i + 1]);
        if (second < low || second > high)
            return -1;
        for (int k = 2; k <= more; ++k)
            if ((uchar(b[i + k]) & 0xC0) != 0x80)
                return -1;
        return i + 1 + more;
    }

    const char *b;
    qsizetype n;
};

} // namespace

std::optional<JsonArrayParts> JsonArrayParts::read(QByteArray bytes)
{
    const char *b = bytes.constData();
    const qsizetype n = bytes.size();
    const JsonChecker check(b, n);
    qsizetype i = 0;
    // QJsonDocument skips a byte order mark too.
    if (n >= 3 && uchar(b[0]) == 0xEF && uchar(b[1]) == 0xBB && uchar(b[2]) == 0xBF)
        i = 3;
    i = check.skipSpace(i);
    if (i >= n || b[i] != '[')
        return std::nullopt;
    ++i;
    JsonArrayParts parts;
    if (const qsizetype first = check.skipSpace(i); first < n && b[first] == ']') {
        parts.m_end = first;
    } else {
        // An element starts right after the bracket or comma before it, so
        // its end is the next start - 1.
        for (;;) {
            const qsizetype start = i;
            i = check.value(check.skipSpace(i));
            if (i < 0)
                return std::nullopt;
            parts.m_starts.push_back(start);
            i = check.skipSpace(i);
            if (i >= n)
                return std::nullopt;
            if (b[i] == ']') {
                parts.m_end = i;
                break;
            }
            if (b[i] != ',')
                return std::nullopt;
            ++i;
        }
    }
    i = check.skipSpace(parts.m_end + 1);
    if (i != n)
        return std::nullopt; // more after the array
    parts.m_bytes = std::move(bytes);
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
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(slice(from, count), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != count)
        throw std::runtime_error(QStringLiteral("elements %1 to %2 of the answer are not JSON: %3")
                                     .arg(from)
                                     .arg(from + count - 1)
                                     .arg(error.errorString())
                                     .toStdString());
    return doc.array();
}
