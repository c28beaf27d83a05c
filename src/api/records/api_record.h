/*
 * Gives every server record one shared implementation. A record derives from ApiRecord with itself
 * as the argument, declares ApiField members, and lists them in a static fields() tuple of
 * FieldDef entries. Each operation folds over that tuple with std::apply: fromMap picks an
 * api_read reader by field type, toMap writes present fields as JSON values, and toSerializableMap
 * writes them as parameter texts. Equality and hash use values with defaults applied. A member
 * left out of fields() takes part in none of these.
 */
#pragma once

#include "core/base_struct.h"
#include "core/json_map.h"
#include "core/param_forms.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>
#include <tuple>

// A server value of the wrong JSON type. Callers catch it per element.
class ApiRecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One optional field of a server record: a value, or none (reads the default).
template <typename T> class ApiField
{
public:
    // An absent field reads as the value-initialised T (0, false, or an empty text or list), so
    // has() is the only way to tell absence from a stored default.
    T operator()() const { return m_value.value_or(T {}); }
    bool has() const { return m_value.has_value(); }
    const std::optional<T> &raw() const { return m_value; }

private:
    // Only ApiRecord's readInto sets m_value; to other code a field is read-only.
    template <typename R> friend class ApiRecord;
    std::optional<T> m_value;
};

// The readers of single JSON values; each throws ApiRecordError on a wrong type.
namespace api_read {
std::optional<qint64> integer(const QJsonValue &v, const char *key);
std::optional<QString> text(const QJsonValue &v, const char *key);
std::optional<bool> flag(const QJsonValue &v, const char *key);
std::optional<QList<qint64>> integerList(const QJsonValue &v, const char *key);
std::optional<QStringList> textList(const QJsonValue &v, const char *key);
QString describe(const char *className, const JsonMap &map);
} // namespace api_read

// One fields() entry: the JSON key and a pointer to the member it fills.
template <typename R, typename T> struct FieldDef
{
    const char *key;
    ApiField<T> R::*member;
};

template <typename R, typename T> constexpr FieldDef<R, T> field(const char *key, ApiField<T> R::*member)
{
    return { key, member };
}

