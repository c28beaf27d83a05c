#include "core/param_forms.h"

#include "core/core_logging.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSequentialIterable>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

// A value that cannot be written or read; ends as one console line and null.
struct ParamError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString &why)
{
    throw ParamError(why.toStdString());
}

// ---- an ordered JSON reader
// QJsonDocument sorts object members and forgets whether a number was written
// with a decimal point; a row's columns and a file's sizes need both.

struct JNode
{
    enum Kind { Null, Bool, Int, Double, String, Array, Object } kind = Null;
    bool b = false;
    qint64 i = 0;
    double d = 0.0;
    QString s;
    std::vector<JNode> items;
    std::vector<std::pair<QString, JNode>> members;

    const JNode *member(const QString &key) const
    {
        for (const auto &m : members)
            if (m.first == key)
                return &m.second;
        return nullptr;
    }
};

class JReader
{
public:
    explicit JReader(const QString &text)
        : m_t(text)
    {
    }

    JNode document()
    {
        JNode n = value(0);
        skipWs();
        if (m_p != m_t.size())
            error("unexpected text after the JSON value");
        return n;
    }

private:
    static constexpr int kMaxDepth = 256;

    [[noreturn]] void error(const char *what) const
    {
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
        if (depth > kMaxDepth)
            error("nested too deeply");
        skipWs();
        if (m_p >= m_t.size())
            error("unexpected end");
        const QChar c = m_t.at(m_p);
        JNode n;
        if (c == u'{') {
            n.kind = JNode::Object;
            ++m_p;
            skipWs();
            if (m_p < m_t.size() && m_t.at(m_p) == u'}') {
                ++m_p;
                return n;
            }
            for (;;) {
                skipWs();
                if (m_p >= m_t.size() || m_t.at(m_p) != u'"')
                    error("expected a member name");
                QString key = string();
                skipWs();
                if (m_p >= m_t.size() || m_t.at(m_p) != u':')
                    error("expected ':'");
                ++m_p;
                JNode v = value(depth + 1);
                bool replaced = false;
                for (auto &m : n.members) {
                    if (m.first == key) {
                        m.second = std::move(v);
                        replaced = true;
                        break;
                    }
                }
                if (!replaced)
                    n.members.emplace_back(std::move(key), std::move(v));
                skipWs();
                if (m_p < m_t.size() && m_t.at(m_p) == u',') {
                    ++m_p;
                    continue;
                }
                if (m_p < m_t.size() && m_t.at(m_p) == u'}') {
                    ++m_p;
                    return n;
                }
                error("expected ',' or '}'");
            }
        }
        if (c == u'[') {
            n.kind = JNode::Array;
            ++m_p;
            skipWs();
            if (m_p < m_t.size() && m_t.at(m_p) == u']') {
                ++m_p;
                return n;
            }
            for (;;) {
                n.items.push_back(value(depth + 1));
                skipWs();
                if (m_p < m_t.size() && m_t.at(m_p) == u',') {
                    ++m_p;
                    continue;
                }
                if (m_p < m_t.size() && m_t.at(m_p) == u']') {
                    ++m_p;
                    return n;
                }
                error("expected ',' or ']'");
            }
        }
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
        if (literal(QLatin1String("null")))
            return n;
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return number();
        error("unexpected character");
    }

    JNode number()
    {
        static const QRegularExpression re(QStringLiteral("-?(?:0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?"));
        const auto m
            = re.match(m_t, m_p, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch())
            error("malformed number");
        const QString text = m.captured(0);
        m_p += text.size();
        JNode n;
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
        error("unterminated text");
    }

    const QString &m_t;
    qsizetype m_p = 0;
};

JNode readOrdered(const QString &text)
{
    return JReader(text).document();
}

