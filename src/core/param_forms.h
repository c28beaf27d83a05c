#pragma once

#include "core/base_struct.h"
#include "core/sqlite_row.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// The text forms in which values travel in routes and in record maps.
// Neither function fails to its caller: a value that cannot be written or
// read gives nullopt / a null QVariant and one console line.

enum class ParamType {
    Int,            // qint64
    Double,         // double
    String,         // QString
    Bool,           // bool
    DateTime,       // QDateTime (UTC or local)
    DateTimeRange,  // DateTimeRange
    LatLng,         // LatLng
    Color,          // QColor
    FFPlace,        // FFPlace
    FFUploadedFile, // FFUploadedFile
    JSON,           // QJsonValue
    DataStruct,     // BaseStructPtr
    Enum,           // EnumValue
    SqliteRow,      // ::SqliteRow; a derived row class is written when its
                    // QVariant converts to ::SqliteRow (a registered converter)
};

struct DateTimeRange
{
    QDateTime start;
    QDateTime end;
    bool operator==(const DateTimeRange &) const = default;
};

struct LatLng
{
    double latitude = 0.0;
    double longitude = 0.0;
    bool operator==(const LatLng &) const = default;
    QString serialize() const;
    QString toString() const; // "LatLng(lat: 1.0, lng: 2.0)"
};
size_t qHash(const LatLng &p, size_t seed = 0);

struct FFPlace
{
    LatLng latLng;
    QString name, address, city, state, country, zipCode;
    bool operator==(const FFPlace &) const = default;
    QString toString() const;
};
size_t qHash(const FFPlace &p, size_t seed = 0);

struct FFUploadedFile
{
    std::optional<QString> name;
    std::optional<QByteArray> bytes;
    std::optional<double> height;
    std::optional<double> width;
    std::optional<QString> blurHash;
    QString originalFilename;
    bool operator==(const FFUploadedFile &) const = default;
    QString serialize() const;
    static std::optional<FFUploadedFile> deserialize(const QString &text);
    QString toString() const;
};
size_t qHash(const FFUploadedFile &f, size_t seed = 0);

// A value of an enumeration that has a lookup by name (ApiPersonStatusEnum).
struct EnumValue
{
    QString type; // the enum type's name
    QString name; // the value's name
    bool operator==(const EnumValue &) const = default;
};

Q_DECLARE_METATYPE(DateTimeRange)
Q_DECLARE_METATYPE(LatLng)
Q_DECLARE_METATYPE(FFPlace)
Q_DECLARE_METATYPE(FFUploadedFile)
Q_DECLARE_METATYPE(EnumValue)

using StructBuilder = std::function<BaseStructPtr(const QJsonObject &)>;
// Checks that a name is a value of an enum type; registered by the type's owner.
using EnumLookup = std::function<bool(const QString &name)>;
void registerEnumType(const QString &type, EnumLookup lookup);

// `isList`: the value is a QVariantList, written as a JSON array of texts.
std::optional<QString> serializeParam(const QVariant &value, ParamType type, bool isList = false);

// `typeName`: for Enum the enum type, for SqliteRow the expected row class
// (one of sqliteRowClassNames()). A list reads as a QVariantList.
QVariant deserializeParam(const std::optional<QString> &text, ParamType type, bool isList = false,
                          const StructBuilder &structBuilder = {}, const QString &typeName = {});

// The 46 row classes a SqliteRow text can be read as. Reading gives the core
// ::SqliteRow (columns in text order); the database layer wraps it in its class.
const QStringList &sqliteRowClassNames();

// The shortest text that reads back to the same number; whole numbers keep
// one decimal place ("2.0"), very large or small ones use an exponent ("1e+21").
QString shortestDoubleText(double value);
// A CSS colour: "#" with 3, 4, 6 or 8 hex digits, rgb()/rgba(), hsl()/hsla()
// or a colour keyword. nullopt when unreadable.
std::optional<QColor> parseCssColor(const QString &text);
