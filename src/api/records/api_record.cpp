/*
 * Reads single JSON values for the server records. Absent or null gives none, and a wrong JSON
 * type throws ApiRecordError naming the key. The list readers run the single reader on each
 * element.
 */
#include "api/records/api_record.h"

#include <cmath>

namespace api_read {

// With key personId and expected "a number", the message is the quoted key followed by: is not a
// number.
static ApiRecordError wrongType(const char *key, const char *expected)
{
    return ApiRecordError(std::string("\"") + key + "\" is not " + expected);
}

std::optional<qint64> integer(const QJsonValue &v, const char *key)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        throw wrongType(key, "a number");
    // Whole numbers only, 12.0 included; toInteger keeps large integers exact.
    const double d = v.toDouble();
    // Rejects NaN, infinity, fractions such as 12.5, and magnitudes above 9.2e18, which is just
    // under the qint64 limit of about 9.22e18, so the cast below cannot overflow.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > 9.2e18)
        throw wrongType(key, "a whole number");
    return v.toInteger(static_cast<qint64>(d));
}

std::optional<QString> text(const QJsonValue &v, const char *key)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw wrongType(key, "a text");
    return v.toString();
}

std::optional<bool> flag(const QJsonValue &v, const char *key)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool())
        throw wrongType(key, "true or false");
    return v.toBool();
}

std::optional<QList<qint64>> integerList(const QJsonValue &v, const char *key)
{
    // An absent, null or non-array value gives none rather than an error, unlike the scalar
    // readers.
    if (!v.isArray())
        return std::nullopt;
    QList<qint64> out;
    for (const QJsonValue &e : v.toArray()) {
        // Checked here because integer() returns none for null, and the dereference below needs a
        // value.
        if (e.isNull())
            throw wrongType(key, "a list without empty elements");
        out.append(*integer(e, key));
    }
    return out;
}

std::optional<QStringList> textList(const QJsonValue &v, const char *key)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue &e : v.toArray()) {
        if (e.isNull())
            throw wrongType(key, "a list without empty elements");
        out.append(*text(e, key));
    }
    return out;
}

QString describe(const char *className, const JsonMap &map)
{
    // For example ApiClientStruct followed by the JSON of its present fields in parentheses.
    return QString::fromLatin1(className) + QLatin1Char('(') + QString::fromUtf8(map.toJson()) + QLatin1Char(')');
}

} // namespace api_read