// Any JSON value (scalars included), as QJsonDocument only reads objects and arrays.
QJsonValue decodeJson(const QString &text)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        fail(QStringLiteral("not valid JSON: ")
            + (err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not one value")));
    return doc.array().at(0);
}

QString jsonString(const QString &s)
{
    return QString::fromUtf8(jsonText(QJsonValue(s)));
}

// ---- numbers

const QRegularExpression &intPattern()
{
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    return re;
}

std::optional<qint64> readInt(const QString &text)
{
    if (!intPattern().match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<double> readDouble(const QString &text)
{
    if (text == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("Infinity"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    QByteArray latin = text.toLatin1();
    if (latin.startsWith('+'))
        latin.remove(0, 1);
    double v = 0.0;
    const auto r = std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
    if (r.ec != std::errc() || r.ptr != latin.constData() + latin.size())
        return std::nullopt;
    return v;
}

qint64 toInt64(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return static_cast<qint64>(value.toULongLong());
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            fail(QStringLiteral("%1 does not fit in 64 signed bits").arg(u));
        return static_cast<qint64>(u);
    }
    default:
        fail(QStringLiteral("a value of type %1 is not an int").arg(QLatin1String(value.typeName())));
    }
}

double toDoubleValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return value.toDouble();
    return static_cast<double>(toInt64(value));
}

// ---- date and time

constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;

QString writeDateTime(const QVariant &value)
{
    if (value.typeId() != QMetaType::QDateTime)
        fail(QStringLiteral("a value of type %1 is not a DateTime").arg(QLatin1String(value.typeName())));
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid())
        fail(QStringLiteral("the DateTime is not valid"));
    return (dt.timeSpec() == Qt::UTC ? QStringLiteral("u") : QStringLiteral("l"))
        + QString::number(dt.toMSecsSinceEpoch());
}

QDateTime readDateTime(const QString &text)
{
    if (text.isEmpty())
        fail(QStringLiteral("an empty DateTime text"));
    bool utc = false;
    QString digits = text;
    if (text.startsWith(u'u') || text.startsWith(u'l')) {
        utc = text.startsWith(u'u');
        digits = text.mid(1);
    }
    const auto ms = readInt(digits);
    if (!ms)
        fail(QStringLiteral("\"%1\" is not a DateTime").arg(text));
    if (*ms > kMaxEpochMs || *ms < -kMaxEpochMs)
        fail(QStringLiteral("%1 ms lies outside the range of DateTime").arg(*ms));
    return QDateTime::fromMSecsSinceEpoch(*ms, utc ? Qt::UTC : Qt::LocalTime);
}

// ---- positions

std::optional<LatLng> readLatLng(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 2)
        return std::nullopt;
    const auto lat = readDouble(parts.at(0).trimmed());
    const auto lng = readDouble(parts.at(1).trimmed());
    if (!lat || !lng)
        fail(QStringLiteral("\"%1\" is not a position").arg(text));
    return LatLng { *lat, *lng };
}

// ---- colours

QString hexPair(int v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
}

QString writeColor(const QVariant &value)
{
    if (value.typeId() != QMetaType::QColor)
        fail(QStringLiteral("a value of type %1 is not a Color").arg(QLatin1String(value.typeName())));
    const QColor c = value.value<QColor>().toRgb();
    if (!c.isValid())
        fail(QStringLiteral("the colour is not valid"));
    const int parts[4] = { c.red(), c.green(), c.blue(), c.alpha() };
    bool shortForm = true;
    for (int p : parts)
        shortForm = shortForm && (p >> 4) == (p & 0xf);
    const int count = c.alpha() == 255 ? 3 : 4;
    QString out(QStringLiteral("#"));
    for (int i = 0; i < count; ++i)
        out += shortForm ? QString::number(parts[i] & 0xf, 16) : hexPair(parts[i]);
    return out;
}

std::optional<double> cssNumber(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!re.match(t).hasMatch())
        return std::nullopt;
    return readDouble(t);
}

// A number, or a percentage of `percentOf`.
std::optional<double> cssNumberOrPercent(const QString &t, double percentOf)
{
    if (t.endsWith(u'%')) {
        const auto v = cssNumber(t.chopped(1));
        if (!v)
            return std::nullopt;
        return *v * percentOf / 100.0;
    }
    return cssNumber(t);
}

std::optional<double> cssAlpha(const QString &t)
{
    const auto a = cssNumberOrPercent(t, 1.0);
    if (!a)
        return std::nullopt;
    return std::clamp(*a, 0.0, 1.0);
}

std::optional<double> cssHue(const QString &t)
{
    static const struct
    {
        const char *unit;
        double toDegrees;
    } units[] = { { "deg", 1.0 }, { "grad", 0.9 }, { "rad", 180.0 / std::numbers::pi }, { "turn", 360.0 } };
    for (const auto &u : units) {
        if (t.endsWith(QLatin1String(u.unit))) {
            const auto v = cssNumber(t.chopped(int(qstrlen(u.unit))));
            if (!v)
                return std::nullopt;
            return *v * u.toDegrees;
        }
    }
    return cssNumber(t);
}

