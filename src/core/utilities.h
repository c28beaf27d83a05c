#pragma once

#include "core/json_map.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// Small helpers shared by records, the API layer, the sync and the screens.

namespace utilities_detail {
[[noreturn]] void castFailed(const char *from, const char *to);
}

// A value as the type T: none gives none; for a real T any number becomes a
// real; for an integral T a number holding a whole value becomes that
// integer (2.0 gives 2). Any other value must already be a T: otherwise
// throws std::invalid_argument, which the caller handles.
template <typename T> std::optional<T> castToType(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (value.isBool())
            return value.toBool();
        utilities_detail::castFailed("JSON value", "a flag");
    } else if constexpr (std::is_floating_point_v<T>) {
        if (value.isDouble())
            return static_cast<T>(value.toDouble());
        utilities_detail::castFailed("JSON value", "a number");
    } else if constexpr (std::is_integral_v<T>) {
        const double d = value.toDouble();
        // Qt keeps JSON integers exactly; toInteger reads them without the
        // rounding of a double (beyond 2^53).
        if (value.isDouble() && std::isfinite(d) && d == std::trunc(d)
            && d >= static_cast<double>(std::numeric_limits<T>::lowest())
            && d <= static_cast<double>(std::numeric_limits<T>::max())) {
            const qint64 exact = value.toInteger(static_cast<qint64>(d));
            if (std::in_range<T>(exact))
                return static_cast<T>(exact);
        }
        utilities_detail::castFailed("JSON value", "a whole number");
    } else if constexpr (std::is_same_v<T, QString>) {
        if (value.isString())
            return value.toString();
        utilities_detail::castFailed("JSON value", "a text");
    } else if constexpr (std::is_same_v<T, QJsonObject>) {
        if (value.isObject())
            return value.toObject();
        utilities_detail::castFailed("JSON value", "an object");
    } else if constexpr (std::is_same_v<T, QJsonArray>) {
        if (value.isArray())
            return value.toArray();
        utilities_detail::castFailed("JSON value", "a list");
    } else if constexpr (std::is_same_v<T, QJsonValue>) {
        return value;
    } else {
        static_assert(!sizeof(T), "castToType: no JSON reading for this type");
    }
}

// The same rule for a QVariant (a row value, a decoded parameter).
template <typename T> std::optional<T> castToType(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const int id = value.typeId();
    const bool isReal = id == QMetaType::Double || id == QMetaType::Float;
    const bool isWhole = id == QMetaType::Int || id == QMetaType::UInt || id == QMetaType::LongLong
        || id == QMetaType::ULongLong || id == QMetaType::Long || id == QMetaType::ULong || id == QMetaType::Short
        || id == QMetaType::UShort || id == QMetaType::Char || id == QMetaType::SChar || id == QMetaType::UChar;
    if constexpr (std::is_floating_point_v<T>) {
        if (isReal || isWhole)
            return static_cast<T>(value.toDouble());
        utilities_detail::castFailed(value.typeName(), "a number");
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        if (isWhole) {
            bool ok = false;
            const qint64 v = value.toLongLong(&ok);
            if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
                if (std::in_range<T>(value.toULongLong()))
                    return static_cast<T>(value.toULongLong());
            } else if (ok && std::in_range<T>(v)) {
                return static_cast<T>(v);
            }
        } else if (isReal) {
            const double d = value.toDouble();
            if (std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(std::numeric_limits<T>::lowest())
                && d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0)
                return static_cast<T>(d);
        }
        utilities_detail::castFailed(value.typeName(), "a whole number");
    } else {
        if (value.metaType() == QMetaType::fromType<T>())
            return value.value<T>();
        utilities_detail::castFailed(value.typeName(), QMetaType::fromType<T>().name());
    }
}

// Evaluates a JSON path (see JsonPath) on decoded JSON: no match gives an
// undefined value, one match its value, several the list of their values in
// match order. Throws std::invalid_argument for a path we cannot read.
QJsonValue getJsonField(const QJsonValue &json, const QString &path);

// The elements that hold a value, in order.
QVariantList withoutNulls(const QVariantList &list);
QJsonArray withoutNulls(const QJsonArray &list);
template <typename T> QList<T> withoutNulls(const QList<std::optional<T>> &list)
{
    QList<T> out;
    for (const auto &v : list)
        if (v)
            out.append(*v);
    return out;
}
// The entries whose value is not null, in order.
JsonMap withoutNulls(const JsonMap &map);
QList<QPair<QString, QVariant>> withoutNulls(const QList<QPair<QString, QVariant>> &map);

// Longer than `limit` characters: the first `limit` characters and "…"
// (a character made of two UTF-16 units is never cut in half).
QString maybeHandleOverflow(const QString &text, qsizetype limit);
// Every piece between blanks with its first letter in upper case.
QString toCapitalization(const QString &text);

// The value unless it is none or the empty text; then the default. A blank is a value.
QString valueOrDefault(const std::optional<QString> &value, const QString &defaultValue);
QString valueOrDefault(const QString &value, const QString &defaultValue);
QVariant valueOrDefault(const QVariant &value, const QVariant &defaultValue);
template <typename T> T valueOrDefault(const std::optional<T> &value, const T &defaultValue)
{
    return value ? *value : defaultValue;
}

// The empty text for no (or an invalid) date; "relative" gives an English
// relative-time text against Clock::instance() ("en", or "en_short" when that
// is the locale); any other pattern formats in the given locale ("en_US").
QString dateTimeFormat(const QString &pattern, const std::optional<QDateTime> &dateTime, const QString &locale = {});

// Hands the address to the platform's URL launcher. Throws std::runtime_error
// "Could not launch <address>: <error>" when it cannot be opened.
void launchURL(const QString &url);
