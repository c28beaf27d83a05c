#pragma once

// What the text forms of param_forms share across their files: the error that
// ends a form, an ordered JSON reader, and the scalar and record forms the
// per-type table is made of. Not for use outside core/param_*.cpp.

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

struct FFUploadedFile;
struct LatLng;
class SqliteRow;

namespace param_detail {

// A value that cannot be written or read; ends as one console line and null.
struct ParamError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString &why);

// A JSON value with its members in text order and its integers apart from
// its reals (QJsonDocument keeps neither).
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

JNode readOrdered(const QString &text);
// Any JSON value (scalars included), as QJsonDocument only reads objects and arrays.
QJsonValue decodeJson(const QString &text);
QString jsonString(const QString &s);

// ---- scalars (param_values.cpp)
std::optional<qint64> readInt(const QString &text);
std::optional<double> readDouble(const QString &text);
qint64 toInt64(const QVariant &value);
double toDoubleValue(const QVariant &value);
QString writeDateTime(const QVariant &value);
QDateTime readDateTime(const QString &text);
std::optional<LatLng> readLatLng(const QString &text);
QString writeColor(const QVariant &value);

// ---- records (param_records.cpp)
FFUploadedFile readUploadedFile(const QString &text);
QString writeUploadedFile(const FFUploadedFile &f);
bool isEnumValue(const QString &type, const QString &name);
QString writeRow(const QVariant &value);
::SqliteRow readRow(const QString &text);

} // namespace param_detail