int channel(double v)
{
    return int(std::lround(std::clamp(v, 0.0, 255.0)));
}

// The arguments of rgb()/hsl(): commas ("1, 2, 3, 0.5") or blanks with a slash ("1 2 3 / 50%").
std::optional<QStringList> cssArguments(const QString &inner)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList out;
    if (inner.contains(u',')) {
        for (const QString &p : inner.split(u','))
            out << p.trimmed();
        if (out.contains(QString()))
            return std::nullopt;
        return out;
    }
    QString body = inner;
    QString alpha;
    const qsizetype slash = inner.indexOf(u'/');
    if (slash >= 0) {
        body = inner.left(slash);
        alpha = inner.mid(slash + 1).trimmed();
        if (alpha.isEmpty() || alpha.contains(blanks))
            return std::nullopt;
    }
    out = body.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (out.size() != 3)
        return std::nullopt;
    if (!alpha.isEmpty())
        out << alpha;
    return out;
}

double hslChannel(double n, double hue, double sat, double light)
{
    const double k = std::fmod(n + hue / 30.0, 12.0);
    const double a = sat * std::min(light, 1.0 - light);
    return light - a * std::max(-1.0, std::min({ k - 3.0, 9.0 - k, 1.0 }));
}

} // namespace

std::optional<QColor> parseCssColor(const QString &input)
{
    const QString t = input.trimmed().toLower();
    if (t.startsWith(u'#')) {
        const QString hex = t.mid(1);
        static const QRegularExpression hexRe(QStringLiteral("^[0-9a-f]+$"));
        if (!hexRe.match(hex).hasMatch())
            return std::nullopt;
        int v[4] = { 0, 0, 0, 255 };
        if (hex.size() == 3 || hex.size() == 4) {
            for (int i = 0; i < hex.size(); ++i)
                v[i] = QStringView(hex).mid(i, 1).toInt(nullptr, 16) * 17;
        } else if (hex.size() == 6 || hex.size() == 8) {
            for (int i = 0; i < hex.size() / 2; ++i)
                v[i] = QStringView(hex).mid(i * 2, 2).toInt(nullptr, 16);
        } else {
            return std::nullopt;
        }
        return QColor(v[0], v[1], v[2], v[3]);
    }
    static const QRegularExpression fnRe(QStringLiteral("^(rgba?|hsla?)\\((.*)\\)$"));
    if (const auto m = fnRe.match(t); m.hasMatch()) {
        const auto args = cssArguments(m.captured(2));
        if (!args || args->size() < 3 || args->size() > 4)
            return std::nullopt;
        double alpha = 1.0;
        if (args->size() == 4) {
            const auto a = cssAlpha(args->at(3));
            if (!a)
                return std::nullopt;
            alpha = *a;
        }
        const int a255 = channel(alpha * 255.0);
        if (m.captured(1).startsWith(u'r')) {
            double c[3];
            for (int i = 0; i < 3; ++i) {
                const auto v = cssNumberOrPercent(args->at(i), 255.0);
                if (!v)
                    return std::nullopt;
                c[i] = *v;
            }
            return QColor(channel(c[0]), channel(c[1]), channel(c[2]), a255);
        }
        auto hue = cssHue(args->at(0));
        const auto sat = cssNumberOrPercent(args->at(1), 100.0);
        const auto light = cssNumberOrPercent(args->at(2), 100.0);
        if (!hue || !sat || !light)
            return std::nullopt;
        double h = std::fmod(*hue, 360.0);
        if (h < 0)
            h += 360.0;
        const double s = std::clamp(*sat / 100.0, 0.0, 1.0);
        const double l = std::clamp(*light / 100.0, 0.0, 1.0);
        return QColor(channel(hslChannel(0, h, s, l) * 255.0), channel(hslChannel(8, h, s, l) * 255.0),
            channel(hslChannel(4, h, s, l) * 255.0), a255);
    }
    static const QRegularExpression keywordRe(QStringLiteral("^[a-z]+$"));
    if (!keywordRe.match(t).hasMatch())
        return std::nullopt;
    // Qt knows the SVG names; CSS added one since.
    if (t == QLatin1String("rebeccapurple"))
        return QColor(0x66, 0x33, 0x99);
    if (t == QLatin1String("transparent"))
        return QColor(0, 0, 0, 0);
    if (!QColor::isValidColorName(t))
        return std::nullopt;
    return QColor::fromString(t);
}

