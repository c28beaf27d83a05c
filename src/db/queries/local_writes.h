#pragma once

#include <QList>
#include <QString>
#include <optional>

class SqliteDatabase;

// The device's own writes. Every row written to a table with SyncComplete
// carries 0, so the next sync uploads it. Values are stored exactly as
// passed; nullopt is stored as NULL.

void performMarkAttendance(SqliteDatabase &db, qint64 attended, qint64 personId, QString sessionDate, qint64 sessionId);
// An appointment made from an occurrence without a name or a time takes
// empty text for them (the columns take no NULL).
void performMarkAppointment(
    SqliteDatabase &db, qint64 attended, qint64 personId, QString sessionDate, qint64 sessionId);
void performMarkBookingStatus(
    SqliteDatabase &db, qint64 booked, qint64 personId, QString sessionDate, qint64 sessionId);
void performBookAttendance(SqliteDatabase &db, qint64 personId, QString sessionDate, qint64 sessionId);
void performAddSessionPerson(SqliteDatabase &db, qint64 personId, qint64 sessionId);
void performAddAppointment(SqliteDatabase &db, qint64 appointmentId, QString appointmentName, qint64 attended,
    qint64 clientId, qint64 personId, QString sessionDate, std::optional<qint64> sessionId, QString sessionTime);
void performAddPerson(SqliteDatabase &db, QString dateAdded, std::optional<QString> dateOfBirth,
    std::optional<QString> email, qint64 emailOptIn, QString firstName, qint64 genderId, qint64 personId,
    std::optional<QString> phone, qint64 phoneOptIn, qint64 photoConsent, qint64 roleId, std::optional<qint64> sourceId,
    QString surname);
void performAddPersonNew(SqliteDatabase &db, qint64 clientId, qint64 personId, std::optional<qint64> sourceId,
    std::optional<qint64> stageId);
void performAddEmergencyContact(SqliteDatabase &db, QString contactName, qint64 emergencyContactId, qint64 personId,
    QString phone, std::optional<QString> relation);
void performAddMedical(SqliteDatabase &db, qint64 medicalConditionId, qint64 personId);
void performAddSessionNote(SqliteDatabase &db, QString note, qint64 sessionId, QString userName);
void performAddStudentNote(SqliteDatabase &db, qint64 clientId, QString note, qint64 personId, QString userName);

// The new-person form's save: the person, its school/source/stage, the
// emergency contact (when named) and each chosen medical condition, all or
// nothing, in one transaction.
struct NewPersonSave
{
    QString dateAdded;
    std::optional<QString> dateOfBirth;
    std::optional<QString> email;
    qint64 emailOptIn = 0;
    QString firstName;
    qint64 genderId = 0;
    qint64 personId = 0;
    std::optional<QString> phone;
    qint64 phoneOptIn = 0;
    qint64 photoConsent = 0;
    qint64 roleId = 0;
    std::optional<qint64> sourceId;
    QString surname;
    qint64 clientId = 0;
    std::optional<qint64> stageId;
    struct Contact
    {
        QString contactName;
        qint64 emergencyContactId = 0;
        QString phone;
        std::optional<QString> relation;
    };
    std::optional<Contact> emergencyContact;
    QList<qint64> medicalConditionIds;
};
void performSaveNewPerson(SqliteDatabase &db, const NewPersonSave &save);

// One cross-training addition, in one transaction: a prospect gets an
// appointment with the next local id; a student gets the session place
// when added permanently, and the attendance ("Yes") or booking ("No").
struct CrossTrainingMark
{
    qint64 sessionId = 0;
    qint64 personId = 0;
    bool sessionOnly = true;
    QString sessionDate;
    bool isProspect = false;
    QString sessionName;
    QString sessionTime;
    qint64 clientId = 0;
    bool attended = false;
};
void performCrossTrainingMark(SqliteDatabase &db, const CrossTrainingMark &mark);
