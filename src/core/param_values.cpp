/*
 * Reads and writes the text forms of parameter values: 64-bit integers, doubles, date-times,
 * positions and CSS colours. The param_detail helpers parse one form each. Most parsers return
 * nullopt when the text is not of their form. readDateTime and readLatLng instead call fail() when
 * text has the right shape but bad content. parseCssColor combines the number, percentage, hue and
 * argument helpers to read hex, rgb()/hsl() and named colours. shortestDoubleText writes doubles,
 * using the same NaN and Infinity words that readDouble accepts.
 */
#include "core/param_forms.h"
#include "core/param_forms_detail.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

namespace param_detail {

// ---- numbers

const QRegularExpression &intPattern()
{
    // Allows one optional sign and at least one digit, with no blanks or fraction: "+7" and "-12"
    // pass, "7.0" and " 7" do not.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]+$"));
    return re;
}

std::optional<qint64> readInt(const QString &text)
{
    // The pattern limits the text to a sign and digits. The conversion then catches values too
    // large for 64 bits, e.g. "99999999999999999999" matches but leaves ok false.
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
    // Only these three exact spellings name the special values. "nan" or "inf" fall through to the
    // pattern and are refused.
    if (text == QLatin1String("NaN"))
        return std::numeric_limits<double>::quiet_NaN();
    if (text == QLatin1String("Infinity"))
        return std::numeric_limits<double>::infinity();
    if (text == QLatin1String("-Infinity"))
        return -std::numeric_limits<double>::infinity();
    // Accepts "1", "1.", ".5" and "2e-3". A bare "." or "e5" fails because each branch needs at
    // least one digit.
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    QByteArray latin = text.toLatin1();
    // std::from_chars does not accept a leading '+', so the sign the pattern allowed is dropped
    // here.
    if (latin.startsWith('+'))
        latin.remove(0, 1);
    double v = 0.0;
    const auto r = std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
    // Out-of-range text such as "1e400" sets ec. A ptr short of the end means text was left
    // unread. Either case gives nullopt.
    if (r.ec != std::errc() || r.ptr != latin.constData() + latin.size())
        return std::nullopt;
    return v;
}

qint64 toInt64(const QVariant &value)
{
    // Signed types convert directly, and unsigned types narrower than 64 bits always fit in
    // qint64.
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
        // Only a 64-bit unsigned value can exceed qint64's maximum, e.g. 2^63, so only it needs
        // this check before the cast.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            fail(QStringLiteral("%1 does not fit in 64 signed bits").arg(u));
        return static_cast<qint64>(u);
    }
    default:
        // Any other type, such as Double or QString, goes to fail() rather than being converted.
        fail(QStringLiteral("a value of type %1 is not an int").arg(QLatin1String(value.typeName())));
    }
}

double toDoubleValue(const QVariant &value)
{
    // Float and Double pass through. Every other type goes through toInt64, so a non-integer type
    // fails there.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return value.toDouble();
    return static_cast<double>(toInt64(value));
}

// ---- date and time

constexpr qint64 kMaxEpochMs = 8'640'000'000'000'000LL;

QString writeDateTime(const QVariant &value)
{
    // The text is a zone mark, then milliseconds since the epoch. The mark is "u" for a Qt::UTC
    // value and "l" for any other time spec, e.g. "u1000".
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
    // Without a mark the text reads as local time. "u1000" is 1000 ms past the epoch in UTC, while
    // "1000" and "l1000" give that instant as local time.
    if (text.startsWith(u'u') || text.startsWith(u'l')) {
        utc = text.startsWith(u'u');
        digits = text.mid(1);
    }
    const auto ms = readInt(digits);
    if (!ms)
        fail(QStringLiteral("\"%1\" is not a DateTime").arg(text));
    // Values inside readInt's 64-bit range but beyond ±kMaxEpochMs are refused before QDateTime
    // sees them.
    if (*ms > kMaxEpochMs || *ms < -kMaxEpochMs)
        fail(QStringLiteral("%1 ms lies outside the range of DateTime").arg(*ms));
    return QDateTime::fromMSecsSinceEpoch(*ms, utc ? Qt::UTC : Qt::LocalTime);
}

