/*
 * Gives the record-shaped types their text and hash forms, and holds the enum registry and the row
 * texts used by param_forms.cpp. Uploaded files and rows are written by hand in a fixed key or
 * column order. They are read back through readOrdered because both depend on member order and on
 * whether a number had a decimal point. The param_detail functions report bad input through fail,
 * which the param_forms entry points catch, while FFUploadedFile's own serialize and deserialize
 * catch ParamError themselves. Enum lookups sit in one mutex-guarded map that registerEnumType
 * fills and isEnumValue queries.
 */
#include "core/param_forms.h"
#include "core/param_forms_detail.h"

#include "core/json_map.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <cmath>

using namespace param_detail;

// ---- LatLng, FFPlace, FFUploadedFile

QString LatLng::serialize() const
{
    // e.g. latitude 1 and longitude 2.5 give "1.0,2.5", which readLatLng reads back.
    return shortestDoubleText(latitude) + u',' + shortestDoubleText(longitude);
}

QString LatLng::toString() const
{
    return QStringLiteral("LatLng(lat: ") + shortestDoubleText(latitude) + QStringLiteral(", lng: ")
        + shortestDoubleText(longitude) + u')';
}

size_t qHash(const LatLng &p, size_t seed)
{
    // The sum of the two coordinate hashes, so equal points hash alike.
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
    // Only the position is hashed; since equality compares every field, equal places still get
    // equal hashes.
    return qHash(p.latLng, seed);
}

namespace param_detail {
QString optionalText(const std::optional<QString> &v)
{
    // Used by toString only; "null" marks a field without a value.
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
    // JSON has no number text for NaN or the infinities, so writing a file with such a size fails.
    if (v && !std::isfinite(*v))
        fail(QStringLiteral("a picture size that is not finite"));
    return v ? shortestDoubleText(*v) : QStringLiteral("null");
}

// A size must have been written with a decimal point or an exponent: "height":3.0 reads as 3, but
// "height":3 fails because the Int kind is refused. writeUploadedFile keeps the ".0" through
// shortestDoubleText.
std::optional<double> readSize(const JNode &o, const char *key)
{
    const JNode *n = o.member(QLatin1String(key));
    if (!n || n->kind == JNode::Null)
        return std::nullopt;
    if (n->kind != JNode::Double)
        fail(QStringLiteral("\"%1\" is not a real number").arg(QLatin1String(key)));
    return n->d;
}

// present, when given, tells an absent or null member apart from an empty text.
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
    // An absent or null name still gives name a value: an empty text.
    f.name = readOptionalText(o, "name");
    QByteArray bytes;
    if (const JNode *b = o.member(QStringLiteral("bytes")); b && b->kind != JNode::Null) {
        if (b->kind != JNode::Array)
            fail(QStringLiteral("\"bytes\" is not a list"));
        // Each element must be an integer from 0 to 255, e.g. [65,66] gives the bytes "AB".
        bytes.reserve(qsizetype(b->items.size()));
        for (const JNode &e : b->items) {
            if (e.kind != JNode::Int || e.i < 0 || e.i > 255)
                fail(QStringLiteral("\"bytes\" holds a value that is not a byte"));
            bytes.append(char(e.i));
        }
    }
    // bytes gets a value even when the member is absent or null; that value is an empty array.
    f.bytes = bytes;
    f.height = readSize(o, "height");
    f.width = readSize(o, "width");
    bool hasBlur = false;
    const QString blur = readOptionalText(o, "blurHash", &hasBlur);
    // Of the optional texts, only blurHash is left without a value when its member is absent or
    // null.
    if (hasBlur)
        f.blurHash = blur;
    f.originalFilename = readOptionalText(o, "originalFilename");
    return f;
}

QString writeUploadedFile(const FFUploadedFile &f)
{
    // Keys are written in one fixed order (name, bytes, height, width, blurHash,
    // originalFilename), and an optional without a value is written as null.
    QString bytes = QStringLiteral("null");
    if (f.bytes) {
        QStringList values;
        values.reserve(f.bytes->size());
        for (char c : *f.bytes)
            values << QString::number(uchar(c));
        // Each byte is written as its unsigned value, e.g. bytes 0x00 and 0xFF give [0,255].
        bytes = u'[' + values.join(u',') + u']';
    }
    return QStringLiteral("{\"name\":") + jsonOptionalText(f.name) + QStringLiteral(",\"bytes\":") + bytes
        + QStringLiteral(",\"height\":") + jsonOptionalNumber(f.height) + QStringLiteral(",\"width\":")
        + jsonOptionalNumber(f.width) + QStringLiteral(",\"blurHash\":") + jsonOptionalText(f.blurHash)
        + QStringLiteral(",\"originalFilename\":") + jsonString(f.originalFilename) + u'}';
}
} // namespace param_detail