// The shared behaviour of every server record, driven by the record's
// `fields()` table: reading in field order, maps, equality with defaults
// applied, and a hash that agrees with it.
template <typename R> class ApiRecord : public BaseStruct
{
public:
    // Fields are read in fields() order, so with two wrong-typed keys the exception names the
    // earlier one. The exception leaves this function, and no partial record is returned.
    static R fromMap(const QJsonObject &object)
    {
        R r;
        std::apply([&](auto... f) { (readInto(r, object, f), ...); }, R::fields());
        return r;
    }

    // Only an object is read; null or any other JSON value gives none, while a wrong-typed field
    // inside an object still throws.
    static std::optional<R> maybeFromMap(const QJsonValue &value)
    {
        if (!value.isObject())
            return std::nullopt;
        return fromMap(value.toObject());
    }

    JsonMap toMap() const
    {
        JsonMap m;
        // Absent fields are skipped, so a record read from a map missing some keys writes back
        // only the keys it had.
        std::apply([&](auto... f) { (putPlain(m, f), ...); }, R::fields());
        return m;
    }

    JsonMap toSerializableMap() const override;

    QString toString() const { return api_read::describe(R::kClassName, toMap()); }

    bool operator==(const R &o) const
    {
        // Compares through operator(), so an absent field equals one holding the default: a
        // missing flag equals false. The && fold stops at the first unequal field.
        return std::apply(
            [&](auto... f) { return (((self().*(f.member))() == (o.*(f.member))()) && ...); }, R::fields());
    }

    size_t hash(size_t seed = 0) const
    {
        // Each field's defaulted value is folded into the running seed in table order. Because
        // these are the same values operator== compares, equal records hash alike.
        std::apply([&](auto... f) { ((seed = qHashMulti(seed, (self().*(f.member))())), ...); }, R::fields());
        return seed;
    }

private:
    const R &self() const { return static_cast<const R &>(*this); }

    template <typename T> static void readInto(R &r, const QJsonObject &o, FieldDef<R, T> f)
    {
        // A missing key gives an undefined QJsonValue, which each reader treats like null.
        const QJsonValue v = o.value(QLatin1String(f.key));
        // The branch is chosen at compile time from T. Any T not listed falls to the last branch,
        // so it must have a value_type with a static fromMap and support append.
        if constexpr (std::is_same_v<T, qint64>)
            (r.*(f.member)).m_value = api_read::integer(v, f.key);
        else if constexpr (std::is_same_v<T, QString>)
            (r.*(f.member)).m_value = api_read::text(v, f.key);
        else if constexpr (std::is_same_v<T, bool>)
            (r.*(f.member)).m_value = api_read::flag(v, f.key);
        else if constexpr (std::is_same_v<T, QList<qint64>>)
            (r.*(f.member)).m_value = api_read::integerList(v, f.key);
        else if constexpr (std::is_same_v<T, QStringList>)
            (r.*(f.member)).m_value = api_read::textList(v, f.key);
        else {
            // A list of inner records: non-objects skipped, a bad object fails the whole read.
            if (!v.isArray())
                return;
            // Elements that are not objects are dropped without error: [{...}, 5, null] gives a
            // one-element list, whereas integerList throws on null.
            T out;
            for (const QJsonValue &e : v.toArray())
                if (e.isObject())
                    out.append(T::value_type::fromMap(e.toObject()));
            (r.*(f.member)).m_value = out;
        }
    }

    template <typename T> void putPlain(JsonMap &m, FieldDef<R, T> f) const
    {
        const auto &raw = (self().*(f.member)).raw();
        // An absent field adds no key, which is how toMap keeps absence distinct from a default.
        if (!raw)
            return;
        const QString key = QLatin1String(f.key);
        if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, QString> || std::is_same_v<T, bool>) {
            m.insert(key, QJsonValue(*raw));
        } else if constexpr (std::is_same_v<T, QList<qint64>>) {
            QJsonArray a;
            for (qint64 x : *raw)
                a.append(x);
            m.insert(key, a);
        } else if constexpr (std::is_same_v<T, QStringList>) {
            m.insert(key, QJsonArray::fromStringList(*raw));
        } else {
            QJsonArray a;
            // Each inner record contributes its own plain map, so nested absent fields are omitted
            // as well.
            for (const auto &x : *raw)
                a.append(x.toMap().toObject());
            m.insert(key, a);
        }
    }

    template <typename T> void putText(JsonMap &m, FieldDef<R, T> f) const
    {
        const auto &raw = (self().*(f.member)).raw();
        if (!raw)
            return;
        // serializeParam can return none; the key is then left out of the map rather than written
        // empty.
        std::optional<QString> text;
        if constexpr (std::is_same_v<T, qint64>) {
            text = serializeParam(QVariant::fromValue(*raw), ParamType::Int);
        } else if constexpr (std::is_same_v<T, QString>) {
            text = serializeParam(QVariant(*raw), ParamType::String);
        } else if constexpr (std::is_same_v<T, bool>) {
            text = serializeParam(QVariant(*raw), ParamType::Bool);
        } else if constexpr (std::is_same_v<T, QList<qint64>>) {
            QVariantList l;
            for (qint64 x : *raw)
                l.append(QVariant::fromValue(x));
            text = serializeParam(l, ParamType::Int, true);
        } else if constexpr (std::is_same_v<T, QStringList>) {
            text = serializeParam(QVariant(*raw), ParamType::String, true);
        } else {
            // Inner records go as a JSON array of their own serialised texts.
            QStringList l;
            for (const auto &x : *raw)
                l.append(QString::fromUtf8(x.serialize()));
            text = serializeParam(QVariant(l), ParamType::String, true);
        }
        // Only a produced text is inserted, so a field can be present in toMap yet missing here.
        if (text)
            m.insert(QLatin1String(f.key), *text);
    }
};

template <typename R> JsonMap ApiRecord<R>::toSerializableMap() const
{
    JsonMap m;
    std::apply([&](auto... f) { (putText(m, f), ...); }, R::fields());
    return m;
}