QString shortestDoubleText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[64];
    const double magnitude = std::fabs(value);
    const bool exponent = magnitude >= 1e21 || (magnitude != 0.0 && magnitude < 1e-6);
    const auto r = std::to_chars(
        buf, buf + sizeof buf, value, exponent ? std::chars_format::scientific : std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, r.ptr - buf);
    if (exponent) {
        // "1.5e-07" -> "1.5e-7"
        const qsizetype e = text.indexOf(u'e');
        qsizetype digits = e + 2;
        while (digits < text.size() - 1 && text.at(digits) == u'0')
            text.remove(digits, 1);
        return text;
    }
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

// ---- LatLng, FFPlace, FFUploadedFile

QString LatLng::serialize() const
{
    return shortestDoubleText(latitude) + u',' + shortestDoubleText(longitude);
}

QString LatLng::toString() const
{
    return QStringLiteral("LatLng(lat: ") + shortestDoubleText(latitude) + QStringLiteral(", lng: ")
        + shortestDoubleText(longitude) + u')';
}

size_t qHash(const LatLng &p, size_t seed)
{
    return qHash(p.latitude, seed) + qHash(p.longitude, seed);
}

QString FFPlace::toString() const
{
    return QStringLiteral("FFPlace(\n  latLng: %1,\n  name: %2,\n  address: %3,\n  city: %4,\n  state: %5,\n"
                          "  country: %6,\n  zipCode: %7,\n)")
        .arg(latLng.toString(), name, address, city, state, country, zipCode);
}

size_t qHash(const FFPlace &p, size_t seed)
{
    return qHash(p.latLng, seed);
}

