/*
 * Typed views over the result rows of the staff's session list, register, cross-training and
 * appointment reads. Each class takes SqliteRow's constructor and reads columns by name, required
 * ones through row_accessors.h, which throw a runtime_error on NULL or a missing column, and
 * nullable ones as std::optional. The register and cross-training rows derive from StudentListRow,
 * so code written against the tile's columns reads either.
 */
#pragma once

#include "core/sqlite_row.h"
#include "db/queries/row_accessors.h"

#include <QString>
#include <optional>

// Rows of the attendance-administration queries.

class QrySessionSelectRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 clientId() const { return requireInt(*this, QStringLiteral("ClientId")); }
    qint64 sessionId() const { return requireInt(*this, QStringLiteral("SessionId")); }
    QString sessionName() const { return requireText(*this, QStringLiteral("SessionName")); }
    // Time and location may be NULL in the result, so these give nullopt instead of throwing.
    std::optional<QString> sessionTime() const { return textValue(QStringLiteral("SessionTime")); }
    std::optional<QString> locationName() const { return textValue(QStringLiteral("LocationName")); }
    qint64 sessionType() const { return requireInt(*this, QStringLiteral("SessionType")); }
    // Attended, Booked and Registered are read as required integers; a NULL in any of them throws.
    qint64 attended() const { return requireInt(*this, QStringLiteral("Attended")); }
    qint64 booked() const { return requireInt(*this, QStringLiteral("Booked")); }
    qint64 registered() const { return requireInt(*this, QStringLiteral("Registered")); }
    // Flags come back as the integers the query gives; nothing here turns them into bool.
    qint64 isOpen() const { return requireInt(*this, QStringLiteral("IsOpen")); }
    qint64 bookingCondition() const { return requireInt(*this, QStringLiteral("BookingCondition")); }
};

// A student in a list of the staff's pages: who, the photo and the standing the tile shows.
class StudentListRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
    QString studentName() const { return requireText(*this, QStringLiteral("StudentName")); }
    std::optional<QString> imageUrl() const { return textValue(QStringLiteral("ImageUrl")); }
    qint64 isProspect() const { return requireInt(*this, QStringLiteral("IsProspect")); }
    qint64 isCancelled() const { return requireInt(*this, QStringLiteral("IsCancelled")); }
    qint64 isSuspended() const { return requireInt(*this, QStringLiteral("IsSuspended")); }
    qint64 isDD() const { return requireInt(*this, QStringLiteral("IsDD")); }
};

// A register query must also select every StudentListRow column, since the inherited accessors
// read them from the same row and throw if one is missing.
class QryAdminAttendanceRow : public StudentListRow
{
public:
    using StudentListRow::StudentListRow;
    qint64 hasMedical() const { return requireInt(*this, QStringLiteral("HasMedical")); }
    qint64 hasPhotoConsent() const { return requireInt(*this, QStringLiteral("HasPhotoConsent")); }
    qint64 isOvertraining() const { return requireInt(*this, QStringLiteral("IsOvertraining")); }
    qint64 failedPayment() const { return requireInt(*this, QStringLiteral("FailedPayment")); }
    qint64 isBirthday() const { return requireInt(*this, QStringLiteral("IsBirthday")); }
    qint64 isRegistered() const { return requireInt(*this, QStringLiteral("IsRegistered")); }
    qint64 isAttended() const { return requireInt(*this, QStringLiteral("IsAttended")); }
};

// Adds no column: the cross-training list uses the tile's columns alone, under its own type.
class QryCrossTrainingRow : public StudentListRow
{
public:
    using StudentListRow::StudentListRow;
};

class QryAppointmentListRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 personId() const { return requireInt(*this, QStringLiteral("PersonId")); }
    QString prospectName() const { return requireText(*this, QStringLiteral("ProspectName")); }
    QString sessionName() const { return requireText(*this, QStringLiteral("SessionName")); }
    // Required here, unlike QrySessionSelectRow's optional SessionTime: a NULL time throws.
    QString sessionTime() const { return requireText(*this, QStringLiteral("SessionTime")); }
};

class NextAppointmentIdRow : public SqliteRow
{
public:
    using SqliteRow::SqliteRow;
    qint64 nextAppointmentId() const { return requireInt(*this, QStringLiteral("NextAppointmentId")); }
};
