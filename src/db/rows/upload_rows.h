/*
 * Row classes for the upload reads in upload_source_queries.cpp, one per upload table. Each reads
 * by name exactly the columns its query selects; required columns go through row_accessors.h and
 * throw a runtime_error on NULL or a missing column, so a column dropped from a query makes its
 * accessor throw instead of yielding an empty value. Nullable columns come back as std::optional.
 */
#pragma once

#include "core/sqlite_row.h"
#include "db/queries/row_accessors.h"

#include <QString>
#include <optional>

// Rows the upload steps read back after moving them to state 2.

class LocalStudentsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // May be zero or below: the students read keeps people without a server id, unlike the other
    // reads.
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
    qint64 genderId() const { return requireInt(*this, QStringLiteral("GenderId")); }
    // First name is required while surname and contact details may be NULL.
    QString firstName() const { return requireText(*this, QStringLiteral("FirstName")); }
    std::optional<QString> surname() const { return textValue(QStringLiteral("Surname")); }
    std::optional<QString> dateOfBirth() const { return textValue(QStringLiteral("DateOfBirth")); }
    std::optional<QString> email() const { return textValue(QStringLiteral("Email")); }
    std::optional<QString> phone() const { return textValue(QStringLiteral("Phone")); }
    qint64 emailOptIn() const { return requireInt(*this, QStringLiteral("EmailOptIn")); }
    qint64 phoneOptIn() const { return requireInt(*this, QStringLiteral("PhoneOptIn")); }
    qint64 roleId() const { return requireInt(*this, QStringLiteral("RoleId")); }
    // ClientId, StageId and SourceId come from PersonNew; ClientId must be set, the stage and
    // source may be NULL.
    qint64 clientId() const { return requireInt(*this, QStringLiteral("ClientId")); }
    qint64 photoConsent() const { return requireInt(*this, QStringLiteral("PhotoConsent")); }
    std::optional<qint64> stageId() const { return intValue(QStringLiteral("StageId")); }
    std::optional<qint64> sourceId() const { return intValue(QStringLiteral("SourceId")); }
};

class LocalAttendancesRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // Above zero in rows from performLocalAttendances, whose query keeps only PersonId > 0.
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
    qint64 sessionId() const { return requireInt(*this, QStringLiteral("SessionId")); }
    // The occurrence's date is kept as the stored text, not parsed.
    QString sessionDate() const { return requireText(*this, QStringLiteral("SessionDate")); }
    qint64 attended() const { return requireInt(*this, QStringLiteral("Attended")); }
    // Attended and Booked are required integers; a NULL in either throws.
    qint64 booked() const { return requireInt(*this, QStringLiteral("Booked")); }
};

class LocalAppointmentsRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 appointmentId() const { return requireInt(*this, QStringLiteral("AppointmentId")); }
    qint64 sessionId() const { return requireInt(*this, QStringLiteral("SessionId")); }
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
    QString sessionDate() const { return requireText(*this, QStringLiteral("SessionDate")); }
    qint64 attended() const { return requireInt(*this, QStringLiteral("Attended")); }
    // Taken from the joined SessionInstance row, not from the appointment.
    qint64 clientId() const { return requireInt(*this, QStringLiteral("ClientId")); }
};

class LocalSessionPersonRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 sessionId() const { return requireInt(*this, QStringLiteral("SessionId")); }
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
};

class LocalEmergencyContactRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // The contact's own id is read with the person's; name is required, relation and phone may be
    // NULL.
    qint64 emergencyContactId() const { return requireInt(*this, QStringLiteral("EmergencyContactId")); }
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
    QString contactName() const { return requireText(*this, QStringLiteral("ContactName")); }
    std::optional<QString> relation() const { return textValue(QStringLiteral("Relation")); }
    std::optional<QString> phone() const { return textValue(QStringLiteral("Phone")); }
};

class LocalMedicalConditionRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
    // Read from the MedicalId column of MedicalCondition.
    qint64 medicalId() const { return requireInt(*this, QStringLiteral("MedicalId")); }
};

class LocalStudentNotesRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // The note's client, person, text and creation date are all required.
    qint64 clientId() const { return requireInt(*this, QStringLiteral("ClientId")); }
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
    QString note() const { return requireText(*this, QStringLiteral("Note")); }
    QString createdDate() const { return requireText(*this, QStringLiteral("CreatedDate")); }
};

class LocalSessionNotesRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    // No person column: a session note belongs to a session only.
    qint64 sessionId() const { return requireInt(*this, QStringLiteral("SessionId")); }
    QString note() const { return requireText(*this, QStringLiteral("Note")); }
    QString createdDate() const { return requireText(*this, QStringLiteral("CreatedDate")); }
};