QString FFUploadedFile::serialize() const
{
    try {
        // Catches only ParamError, which here means a size that is not finite; the result is then
        // an empty text.
        return writeUploadedFile(*this);
    } catch (const ParamError &) {
        return QString();
    }
}

std::optional<FFUploadedFile> FFUploadedFile::deserialize(const QString &text)
{
    try {
        // Malformed JSON, or a member of the wrong kind, gives nullopt.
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
    // originalFilename always has a value, so it is hashed directly.
    return qHashMulti(
        seed, part(f.name), part(f.bytes), part(f.height), part(f.width), part(f.blurHash), f.originalFilename);
}

// ---- enums

namespace param_detail {
struct EnumRegistry
{
    // Every read and every write of lookups takes this mutex.
    QMutex mutex;
    QHash<QString, EnumLookup> lookups;
};
EnumRegistry &enumRegistry()
{
    // A function-local static is created on first use, so registration works regardless of the
    // order in which static objects are set up.
    static EnumRegistry r;
    return r;
}

bool isEnumValue(const QString &type, const QString &name)
{
    EnumLookup lookup;
    {
        QMutexLocker lock(&enumRegistry().mutex);
        // The lookup is copied out and called after the lock is released, so a lookup that itself
        // calls registerEnumType cannot deadlock on the mutex.
        lookup = enumRegistry().lookups.value(type);
    }
    // An unregistered type is an error, not a false answer.
    if (!lookup)
        fail(QStringLiteral("no enum type %1 is registered").arg(type));
    return lookup(name);
}
} // namespace param_detail

void registerEnumType(const QString &type, EnumLookup lookup)
{
    QMutexLocker lock(&enumRegistry().mutex);
    // insert replaces any earlier lookup registered under the same type name.
    enumRegistry().lookups.insert(type, std::move(lookup));
}

// ---- rows

const QStringList &sqliteRowClassNames()
{
    // Checked only by readRowForm; a class name outside this list reads as null.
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

// ---- row texts

namespace param_detail {
QString writeRowValue(const QString &column, const QVariant &v)
{
    // A null value of any type writes as JSON null and reads back as an invalid QVariant.
    if (v.isNull())
        return QStringLiteral("null");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // e.g. 2.0 writes "2.0" and reads back as a real, while an integer 2 writes "2" and reads back
    // as an Int.
    case QMetaType::Double:
    case QMetaType::Float:
        if (!std::isfinite(v.toDouble()))
            fail(QStringLiteral("column %1 holds a number that is not finite").arg(column));
        // With its decimal point, so that it reads back as a real.
        return shortestDoubleText(v.toDouble());
    case QMetaType::QString:
        return jsonString(v.toString());
    // A BLOB becomes a list of unsigned byte values, the only array form readRow accepts.
    case QMetaType::QByteArray: {
        QStringList values;
        for (char c : v.toByteArray())
            values << QString::number(uchar(c));
        return u'[' + values.join(u',') + u']';
    }
    default:
        // Every other type is written as an integer through toInt64.
        return QString::number(toInt64(v));
    }
}

QString writeRow(const QVariant &value)
{
    // A derived row class passes this check through its registered converter to ::SqliteRow.
    if (!value.canConvert<::SqliteRow>())
        fail(QStringLiteral("a value of type %1 is not a row").arg(QLatin1String(value.typeName())));
    const ::SqliteRow row = value.value<::SqliteRow>();
    QString out(QStringLiteral("{"));
    bool first = true;
    // Columns are written in row.data() order, which readRow restores.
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
    // Columns are rebuilt in the text's member order; a repeated column name keeps its first place
    // and its last value, as readOrdered gives it.
    QList<::SqliteRow::Column> data;
    data.reserve(qsizetype(o.members.size()));
    for (const auto &[column, n] : o.members) {
        QVariant v;
        switch (n.kind) {
        // JSON null leaves v invalid, which stands for a null column.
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
            // An object has no column form; fail does not return, so no break is needed.
            fail(QStringLiteral("column %1 holds an object").arg(column));
        }
        data.append({ column, v });
    }
    return ::SqliteRow(std::move(data));
}
} // namespace param_detail
