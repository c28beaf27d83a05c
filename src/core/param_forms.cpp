/*
 * Turns parameter values into text forms and back, with one writer and one reader per ParamType
 * gathered in the constant table kForms. serializeParam and deserializeParam are the only entry
 * points. They find the type's form through formOf and handle a list as a JSON array of
 * per-element texts. They catch every exception, so a failure ends as one console warning and a
 * null result. Writers and readers report a bad value by calling fail, which throws, while several
 * readers return a null QVariant silently for text they cannot read; readers get the record
 * builder and type name through a ReadContext built for a single call.
 */
#include "core/param_forms.h"

#include "core/core_logging.h"
#include "core/json_map.h"
#include "core/param_forms_detail.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSequentialIterable>
#include <cmath>

using namespace param_detail;

namespace {

// ---- one value of each type: its writer and its reader

// The value when it is of exactly type T; else "a value of type X is not <what>".
template<typename T>
T exactly(const QVariant &value, const char *what)
{
    // Compares exact metatype ids and tries no conversion, so an int QVariant given as Bool, or a
    // QByteArray given as String, fails here with the value's type name.
    if (value.typeId() != qMetaTypeId<T>())
        fail(QStringLiteral("a value of type %1 is not %2").arg(QLatin1String(value.typeName()), QLatin1String(what)));
    return value.value<T>();
}

std::optional<QString> writeIntForm(const QVariant &value)
{
    // The text is plain decimal, e.g. 42 gives "42"; toInt64 is the same conversion the row texts
    // use for their integer columns.
    return QString::number(toInt64(value));
}

QVariant readIntForm(const QString &text)
{
    // Unreadable text gives a null QVariant with no console line; a readable one is always held as
    // qint64, whatever integer type was written.
    if (const auto v = readInt(text))
        return QVariant::fromValue<qint64>(*v);
    return {};
}

std::optional<QString> writeDoubleForm(const QVariant &value)
{
    // shortestDoubleText keeps a decimal point on whole numbers, so 2 is written "2.0" and 1e21 as
    // "1e+21".
    return shortestDoubleText(toDoubleValue(value));
}

QVariant readDoubleForm(const QString &text)
{
    if (const auto v = readDouble(text))
        return *v;
    return {};
}

std::optional<QString> writeStringForm(const QVariant &value)
{
    return exactly<QString>(value, "a String");
}

QVariant readStringForm(const QString &text)
{
    return text;
}

std::optional<QString> writeBoolForm(const QVariant &value)
{
    // Written as exactly "true" or "false"; only the first reads back as true.
    return exactly<bool>(value, "a bool") ? QStringLiteral("true") : QStringLiteral("false");
}

QVariant readBoolForm(const QString &text)
{
    // Any other text, including "True", "1" or an empty one, reads as false, and nothing fails.
    return text == QLatin1String("true");
}

std::optional<QString> writeDateTimeForm(const QVariant &value)
{
    return writeDateTime(value);
}

QVariant readDateTimeForm(const QString &text)
{
    return readDateTime(text);
}

std::optional<QString> writeRangeForm(const QVariant &value)
{
    const auto r = exactly<DateTimeRange>(value, "a DateTimeRange");
    // The two date-time texts joined by one bar; readRangeForm splits on it and needs exactly two
    // parts.
    return writeDateTime(r.start) + u'|' + writeDateTime(r.end);
}

QVariant readRangeForm(const QString &text)
{
    const QStringList parts = text.split(u'|');
    // A text with no bar, or with two or more, fails with a message rather than giving a silent
    // null.
    if (parts.size() != 2)
        fail(QStringLiteral("\"%1\" is not a DateTimeRange").arg(text));
    return QVariant::fromValue(DateTimeRange { readDateTime(parts.at(0)), readDateTime(parts.at(1)) });
}

std::optional<QString> writeLatLngForm(const QVariant &value)
{
    // serialize gives "latitude,longitude" through shortestDoubleText, e.g. "1.0,2.5".
    return exactly<LatLng>(value, "a LatLng").serialize();
}

QVariant readLatLngForm(const QString &text)
{
    if (const auto p = readLatLng(text))
        return QVariant::fromValue(*p);
    return {};
}

std::optional<QString> writeColorForm(const QVariant &value)
{
    return writeColor(value);
}

QVariant readColorForm(const QString &text)
{
    // Unlike the Int, Double and LatLng readers, an unreadable colour fails with a message instead
    // of giving a silent null.
    if (const auto c = parseCssColor(text))
        return QVariant::fromValue(*c);
    fail(QStringLiteral("\"%1\" is not a colour").arg(text));
}

std::optional<QString> writePlaceForm(const QVariant &value)
{
    const auto p = exactly<FFPlace>(value, "an FFPlace");
    // Every field is written, empty ones included, and latLng goes in as its "lat,lng" text rather
    // than as a nested object.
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

QVariant readPlaceForm(const QString &text)
{
    const QJsonValue j = decodeJson(text);
    if (!j.isObject())
        fail(QStringLiteral("a place is not a JSON object"));
    const QJsonObject o = j.toObject();
    FFPlace p;
    const QJsonValue pos = o.value(QLatin1String("latLng"));
    // An absent or null position leaves latLng at 0,0; a number, an object or an unreadable text
    // fails.
    if (!pos.isUndefined() && !pos.isNull()) {
        const auto position = pos.isString() ? readLatLng(pos.toString()) : std::nullopt;
        if (!position)
            fail(QStringLiteral("a place's position is not readable"));
        p.latLng = *position;
    }
    // An absent or null field reads as an empty text; a number or any other non-text fails with
    // the field's name.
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

std::optional<QString> writeFileForm(const QVariant &value)
{
    // Uses the uploaded file's hand-written form from param_records.cpp, with its keys in a fixed
    // order.
    return writeUploadedFile(exactly<FFUploadedFile>(value, "an FFUploadedFile"));
}

QVariant readFileForm(const QString &text)
{
    return QVariant::fromValue(readUploadedFile(text));
}

std::optional<QString> writeJsonForm(const QVariant &value)
{
    QJsonValue j;
    // Qt's own JSON types are taken as they are; a QJsonDocument becomes its array when it holds
    // one, otherwise its object.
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
        // Any other variant goes through Qt's conversion; when that gives JSON null, the type is
        // treated as having no JSON form.
        j = QJsonValue::fromVariant(value);
        if (j.isNull())
            fail(QStringLiteral("a value of type %1 has no JSON form").arg(QLatin1String(value.typeName())));
    }
    // JSON has no text for NaN or the infinities.
    if (j.isDouble() && !std::isfinite(j.toDouble()))
        fail(QStringLiteral("a number that is not finite has no JSON form"));
    return QString::fromUtf8(jsonText(j));
}

QVariant readJsonForm(const QString &text)
{
    const QJsonValue j = decodeJson(text);
    // JSON null reads as a null QVariant, which a list then drops; any other value is kept as a
    // QJsonValue.
    if (j.isNull())
        return {};
    return QVariant::fromValue(j);
}

std::optional<QString> writeRecordForm(const QVariant &value)
{
    const auto record = exactly<BaseStructPtr>(value, "a record");
    // A null record pointer writes as nullopt with no console line, the same as a null QVariant.
    if (!record)
        return std::nullopt;
    return QString::fromUtf8(record->serialize());
}

QVariant readRecordForm(const QString &text, const StructBuilder &builder)
{
    const QJsonValue j = decodeJson(text);
    // JSON null passes this check and reaches the builder as an empty object.
    if (!j.isNull() && !j.isObject())
        fail(QStringLiteral("a record is not a JSON object"));
    // Without a builder the text is still checked, but nothing is built.
    if (!builder)
        return {};
    BaseStructPtr record = builder(j.toObject());
    // A builder that gives no record yields null; a builder that throws is caught by
    // deserializeParam.
    if (!record)
        return {};
    return QVariant::fromValue(record);
}

std::optional<QString> writeEnumForm(const QVariant &value)
{
    const auto e = exactly<EnumValue>(value, "an enum value");
    // isEnumValue throws when the type has no registered lookup, so an unregistered type fails
    // here and in readEnumForm.
    if (!isEnumValue(e.type, e.name))
        fail(QStringLiteral("%1 is not a value of %2").arg(e.name, e.type));
    return e.name;
}

QVariant readEnumForm(const QString &text, const QString &typeName)
{
    // A name the lookup refuses reads as null without a message.
    if (!isEnumValue(typeName, text))
        return {};
    return QVariant::fromValue(EnumValue { typeName, text });
}

std::optional<QString> writeRowForm(const QVariant &value)
{
    return writeRow(value);
}

QVariant readRowForm(const QString &text, const QString &typeName)
{
    // The class name is only checked against the list; the value read is always the core
    // ::SqliteRow.
    if (!sqliteRowClassNames().contains(typeName))
        return {};
    return QVariant::fromValue(readRow(text));
}

// What a reader may need besides the text.
struct ReadContext
{
    // Both members are references, so a ReadContext is made for one readOne call and must not
    // outlive the builder and name passed to it.
    const StructBuilder &builder;
    const QString &typeName;
};

// One entry of kForms; plain function pointers keep the table constexpr.
struct ParamForm
{
    ParamType type;
    std::optional<QString> (*write)(const QVariant &value);
    QVariant (*read)(const QString &text, const ReadContext &context);
};

// Adapts a reader that needs only the text to the common reader signature by ignoring the context.
template<QVariant (*R)(const QString &)>
QVariant textOnly(const QString &text, const ReadContext &)
{
    return R(text);
}

QVariant readRecordWith(const QString &text, const ReadContext &c)
{
    return readRecordForm(text, c.builder);
}

// Adapts a reader that also needs the type name (Enum, SqliteRow).
template<QVariant (*R)(const QString &, const QString &)>
QVariant withTypeName(const QString &text, const ReadContext &c)
{
    return R(text, c.typeName);
}

// One entry per ParamType, searched in order by formOf; a type left out fails at run time with
// "unknown parameter type", not at compile time.
constexpr ParamForm kForms[] = {
    { ParamType::Int, writeIntForm, textOnly<readIntForm> },
    { ParamType::Double, writeDoubleForm, textOnly<readDoubleForm> },
    { ParamType::String, writeStringForm, textOnly<readStringForm> },
    { ParamType::Bool, writeBoolForm, textOnly<readBoolForm> },
    { ParamType::DateTime, writeDateTimeForm, textOnly<readDateTimeForm> },
    { ParamType::DateTimeRange, writeRangeForm, textOnly<readRangeForm> },
    { ParamType::LatLng, writeLatLngForm, textOnly<readLatLngForm> },
    { ParamType::Color, writeColorForm, textOnly<readColorForm> },
    { ParamType::FFPlace, writePlaceForm, textOnly<readPlaceForm> },
    { ParamType::FFUploadedFile, writeFileForm, textOnly<readFileForm> },
    { ParamType::JSON, writeJsonForm, textOnly<readJsonForm> },
    { ParamType::DataStruct, writeRecordForm, readRecordWith },
    { ParamType::Enum, writeEnumForm, withTypeName<readEnumForm> },
    { ParamType::SqliteRow, writeRowForm, withTypeName<readRowForm> },
};

const ParamForm &formOf(ParamType type)
{
    for (const ParamForm &f : kForms)
        if (f.type == type)
            return f;
    fail(QStringLiteral("unknown parameter type"));
}

std::optional<QString> writeOne(const QVariant &value, ParamType type)
{
    if (value.isNull())
        return std::nullopt;
    return formOf(type).write(value);
}

QVariant readOne(const QString &text, ParamType type, const StructBuilder &builder, const QString &typeName)
{
    return formOf(type).read(text, ReadContext { builder, typeName });
}

void printError(const char *prefix, const QString &what)
{
    // noquote keeps Qt from wrapping the message in quotes.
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
        // A text or a byte array is refused even where it might convert to an iterable, so a
        // single String passed as a list fails instead of being split.
        if (!value.canConvert<QSequentialIterable>() || value.typeId() == QMetaType::QString
            || value.typeId() == QMetaType::QByteArray)
            fail(QStringLiteral("a value of type %1 is not a list").arg(QLatin1String(value.typeName())));
        QJsonArray texts;
        const QSequentialIterable items = value.value<QSequentialIterable>();
        // Each item goes back through serializeParam, which catches, prints and drops it on its
        // own; e.g. items 1, null and 3 as Int give ["1","3"].
        for (const QVariant &item : items) {
            // Each element fails on its own and is left out.
            if (const auto text = serializeParam(item, type, false))
                texts.append(*text);
        }
        // A compact JSON array in which every element is a JSON string, numbers included.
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
        // An empty array and a text that is not an array both read as null, not as an empty
        // QVariantList.
        if (!j.isArray() || j.toArray().isEmpty())
            return {};
        QVariantList out;
        for (const QJsonValue &e : j.toArray()) {
            // Elements that are not JSON strings are skipped silently.
            if (!e.isString())
                continue;
            // Recursing through deserializeParam rather than readOne catches each element's
            // failure separately, so one bad element does not lose the rest.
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