namespace {
QString optionalText(const std::optional<QString> &v)
{
    return v ? *v : QStringLiteral("null");
}
QString optionalNumber(const std::optional<double> &v)
{
    return v ? shortestDoubleText(*v) : QStringLiteral("null");
}
QString jsonOptionalText(const std::optional<QString> &v)
{
    return v ? jsonString(*v) : QStringLiteral("null");
}
QString jsonOptionalNumber(const std::optional<double> &v)
{
    if (v && !std::isfinite(*v))
        fail(QStringLiteral("a picture size that is not finite"));
    return v ? shortestDoubleText(*v) : QStringLiteral("null");
}

std::optional<double> readSize(const JNode &o, const char *key)
{
    const JNode *n = o.member(QLatin1String(key));
    if (!n || n->kind == JNode::Null)
        return std::nullopt;
    if (n->kind != JNode::Double)
        fail(QStringLiteral("\"%1\" is not a real number").arg(QLatin1String(key)));
    return n->d;
}

QString readOptionalText(const JNode &o, const char *key, bool *present = nullptr)
{
    const JNode *n = o.member(QLatin1String(key));
    if (present)
        *present = n && n->kind != JNode::Null;
    if (!n || n->kind == JNode::Null)
        return QString();
    if (n->kind != JNode::String)
        fail(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return n->s;
}

FFUploadedFile readUploadedFile(const QString &text)
{
    const JNode o = readOrdered(text);
    if (o.kind != JNode::Object)
        fail(QStringLiteral("an uploaded file is not a JSON object"));
    FFUploadedFile f;
    f.name = readOptionalText(o, "name");
    QByteArray bytes;
    if (const JNode *b = o.member(QStringLiteral("bytes")); b && b->kind != JNode::Null) {
        if (b->kind != JNode::Array)
            fail(QStringLiteral("\"bytes\" is not a list"));
        bytes.reserve(qsizetype(b->items.size()));
        for (const JNode &e : b->items) {
            if (e.kind != JNode::Int || e.i < 0 || e.i > 255)
                fail(QStringLiteral("\"bytes\" holds a value that is not a byte"));
            bytes.append(char(e.i));
        }
    }
    f.bytes = bytes;
    f.height = readSize(o, "height");
    f.width = readSize(o, "width");
    bool hasBlur = false;
    const QString blur = readOptionalText(o, "blurHash", &hasBlur);
    if (hasBlur)
        f.blurHash = blur;
    f.originalFilename = readOptionalText(o, "originalFilename");
    return f;
}

QString writeUploadedFile(const FFUploadedFile &f)
{
    QString bytes = QStringLiteral("null");
    if (f.bytes) {
        QStringList values;
        values.reserve(f.bytes->size());
        for (char c : *f.bytes)
            values << QString::number(uchar(c));
        bytes = u'[' + values.join(u',') + u']';
    }
    return QStringLiteral("{\"name\":") + jsonOptionalText(f.name) + QStringLiteral(",\"bytes\":") + bytes
        + QStringLiteral(",\"height\":") + jsonOptionalNumber(f.height) + QStringLiteral(",\"width\":")
        + jsonOptionalNumber(f.width) + QStringLiteral(",\"blurHash\":") + jsonOptionalText(f.blurHash)
        + QStringLiteral(",\"originalFilename\":") + jsonString(f.originalFilename) + u'}';
}
} // namespace

QString FFUploadedFile::serialize() const
{
    try {
        return writeUploadedFile(*this);
    } catch (const ParamError &) {
        return QString();
    }
}

std::optional<FFUploadedFile> FFUploadedFile::deserialize(const QString &text)
{
    try {
        return readUploadedFile(text);
    } catch (const ParamError &) {
        return std::nullopt;
    }
}

QString FFUploadedFile::toString() const
{
    return QStringLiteral("FFUploadedFile(\n  name: %1,\n  bytes: %2,\n  height: %3,\n  width: %4,\n  blurHash: %5,\n"
                          "  originalFilename: %6\n)")
        .arg(optionalText(name), QString::number(bytes ? bytes->size() : 0), optionalNumber(height),
            optionalNumber(width), optionalText(blurHash), originalFilename);
}

size_t qHash(const FFUploadedFile &f, size_t seed)
{
    // A field without a value hashes apart from every value it could hold.
    const auto part = [](const auto &o) -> size_t { return o ? qHash(*o) : size_t(0x9e3779b9); };
    return qHashMulti(
        seed, part(f.name), part(f.bytes), part(f.height), part(f.width), part(f.blurHash), f.originalFilename);
}

// ---- enums

namespace {
struct EnumRegistry
{
    QMutex mutex;
    QHash<QString, EnumLookup> lookups;
};
EnumRegistry &enumRegistry()
{
    static EnumRegistry r;
    return r;
}

bool isEnumValue(const QString &type, const QString &name)
{
    EnumLookup lookup;
    {
        QMutexLocker lock(&enumRegistry().mutex);
        lookup = enumRegistry().lookups.value(type);
    }
    if (!lookup)
        fail(QStringLiteral("no enum type %1 is registered").arg(type));
    return lookup(name);
}
} // namespace

void registerEnumType(const QString &type, EnumLookup lookup)
{
    QMutexLocker lock(&enumRegistry().mutex);
    enumRegistry().lookups.insert(type, std::move(lookup));
}

// ---- rows

const QStringList &sqliteRowClassNames()
{
    static const QStringList names {
        QStringLiteral("QryProspectRecordRow"),
        QStringLiteral("GetMedicalRow"),
        QStringLiteral("GetInterestsRow"),
        QStringLiteral("GetEmergencyContactRow"),
        QStringLiteral("GetProspectUpcomingAppointmentsRow"),
        QStringLiteral("GetProspectPastAppointmentsRow"),
        QStringLiteral("GetStudentRow"),
        QStringLiteral("GetStudentGradesRow"),
        QStringLiteral("GetStudentTagsRow"),
        QStringLiteral("QrySelectProfileRow"),
        QStringLiteral("QryMonthPageRow"),
        QStringLiteral("QryDayPageRow"),
        QStringLiteral("GetTableCountsRow"),
        QStringLiteral("QryProfileRow"),
        QStringLiteral("GetSessionLocationsRow"),
        QStringLiteral("QrySessionSelectRow"),
        QStringLiteral("QryAdminAttendanceRow"),
        QStringLiteral("QryAppointmentListRow"),
        QStringLiteral("GetStudentPackagesRow"),
        QStringLiteral("GetLicencesRow"),
        QStringLiteral("QryCrossTrainingRow"),
        QStringLiteral("QryQRCodeRow"),
        QStringLiteral("LocalAttendancesRow"),
        QStringLiteral("LocalStudentsRow"),
        QStringLiteral("GetClientsRow"),
        QStringLiteral("GetGendersRow"),
        QStringLiteral("GetMedicalConditionsRow"),
        QStringLiteral("LocalEmergencyContactRow"),
        QStringLiteral("LocalMedicalConditionRow"),
        QStringLiteral("LocalStudentNotesRow"),
        QStringLiteral("LocalSessionNotesRow"),
        QStringLiteral("LocalSessionPersonRow"),
        QStringLiteral("LocalAppointmentsRow"),
        QStringLiteral("NextPersonIdRow"),
        QStringLiteral("NextContactIdRow"),
        QStringLiteral("GetClientIdRow"),
        QStringLiteral("NextAppointmentIdRow"),
        QStringLiteral("GetSyncLogRow"),
        QStringLiteral("GetProspectSourceRow"),
        QStringLiteral("GetProspectStageRow"),
        QStringLiteral("QryScanBarcodeRow"),
        QStringLiteral("QrySchoolSelectRow"),
        QStringLiteral("GetStudentLessonsRow"),
        QStringLiteral("PackagesLogicSessionAllowedRow"),
        QStringLiteral("PackagesLogicNonSessionAllowedRow"),
        QStringLiteral("GetAppSettingRow"),
    };
    return names;
}

namespace {
QString writeRowValue(const QString &column, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("null");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(v.toDouble()))
            fail(QStringLiteral("column %1 holds a number that is not finite").arg(column));
        // With its decimal point, so that it reads back as a real.
        return shortestDoubleText(v.toDouble());
    case QMetaType::QString:
        return jsonString(v.toString());
    case QMetaType::QByteArray: {
        QStringList values;
        for (char c : v.toByteArray())
            values << QString::number(uchar(c));
        return u'[' + values.join(u',') + u']';
    }
    default:
        return QString::number(toInt64(v));
    }
}