// ---- positions

std::optional<LatLng> readLatLng(const QString &text)
{
    // Text with zero or several commas yields nullopt. Two parts that are not numbers go to fail()
    // instead. "51.5, -0.1" gives {51.5, -0.1}.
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
    // Always two lower-case hex digits: 10 gives "0a".
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
}

QString writeColor(const QVariant &value)
{
    if (value.typeId() != QMetaType::QColor)
        fail(QStringLiteral("a value of type %1 is not a Color").arg(QLatin1String(value.typeName())));
    // toRgb converts colours held in other specs, so the channel getters below read RGB values.
    const QColor c = value.value<QColor>().toRgb();
    if (!c.isValid())
        fail(QStringLiteral("the colour is not valid"));
    const int parts[4] = { c.red(), c.green(), c.blue(), c.alpha() };
    bool shortForm = true;
    // The short form needs both hex digits of every channel to be alike, alpha included even when
    // it is not written. Channels 0x11, 0x22, 0x33 with alpha 0xff give "#123". Alpha 0x80 forces
    // "#11223380".
    for (int p : parts)
        shortForm = shortForm && (p >> 4) == (p & 0xf);
    // Full opacity drops the alpha digits. Any other alpha writes all four channels.
    const int count = c.alpha() == 255 ? 3 : 4;
    QString out(QStringLiteral("#"));
    for (int i = 0; i < count; ++i)
        out += shortForm ? QString::number(parts[i] & 0xf, 16) : hexPair(parts[i]);
    return out;
}

std::optional<double> cssNumber(const QString &t)
{
    // Same pattern as readDouble, checked first so NaN and Infinity are refused as CSS numbers.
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
        // "50%" with percentOf 255 gives 127.5; with percentOf 1 it gives 0.5.
        return *v * percentOf / 100.0;
    }
    return cssNumber(t);
}

std::optional<double> cssAlpha(const QString &t)
{
    const auto a = cssNumberOrPercent(t, 1.0);
    if (!a)
        return std::nullopt;
    // Alpha outside 0..1 is clamped, not refused: "150%" gives 1.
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
    // Clamps, then rounds half away from zero: 127.5 gives 128, 300 gives 255, -4 gives 0.
    return int(std::lround(std::clamp(v, 0.0, 255.0)));
}

// The arguments of rgb()/hsl(): commas ("1, 2, 3, 0.5") or blanks with a slash ("1 2 3 / 50%").
std::optional<QStringList> cssArguments(const QString &inner)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QStringList out;
    // The comma form does not count its parts; the caller checks the count. An empty part, as in
    // "1,,2", refuses the whole text.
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
        // The alpha after the slash must be one token, so "1 2 3 / 5 0" is refused.
        if (alpha.isEmpty() || alpha.contains(blanks))
            return std::nullopt;
    }
    out = body.trimmed().split(blanks, Qt::SkipEmptyParts);
    // Exactly three values must precede the slash, so "1 2 / 3" fails.
    if (out.size() != 3)
        return std::nullopt;
    if (!alpha.isEmpty())
        out << alpha;
    return out;
}

double hslChannel(double n, double hue, double sat, double light)
{
    // n picks the channel: 0 for red, 8 for green, 4 for blue. For hue 120, sat 1 and light 0.5, a
    // is 0.5. n=0 gives k=4, term 1 and result 0. n=8 gives k=0, term -1 and result 1. The colour
    // is pure green.
    const double k = std::fmod(n + hue / 30.0, 12.0);
    const double a = sat * std::min(light, 1.0 - light);
    return light - a * std::max(-1.0, std::min({ k - 3.0, 9.0 - k, 1.0 }));
}

} // namespace param_detail

using namespace param_detail;

