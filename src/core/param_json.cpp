/*
 * Holds the shared failure path and two JSON readers for the text forms. fail throws a ParamError,
 * which the entry points in param_forms.cpp catch and print. JReader is a recursive-descent parser
 * over one QString that keeps object members in text order and tells integers from reals, and
 * readOrdered hands back its JNode tree. decodeJson instead relies on QJsonDocument for forms
 * where member order and number kind do not matter, and jsonString writes one text as a JSON
 * string value.
 */
#include "core/param_forms.h"
#include "core/param_forms_detail.h"

#include "core/json_map.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

using namespace param_detail;

[[noreturn]] void param_detail::fail(const QString &why)
{
    // toStdString encodes the message as UTF-8, so it is decoded back with fromUtf8 where it is
    // printed.
    throw ParamError(why.toStdString());
}

// ---- an ordered JSON reader
// QJsonDocument sorts object members and forgets whether a number was written
// with a decimal point; a row's columns and a file's sizes need both.

namespace {
class JReader
{
public:
    // Keeps a reference to text, so the reader must not outlive it; readOrdered uses it only as a
    // temporary.
    explicit JReader(const QString &text)
        : m_t(text)
    {
    }

    JNode document()
    {
        // Whitespace after the value is allowed and anything else is not: "1 2" fails at offset 2.
        JNode n = value(0);
        skipWs();
        if (m_p != m_t.size())
            error("unexpected text after the JSON value");
        return n;
    }

private:
    // Bounds the recursion, so a text of deeply nested brackets fails with a message instead of
    // exhausting the stack.
    static constexpr int kMaxDepth = 256;

    [[noreturn]] void error(const char *what) const
    {
        // m_p is the offset, in UTF-16 units, where reading stopped.
        fail(QStringLiteral("invalid JSON at offset %1: %2").arg(m_p).arg(QLatin1String(what)));
    }

    void skipWs()
    {
        while (m_p < m_t.size()) {
            const QChar c = m_t.at(m_p);
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++m_p;
        }
    }

    // Matches by prefix only; in "truex" the word true is taken, and the x then fails as trailing
    // text or as a missing separator.
    bool literal(QLatin1String word)
    {
        if (QStringView(m_t).mid(m_p).startsWith(word)) {
            m_p += word.size();
            return true;
        }
        return false;
    }

    JNode value(int depth)
    {
        // Depth grows by one per container level, counting from 0 for the top value.
        if (depth > kMaxDepth)
            error("nested too deeply");
        skipWs();
        if (m_p >= m_t.size())
            error("unexpected end");
        const QChar c = m_t.at(m_p);
        JNode n;
        if (c == u'{')
            return object(depth);
        if (c == u'[')
            return array(depth);
        if (c == u'"') {
            n.kind = JNode::String;
            n.s = string();
            return n;
        }
        if (literal(QLatin1String("true"))) {
            n.kind = JNode::Bool;
            n.b = true;
            return n;
        }
        if (literal(QLatin1String("false"))) {
            n.kind = JNode::Bool;
            return n;
        }
        // null keeps n at its default kind, Null.
        if (literal(QLatin1String("null")))
            return n;
        // Only a minus sign or a digit can start a number, so "+1" and ".5" fail as unexpected
        // characters.
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return number();
        error("unexpected character");
    }

    // True when the next character is `c`, which is then taken.
    bool take(char16_t c)
    {
        if (m_p < m_t.size() && m_t.at(m_p) == c) {
            ++m_p;
            return true;
        }
        return false;
    }

    JNode object(int depth)
    {
        JNode n;
        n.kind = JNode::Object;
        // Steps over the opening brace, which value() has already seen.
        ++m_p;
        skipWs();
        if (take(u'}'))
            return n;
        for (;;) {
            skipWs();
            if (m_p >= m_t.size() || m_t.at(m_p) != u'"')
                error("expected a member name");
            QString key = string();
            skipWs();
            if (!take(u':'))
                error("expected ':'");
            JNode v = value(depth + 1);
            // A repeated name keeps its first place and its last value.
            auto same
                = std::find_if(n.members.begin(), n.members.end(), [&key](const auto &m) { return m.first == key; });
            // e.g. {"a":1,"b":2,"a":3} gives the members a:3 and then b:2.
            if (same != n.members.end())
                same->second = std::move(v);
            else
                n.members.emplace_back(std::move(key), std::move(v));
            skipWs();
            if (take(u','))
                continue;
            if (take(u'}'))
                return n;
            // A trailing comma, as in {"a":1,}, fails earlier with "expected a member name".
            error("expected ',' or '}'");
        }
    }

