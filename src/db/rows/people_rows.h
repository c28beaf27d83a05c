/*
 * Typed rows of the reads behind a person's record, a prospect's record and the new-person form.
 * Each class takes SqliteRow's constructor and reads its columns by name: required ones through
 * row_accessors.h, which throw a runtime_error on NULL or a missing column, nullable ones as
 * std::optional. Only GetStudentRow has logic beyond a column read: agreementNo, defined after the
 * classes, gives an integer-typed AgreementNo back as its digits and any other value as text.
 */
#pragma once

#include "core/sqlite_row.h"
#include "db/queries/row_accessors.h"

#include <QString>
#include <optional>

// Rows of the person, prospect and new-person queries.

class GetStudentRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // Name, birth date and photo link may be NULL, but PhotoConsent and StatusText must be present
    // and non-NULL or the accessor throws.
    std::optional<QString> name() const { return textValue(QStringLiteral("Name")); }
    std::optional<QString> dateOfBirth() const { return textValue(QStringLiteral("DateOfBirth")); }
    std::optional<QString> imageUrl() const { return textValue(QStringLiteral("ImageUrl")); }
    // The column keeps an all-digit reference as an integer: its digits are the reference.
    std::optional<QString> agreementNo() const;
    qint64 photoConsent() const { return requireInt(*this, QStringLiteral("PhotoConsent")); }
    QString statusText() const { return requireText(*this, QStringLiteral("StatusText")); }
};

class GetStudentPackagesRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    QString packageName() const { return requireText(*this, QStringLiteral("PackageName")); }
};

class GetStudentLessonsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    std::optional<QString> sessionName() const { return textValue(QStringLiteral("SessionName")); }
    std::optional<QString> time() const { return textValue(QStringLiteral("Time")); }
    // The day name is required while the session name and time may be NULL.
    QString dayName() const { return requireText(*this, QStringLiteral("DayName")); }
};

class GetStudentGradesRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    QString description() const { return requireText(*this, QStringLiteral("Description")); }
    // Grades, tags, medical notes and interests all read a required Description; the grade's style
    // and the tag's colour are required too.
    QString style() const { return requireText(*this, QStringLiteral("Style")); }
};

class GetStudentTagsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    QString description() const { return requireText(*this, QStringLiteral("Description")); }
    QString colour() const { return requireText(*this, QStringLiteral("Colour")); }
};

class GetMedicalRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    QString description() const { return requireText(*this, QStringLiteral("Description")); }
};

class GetMedicalConditionsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 medicalConditionId() const { return requireInt(*this, QStringLiteral("MedicalConditionId")); }
    QString description() const { return requireText(*this, QStringLiteral("Description")); }
};

class GetLicencesRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    QString description() const { return requireText(*this, QStringLiteral("Description")); }
    // A licence may have no expiry date; nullopt then.
    std::optional<QString> expiryDate() const { return textValue(QStringLiteral("ExpiryDate")); }
};

class GetEmergencyContactRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // Every field of this row is nullable, so none of these accessors throws on a NULL.
    std::optional<QString> name() const { return textValue(QStringLiteral("Name")); }
    std::optional<QString> phone() const { return textValue(QStringLiteral("Phone")); }
    std::optional<QString> relation() const { return textValue(QStringLiteral("Relation")); }
};

class QryProspectRecordRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    std::optional<QString> name() const { return textValue(QStringLiteral("Name")); }
    std::optional<QString> dateOfBirth() const { return textValue(QStringLiteral("DateOfBirth")); }
    std::optional<QString> email() const { return textValue(QStringLiteral("Email")); }
    std::optional<QString> phone() const { return textValue(QStringLiteral("Phone")); }
    std::optional<QString> source() const { return textValue(QStringLiteral("Source")); }
    std::optional<QString> dateAdded() const { return textValue(QStringLiteral("DateAdded")); }
    std::optional<QString> imageUrl() const { return textValue(QStringLiteral("ImageUrl")); }
    // Only PhotoConsent is required in a prospect's record; a NULL there throws.
    qint64 photoConsent() const { return requireInt(*this, QStringLiteral("PhotoConsent")); }
};

class GetProspectPastAppointmentsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    QString sessionDate() const { return requireText(*this, QStringLiteral("SessionDate")); }
    QString appointmentName() const { return requireText(*this, QStringLiteral("AppointmentName")); }
};

// Same columns as the past appointments row, kept as a separate type for the upcoming read.
class GetProspectUpcomingAppointmentsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    QString sessionDate() const { return requireText(*this, QStringLiteral("SessionDate")); }
    QString appointmentName() const { return requireText(*this, QStringLiteral("AppointmentName")); }
};

class GetInterestsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    QString description() const { return requireText(*this, QStringLiteral("Description")); }
};

class GetGendersRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // The id and the shown name of each lookup entry; the gender, stage and source lists share
    // this shape.
    qint64 genderId() const { return requireInt(*this, QStringLiteral("GenderId")); }
    QString genderName() const { return requireText(*this, QStringLiteral("GenderName")); }
};

class GetProspectStageRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 stageId() const { return requireInt(*this, QStringLiteral("StageId")); }
    QString stageName() const { return requireText(*this, QStringLiteral("StageName")); }
};

class GetProspectSourceRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 sourceId() const { return requireInt(*this, QStringLiteral("SourceId")); }
    QString sourceName() const { return requireText(*this, QStringLiteral("SourceName")); }
};

class NextPersonIdRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 nextPersonId() const { return requireInt(*this, QStringLiteral("NextPersonId")); }
};

class NextContactIdRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // Read from the column NextId, not NextContactId, unlike NextPersonIdRow's NextPersonId.
    qint64 nextId() const { return requireInt(*this, QStringLiteral("NextId")); }
};

inline std::optional<QString> GetStudentRow::agreementNo() const
{
    // Reads the raw QVariant so its stored type can be checked before any conversion.
    const QVariant v = value(QStringLiteral("AgreementNo"));
    if (v.isNull())
        return std::nullopt;
    // An all-digit reference stored as an integer comes back as LongLong; QString::number restores
    // its digits, e.g. 20417 gives "20417".
    if (v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    // Any other stored type is read through textValue.
    return textValue(QStringLiteral("AgreementNo"));
}
