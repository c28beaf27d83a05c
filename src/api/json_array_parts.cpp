#include "api/json_array_parts.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
// Notes when it needed bytes past the end (ranOut()): the value may go on in
// the next piece.
class JsonChecker
{
public:
    // `stack` is where it keeps the brackets it is inside (kept by the
    // caller, so that checking an element allocates nothing).
    JsonChecker(const char *bytes, qsizetype size, std::vector<char> &stack)
        : b(bytes)
        , n(size)
        , m_open(stack)
    {
    }

    bool ranOut() const { return m_ranOut; }

    qsizetype skipSpace(qsizetype i) const
    {
        while (i < n && isJsonSpace(b[i]))
            ++i;
        return i;
    }

    // The end of the value that starts at `i` (no space before it), or -1.
    qsizetype value(qsizetype i) const
    {
        std::vector<char> &open = m_open; // the brackets around the next value
        open.clear();
        m_ranOut = false;
        for (;;) {
            if (i >= n)
                return pastEnd();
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
                    return pastEnd();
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
        if (i >= n)
            return pastEnd();
        if (b[i] != '"' || (i = string(i)) < 0)
            return -1;
        i = skipSpace(i);
        if (i >= n)
            return pastEnd();
        if (b[i] != ':')
            return -1;
        return skipSpace(i + 1);
    }

    // Past the end: not JSON here, but perhaps with the next piece.
    qsizetype pastEnd() const
    {
        m_ranOut = true;
        return -1;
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
            if (n - i < len && qstrncmp(b + i, word, size_t(n - i)) == 0)
                return pastEnd();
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
        if (i >= n)
            m_ranOut = true; // the digits may go on in the next piece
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
        return pastEnd();
    }

    // Any character may follow the backslash, as the decoder takes it; "\\u" takes four hex digits.
    qsizetype escape(qsizetype i) const
    {
        if (i + 1 >= n)
            return pastEnd();
        if (b[i + 1] != 'u')
            return i + 2;
        if (n - i < 6)
            return pastEnd();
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
            return pastEnd();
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
    mutable bool m_ranOut = false;
    std::vector<char> &m_open;
};

} // namespace

// Reads the top level of the array across the pieces: spaces, brackets and
// commas may lie anywhere, each element is checked where it lies, and an
// element cut by a piece's end is checked and kept whole in a piece of its own.
class JsonArrayParts::Reader
{
public:
    explicit Reader(std::vector<QByteArray> pieces)
        : m_in(std::move(pieces))
    {
    }

    std::optional<JsonArrayParts> read()
    {
        // QJsonDocument skips a byte order mark too.
        QByteArray head;
        for (size_t p = 0; p < m_in.size() && head.size() < 3; ++p)
            head += m_in[p].left(3 - head.size());
        if (head == "\xEF\xBB\xBF")
            skip(3);
        if (next() != '[')
            return std::nullopt;
        ++m_at;
        if (next() == ']') {
            ++m_at;
        } else {
            for (;;) {
                if (next() < 0 || !element())
                    return std::nullopt;
                const int c = next();
                ++m_at;
                if (c == ']')
                    break;
                if (c != ',')
                    return std::nullopt;
            }
        }
        if (next() >= 0)
            return std::nullopt; // more after the array
        return std::move(m_out);
    }

private:
    // The byte at the read position after any spaces, or -1 at the end.
    int next()
    {
        for (; m_piece < m_in.size(); ++m_piece, m_at = 0) {
            const QByteArray &p = m_in[m_piece];
            while (m_at < p.size() && isJsonSpace(p[m_at]))
                ++m_at;
            if (m_at < p.size())
                return uchar(p[m_at]);
        }
        return -1;
    }

    void skip(qsizetype bytes)
    {
        for (m_at += bytes; m_piece < m_in.size() && m_at >= m_in[m_piece].size(); ++m_piece)
            m_at -= m_in[m_piece].size();
    }

    // A check that needed more bytes, or a value that ends with them (a
    // number or word may go on in the next piece).
    static bool mayGoOn(const JsonChecker &check, qsizetype end, qsizetype size)
    {
        return check.ranOut() || end == size;
    }

    // The element at the read position, kept; false when it is not JSON.
    bool element()
    {
        const QByteArray &p = m_in[m_piece];
        const JsonChecker check(p.constData(), p.size(), m_stack);
        const qsizetype end = check.value(m_at);
        // A value that ends with its piece may go on in the next one.
        if (end >= 0 && end < p.size() && !check.ranOut()) {
            keep(m_piece, p, m_at, end);
            m_at = end;
            return true;
        }
        if (!mayGoOn(check, end, p.size()) || m_piece + 1 >= m_in.size())
            return false;
        return cutElement();
    }