    JNode array(int depth)
    {
        JNode n;
        n.kind = JNode::Array;
        ++m_p;
        skipWs();
        if (take(u']'))
            return n;
        for (;;) {
            // [1,] fails here, because value() meets ']' and reports an unexpected character.
            n.items.push_back(value(depth + 1));
            skipWs();
            if (take(u','))
                continue;
            if (take(u']'))
                return n;
            error("expected ',' or ']'");
        }
    }

    JNode number()
    {
        // JSON's number grammar anchored at m_p; a leading zero stands alone, so "01" reads 0 and
        // leaves the "1" to fail as trailing text.
        static const QRegularExpression re(QStringLiteral("-?(?:0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?"));
        const auto m
            = re.match(m_t, m_p, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            error("malformed number");
        const QString text = m.captured(0);
        m_p += text.size();
        JNode n;
        // Only a number with neither a fraction nor an exponent can be Int: "3" is Int, while
        // "3.0" and "3e0" are Double.
        if (m.capturedLength(1) == 0 && m.capturedLength(2) == 0) {
            bool ok = false;
            const qint64 v = text.toLongLong(&ok);
            if (ok) {
                n.kind = JNode::Int;
                n.i = v;
                return n;
            }
            // Beyond 64 bits: kept as a real, as a JSON reader of 64-bit integers does.
        }
        n.kind = JNode::Double;
        n.d = text.toDouble();
        return n;
    }

    QString string()
    {
        ++m_p; // opening quote
        QString out;
        while (m_p < m_t.size()) {
            const QChar c = m_t.at(m_p++);
            if (c == u'"')
                return out;
            // JSON requires raw control characters inside a text to be escaped.
            if (c.unicode() < 0x20)
                error("control character in a text");
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (m_p >= m_t.size())
                error("unexpected end");
            const QChar e = m_t.at(m_p++);
            switch (e.unicode()) {
            case '"':
                out.append(u'"');
                break;
            case '\\':
                out.append(u'\\');
                break;
            case '/':
                out.append(u'/');
                break;
            case 'b':
                out.append(u'\b');
                break;
            case 'f':
                out.append(u'\f');
                break;
            case 'n':
                out.append(u'\n');
                break;
            case 'r':
                out.append(u'\r');
                break;
            case 't':
                out.append(u'\t');
                break;
            case 'u': {
                if (m_p + 4 > m_t.size())
                    error("short \\u escape");
                bool ok = false;
                // Four hex digits give one UTF-16 unit; a character outside the BMP arrives as two
                // escapes, and their two units form a pair in the QString.
                const ushort code = QStringView(m_t).mid(m_p, 4).toUShort(&ok, 16);
                if (!ok)
                    error("bad \\u escape");
                m_p += 4;
                out.append(QChar(code));
                break;
            }
            default:
                error("bad escape");
            }
        }
        // The input ended before the closing quote.
        error("unterminated text");
    }

    const QString &m_t;
    // Offset of the next unread character in m_t.
    qsizetype m_p = 0;
};

} // namespace

namespace param_detail {

JNode readOrdered(const QString &text)
{
    // Throws ParamError on malformed text; the JNode holds copies and does not refer back to text.
    return JReader(text).document();
}

QJsonValue decodeJson(const QString &text)
{
    QJsonParseError err;
    // Wrapping the text in brackets lets QJsonDocument, which reads only objects and arrays, read
    // a bare scalar: "42" parses as [42] and its one element is returned.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &err);
    // The size check refuses text holding more than one value, e.g. "1,2" becomes a two-element
    // array; an empty text becomes [] and fails the same way.
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        fail(QStringLiteral("not valid JSON: ")
            + (err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not one value")));
    return doc.array().at(0);
}

QString jsonString(const QString &s)
{
    // Quoting and escaping come from jsonText in json_map.h.
    return QString::fromUtf8(jsonText(QJsonValue(s)));
}

} // namespace param_detail