QString writeRow(const QVariant &value)
{
    if (!value.canConvert<::SqliteRow>())
        fail(QStringLiteral("a value of type %1 is not a row").arg(QLatin1String(value.typeName())));
    const ::SqliteRow row = value.value<::SqliteRow>();
    QString out(QStringLiteral("{"));
    bool first = true;
    for (const auto &c : row.data()) {
        if (!first)
            out += u',';
        first = false;
        out += jsonString(c.first) + u':' + writeRowValue(c.first, c.second);
    }
    return out + u'}';
}

::SqliteRow readRow(const QString &text)
{
    const JNode o = readOrdered(text);
    if (o.kind != JNode::Object)
        fail(QStringLiteral("a row is not a JSON object"));
    QList<::SqliteRow::Column> data;
    data.reserve(qsizetype(o.members.size()));
    for (const auto &[column, n] : o.members) {
        QVariant v;
        switch (n.kind) {
        case JNode::Null:
            break;
        case JNode::Bool:
            v = n.b;
            break;
        case JNode::Int:
            v = n.i;
            break;
        case JNode::Double:
            v = n.d;
            break;
        case JNode::String:
            v = n.s;
            break;
        case JNode::Array: {
            // Only a BLOB is written as a list.
            QByteArray bytes;
            for (const JNode &e : n.items) {
                if (e.kind != JNode::Int || e.i < 0 || e.i > 255)
                    fail(QStringLiteral("column %1 holds a list that is not bytes").arg(column));
                bytes.append(char(e.i));
            }
            v = bytes;
            break;
        }
        case JNode::Object:
            fail(QStringLiteral("column %1 holds an object").arg(column));
        }
        data.append({ column, v });
    }
    return ::SqliteRow(std::move(data));
}

// ---- one value