    // The element from the read position on, which its piece cuts: the
    // following pieces' bytes are added to a copy of it until it is whole.
    bool cutElement()
    {
        QByteArray whole = m_in[m_piece].mid(m_at);
        size_t piece = m_piece + 1;
        qsizetype taken = 0; // of that piece
        for (;;) {
            if (piece >= m_in.size())
                return false;
            const QByteArray &p = m_in[piece];
            // Doubling what is added, so a long element is checked a few times only.
            const qsizetype add = qMin(p.size() - taken, qMax<qsizetype>(4096, whole.size()));
            whole.append(p.constData() + taken, add);
            taken += add;
            const JsonChecker check(whole.constData(), whole.size(), m_stack);
            const qsizetype end = check.value(0);
            if (end >= 0 && end < whole.size() && !check.ranOut()) {
                // Read on after it, in the piece where it ends.
                const qsizetype rest = whole.size() - end;
                whole.truncate(end);
                keep(size_t(-1), whole, 0, end);
                m_piece = piece;
                m_at = taken - rest;
                return true;
            }
            if (!mayGoOn(check, end, whole.size()))
                return false;
            if (taken == p.size()) {
                ++piece;
                taken = 0;
            }
        }
    }

    // Element [start, end) of `bytes`, which is input piece `piece` (or a
    // piece of its own: -1).
    void keep(size_t piece, const QByteArray &bytes, qsizetype start, qsizetype end)
    {
        if (piece == size_t(-1) || piece != m_lastKept) {
            m_out.m_pieces.push_back({ bytes, m_out.size() });
            m_lastKept = piece;
        }
        m_out.m_starts.push_back(quint32(start));
        m_out.m_ends.push_back(quint32(end));
    }

    std::vector<QByteArray> m_in;
    size_t m_piece = 0;
    qsizetype m_at = 0;
    size_t m_lastKept = size_t(-1);
    std::vector<char> m_stack;
    JsonArrayParts m_out;
};

std::optional<JsonArrayParts> JsonArrayParts::read(QByteArray bytes)
{
    std::vector<QByteArray> pieces;
    pieces.push_back(std::move(bytes));
    return read(std::move(pieces));
}

std::optional<JsonArrayParts> JsonArrayParts::read(std::vector<QByteArray> pieces)
{
    // Places are kept in 32 bits: a piece is far smaller than 4 GiB.
    for (const QByteArray &p : pieces)
        if (p.size() > qsizetype(std::numeric_limits<quint32>::max()))
            return std::nullopt;
    return Reader(std::move(pieces)).read();
}

size_t JsonArrayParts::pieceOf(qsizetype index) const
{
    const auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), index,
        [](qsizetype i, const Piece &p) { return i < p.first; });
    return size_t(after - m_pieces.begin()) - 1;
}

QByteArray JsonArrayParts::slice(qsizetype from, qsizetype count) const
{
    // The elements' bytes a piece at a time: within a piece as they came,
    // with their commas; a comma between pieces.
    struct Run
    {
        const char *bytes;
        qsizetype size;
    };
    std::vector<Run> runs;
    qsizetype total = 2;
    size_t piece = pieceOf(from);
    for (qsizetype i = from; i < from + count; ++piece) {
        const Piece &p = m_pieces[piece];
        if (p.bytes.isNull())
            throw std::logic_error("elements of the answer were asked for after they were let go");
        const qsizetype pieceEnd = piece + 1 < m_pieces.size() ? m_pieces[piece + 1].first : size();
        const qsizetype last = qMin(from + count, pieceEnd) - 1;
        const qsizetype start = m_starts[size_t(i)];
        runs.push_back({ p.bytes.constData() + start, qsizetype(m_ends[size_t(last)]) - start });
        total += runs.back().size + 1;
        i = last + 1;
    }
    QByteArray text;
    text.reserve(total);
    text.append('[');
    for (size_t r = 0; r < runs.size(); ++r) {
        if (r > 0)
            text.append(',');
        text.append(runs[r].bytes, runs[r].size);
    }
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

void JsonArrayParts::letGoBefore(qsizetype index) const
{
    // A piece goes once the next one starts at or before `index`.
    while (m_letGo + 1 < m_pieces.size() && m_pieces[m_letGo + 1].first <= index) {
        QByteArray &bytes = m_pieces[m_letGo++].bytes;
        m_untrimmed += bytes.capacity();
        bytes = QByteArray();
    }
#if defined(__GLIBC__)
    // Freed pieces lie amid the heap, whose pages the allocator keeps for
    // itself; the database's page cache, filling meanwhile on its own
    // thread, does not take them. Handed back now and then, they make room.
    if (m_untrimmed >= kTrimBytes) {
        m_untrimmed = 0;
        malloc_trim(0);
    }
#endif
}