std::optional<QColor> parseCssColor(const QString &input)
{
    // Trimmed and lower-cased first, so "#ABC", " RGB(1,2,3) " and "Red" read like their
    // lower-case forms.
    const QString t = input.trimmed().toLower();
    if (t.startsWith(u'#')) {
        const QString hex = t.mid(1);
        static const QRegularExpression hexRe(QStringLiteral("^[0-9a-f]+$"));
        if (!hexRe.match(hex).hasMatch())
            return std::nullopt;
        int v[4] = { 0, 0, 0, 255 };
        // Short forms repeat each digit: multiplying by 17 turns 0xa into 0xaa (170). A missing
        // alpha stays 255.
        if (hex.size() == 3 || hex.size() == 4) {
            for (int i = 0; i < hex.size(); ++i)
                v[i] = QStringView(hex).mid(i, 1).toInt(nullptr, 16) * 17;
        } else if (hex.size() == 6 || hex.size() == 8) {
            for (int i = 0; i < hex.size() / 2; ++i)
                v[i] = QStringView(hex).mid(i * 2, 2).toInt(nullptr, 16);
        } else {
            // Lengths 1, 2, 5, 7 and above 8 are refused.
            return std::nullopt;
        }
        return QColor(v[0], v[1], v[2], v[3]);
    }
    static const QRegularExpression fnRe(QStringLiteral("^(rgba?|hsla?)\\((.*)\\)$"));
    if (const auto m = fnRe.match(t); m.hasMatch()) {
        const auto args = cssArguments(m.captured(2));
        // "rgb" and "rgba" are treated alike, as are "hsl" and "hsla". Each accepts three or four
        // arguments.
        if (!args || args->size() < 3 || args->size() > 4)
            return std::nullopt;
        double alpha = 1.0;
        if (args->size() == 4) {
            const auto a = cssAlpha(args->at(3));
            if (!a)
                return std::nullopt;
            alpha = *a;
        }
        // The clamped alpha maps onto 0..255 through channel, e.g. 0.5 gives 128.
        const int a255 = channel(alpha * 255.0);
        if (m.captured(1).startsWith(u'r')) {
            double c[3];
            for (int i = 0; i < 3; ++i) {
                // Percentages are of 255, so "100%" and "255" give the same channel.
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
        // Hue wraps into [0, 360): -30 becomes 330 and 480 becomes 120.
        double h = std::fmod(*hue, 360.0);
        if (h < 0)
            h += 360.0;
        // "50%" and "50" both become 0.5 after the division, because percentOf is 100.
        const double s = std::clamp(*sat / 100.0, 0.0, 1.0);
        const double l = std::clamp(*light / 100.0, 0.0, 1.0);
        return QColor(channel(hslChannel(0, h, s, l) * 255.0), channel(hslChannel(8, h, s, l) * 255.0),
            channel(hslChannel(4, h, s, l) * 255.0), a255);
    }
    // Only pure letters reach the name lookup. Leftovers such as "rgb(1,2" fail here.
    static const QRegularExpression keywordRe(QStringLiteral("^[a-z]+$"));
    if (!keywordRe.match(t).hasMatch())
        return std::nullopt;
    // Qt knows the SVG names; CSS added one since.
    if (t == QLatin1String("rebeccapurple"))
        return QColor(0x66, 0x33, 0x99);
    if (t == QLatin1String("transparent"))
        return QColor(0, 0, 0, 0);
    // Unknown names give nullopt before fromString is reached.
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
    // Magnitudes at or above 1e21, or nonzero and below 1e-6, use exponent notation; the rest use
    // fixed notation. to_chars without a precision writes the shortest text that reads back to the
    // same double.
    const bool exponent = magnitude >= 1e21 || (magnitude != 0.0 && magnitude < 1e-6);
    const auto r = std::to_chars(
        buf, buf + sizeof buf, value, exponent ? std::chars_format::scientific : std::chars_format::fixed);
    QString text = QString::fromLatin1(buf, r.ptr - buf);
    if (exponent) {
        // "1.5e-07" -> "1.5e-7"
        const qsizetype e = text.indexOf(u'e');
        // digits starts just past the exponent's sign. Leading zeros there are removed but the
        // last digit is kept: "1e-07" becomes "1e-7", while "1e+21" is unchanged.
        qsizetype digits = e + 2;
        while (digits < text.size() - 1 && text.at(digits) == u'0')
            text.remove(digits, 1);
        return text;
    }
    // Whole numbers get ".0" appended, so 3 gives "3.0" and 0 gives "0.0".
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}