std::optional<QString> writeOne(const QVariant &value, ParamType type)
{
    if (value.isNull())
        return std::nullopt;
    switch (type) {
    case ParamType::Int:
        return QString::number(toInt64(value));
    case ParamType::Double:
        return shortestDoubleText(toDoubleValue(value));
    case ParamType::String:
        if (value.typeId() != QMetaType::QString)
            fail(QStringLiteral("a value of type %1 is not a String").arg(QLatin1String(value.typeName())));
        return value.toString();
    case ParamType::Bool:
        if (value.typeId() != QMetaType::Bool)
            fail(QStringLiteral("a value of type %1 is not a bool").arg(QLatin1String(value.typeName())));
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case ParamType::DateTime:
        return writeDateTime(value);
    case ParamType::DateTimeRange: {
        if (value.typeId() != qMetaTypeId<DateTimeRange>())
            fail(QStringLiteral("a value of type %1 is not a DateTimeRange").arg(QLatin1String(value.typeName())));
        const auto r = value.value<DateTimeRange>();
        return writeDateTime(r.start) + u'|' + writeDateTime(r.end);
    }
    case ParamType::LatLng:
        if (value.typeId() != qMetaTypeId<LatLng>())
            fail(QStringLiteral("a value of type %1 is not a LatLng").arg(QLatin1String(value.typeName())));
        return value.value<LatLng>().serialize();
    case ParamType::Color:
        return writeColor(value);
    case ParamType::FFPlace: {
        if (value.typeId() != qMetaTypeId<FFPlace>())
            fail(QStringLiteral("a value of type %1 is not an FFPlace").arg(QLatin1String(value.typeName())));
        const auto p = value.value<FFPlace>();
        JsonMap m;
        m.insert(QStringLiteral("latLng"), p.latLng.serialize());
        m.insert(QStringLiteral("name"), p.name);
        m.insert(QStringLiteral("address"), p.address);
        m.insert(QStringLiteral("city"), p.city);
        m.insert(QStringLiteral("state"), p.state);
        m.insert(QStringLiteral("country"), p.country);
        m.insert(QStringLiteral("zipCode"), p.zipCode);
        return QString::fromUtf8(m.toJson());
    }
    case ParamType::FFUploadedFile:
        if (value.typeId() != qMetaTypeId<FFUploadedFile>())
            fail(QStringLiteral("a value of type %1 is not an FFUploadedFile").arg(QLatin1String(value.typeName())));
        return writeUploadedFile(value.value<FFUploadedFile>());
    case ParamType::JSON: {
        QJsonValue j;
        if (value.typeId() == QMetaType::QJsonValue)
            j = value.toJsonValue();
        else if (value.typeId() == QMetaType::QJsonObject)
            j = value.toJsonObject();
        else if (value.typeId() == QMetaType::QJsonArray)
            j = value.toJsonArray();
        else if (value.typeId() == QMetaType::QJsonDocument) {
            const QJsonDocument d = value.toJsonDocument();
            j = d.isArray() ? QJsonValue(d.array()) : QJsonValue(d.object());
        } else {
            j = QJsonValue::fromVariant(value);
            if (j.isNull())
                fail(QStringLiteral("a value of type %1 has no JSON form").arg(QLatin1String(value.typeName())));
        }
        if (j.isDouble() && !std::isfinite(j.toDouble()))
            fail(QStringLiteral("a number that is not finite has no JSON form"));
        return QString::fromUtf8(jsonText(j));
    }
    case ParamType::DataStruct: {
        if (value.typeId() != qMetaTypeId<BaseStructPtr>())
            fail(QStringLiteral("a value of type %1 is not a record").arg(QLatin1String(value.typeName())));
        const auto record = value.value<BaseStructPtr>();
        if (!record)
            return std::nullopt;
        return QString::fromUtf8(record->serialize());
    }
    case ParamType::Enum: {
        if (value.typeId() != qMetaTypeId<EnumValue>())
            fail(QStringLiteral("a value of type %1 is not an enum value").arg(QLatin1String(value.typeName())));
        const auto e = value.value<EnumValue>();
        if (!isEnumValue(e.type, e.name))
            fail(QStringLiteral("%1 is not a value of %2").arg(e.name, e.type));
        return e.name;
    }
    case ParamType::SqliteRow:
        return writeRow(value);
    }
    fail(QStringLiteral("unknown parameter type"));
}

QVariant readOne(const QString &text, ParamType type, const StructBuilder &builder, const QString &typeName)
{
    switch (type) {
    case ParamType::Int:
        if (const auto v = readInt(text))
            return QVariant::fromValue<qint64>(*v);
        return {};
    case ParamType::Double:
        if (const auto v = readDouble(text))
            return *v;
        return {};
    case ParamType::String:
        return text;
    case ParamType::Bool:
        return text == QLatin1String("true");
    case ParamType::DateTime:
        return readDateTime(text);
    case ParamType::DateTimeRange: {
        const QStringList parts = text.split(u'|');
        if (parts.size() != 2)
            fail(QStringLiteral("\"%1\" is not a DateTimeRange").arg(text));
        return QVariant::fromValue(DateTimeRange { readDateTime(parts.at(0)), readDateTime(parts.at(1)) });
    }
    case ParamType::LatLng:
        if (const auto p = readLatLng(text))
            return QVariant::fromValue(*p);
        return {};
    case ParamType::Color:
        if (const auto c = parseCssColor(text))
            return QVariant::fromValue(*c);
        fail(QStringLiteral("\"%1\" is not a colour").arg(text));
    case ParamType::FFPlace: {
        const QJsonValue j = decodeJson(text);
        if (!j.isObject())
            fail(QStringLiteral("a place is not a JSON object"));
        const QJsonObject o = j.toObject();
        FFPlace p;
        const QJsonValue pos = o.value(QLatin1String("latLng"));
        if (!pos.isUndefined() && !pos.isNull()) {
            const auto position = pos.isString() ? readLatLng(pos.toString()) : std::nullopt;
            if (!position)
                fail(QStringLiteral("a place's position is not readable"));
            p.latLng = *position;
        }
        const auto field = [&o](const char *key) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (v.isUndefined() || v.isNull())
                return QString();
            if (!v.isString())
                fail(QStringLiteral("a place's \"%1\" is not a text").arg(QLatin1String(key)));
            return v.toString();
        };
        p.name = field("name");
        p.address = field("address");
        p.city = field("city");
        p.state = field("state");
        p.country = field("country");
        p.zipCode = field("zipCode");
        return QVariant::fromValue(p);
    }
    case ParamType::FFUploadedFile:
        return QVariant::fromValue(readUploadedFile(text));
    case ParamType::JSON: {
        const QJsonValue j = decodeJson(text);
        if (j.isNull())
            return {};
        return QVariant::fromValue(j);
    }
    case ParamType::DataStruct: {
        const QJsonValue j = decodeJson(text);
        if (!j.isNull() && !j.isObject())
            fail(QStringLiteral("a record is not a JSON object"));
        if (!builder)
            return {};
        BaseStructPtr record = builder(j.toObject());
        if (!record)
            return {};
        return QVariant::fromValue(record);
    }
    case ParamType::Enum:
        if (!isEnumValue(typeName, text))
            return {};
        return QVariant::fromValue(EnumValue { typeName, text });
    case ParamType::SqliteRow:
        if (!sqliteRowClassNames().contains(typeName))
            return {};
        return QVariant::fromValue(readRow(text));
    }
    fail(QStringLiteral("unknown parameter type"));
}

void printError(const char *prefix, const QString &what)
{
    qCWarning(lcCore).noquote() << QLatin1String(prefix) + what;
}
} // namespace

std::optional<QString> serializeParam(const QVariant &value, ParamType type, bool isList)
{
    if (value.isNull())
        return std::nullopt;
    try {
        if (!isList)
            return writeOne(value, type);
        if (!value.canConvert<QSequentialIterable>() || value.typeId() == QMetaType::QString
            || value.typeId() == QMetaType::QByteArray)
            fail(QStringLiteral("a value of type %1 is not a list").arg(QLatin1String(value.typeName())));
        QJsonArray texts;
        const QSequentialIterable items = value.value<QSequentialIterable>();
        for (const QVariant &item : items) {
            // Each element fails on its own and is left out.
            if (const auto text = serializeParam(item, type, false))
                texts.append(*text);
        }
        return QString::fromUtf8(QJsonDocument(texts).toJson(QJsonDocument::Compact));
    } catch (const std::exception &e) {
        printError("Error serializing parameter: ", QString::fromUtf8(e.what()));
    } catch (...) {
        printError("Error serializing parameter: ", QStringLiteral("unknown error"));
    }
    return std::nullopt;
}

QVariant deserializeParam(const std::optional<QString> &text, ParamType type, bool isList,
    const StructBuilder &structBuilder, const QString &typeName)
{
    if (!text)
        return {};
    try {
        if (!isList)
            return readOne(*text, type, structBuilder, typeName);
        const QJsonValue j = decodeJson(*text);
        if (!j.isArray() || j.toArray().isEmpty())
            return {};
        QVariantList out;
        for (const QJsonValue &e : j.toArray()) {
            if (!e.isString())
                continue;
            const QVariant v = deserializeParam(e.toString(), type, false, structBuilder, typeName);
            if (!v.isNull())
                out.append(v);
        }
        return out;
    } catch (const std::exception &e) {
        printError("Error deserializing parameter: ", QString::fromUtf8(e.what()));
    } catch (...) {
        // A record builder may throw anything.
        printError("Error deserializing parameter: ", QStringLiteral("unknown error"));
    }
    return {};
}
