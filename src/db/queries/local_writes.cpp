/*
 * Holds the SQL for the device's local writes and thin wrappers that bind to it: single statements
 * for attendance, bookings, appointments, people and notes, plus two combined saves that run
 * several of them in one transaction. Each wrapper passes its arguments in parameter-list order,
 * and each statement numbers its ?n placeholders in that same order, so the SQL text alone decides
 * which argument lands in which column. The mark statements read the row they replace to carry its
 * other flag over. New local ids are negative, taken from the lowest existing one inside the
 * transaction that writes them.
 */
#include "db/queries/local_writes.h"

#include "db/queries/admin_queries.h"
#include "db/queries/people_queries.h"
#include "db/queries/read_query.h"
#include "db/sqlite_database.h"

namespace {
// ?1 attended, ?2 person, ?3 date, ?4 session.
constexpr const char *kMarkAttendance = R"sql(
-- Union existing record with new record if an existing is not there to preserve booked value
REPLACE INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete)
SELECT ?2, ?4, ?3, ?1,
  COALESCE((SELECT Booked FROM Attendance WHERE PersonId = ?2 AND SessionId = ?4 AND SessionDate = ?3), 0), 0
)sql";

// ?1 booked, ?2 person, ?3 date, ?4 session.
constexpr const char *kMarkBookingStatus = R"sql(
-- Union existing record with new record if an existing one is not there to preserve attended value
REPLACE INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete)
SELECT ?2, ?4, ?3,
  COALESCE((SELECT Attended FROM Attendance WHERE PersonId = ?2 AND SessionId = ?4 AND SessionDate = ?3), 0), ?1, 0
)sql";

// ?1 attended, ?2 person, ?3 date, ?4 session. One statement: the person's
// appointment rows for the occurrence come back with the new Attended, or,
// when there are none, one made from the occurrence. Its id is taken inside
// the statement, so two calls never share one. The appointment columns take
// no NULL: an occurrence without a name or time gives empty text, so that
// the prospect's check-in is still written.
constexpr const char *kMarkAppointment = R"sql(
-- Union existing record with new record if an existing is not there to preserve booked value
REPLACE INTO Appointment
  (AppointmentId, ClientId, PersonId, SessionId, AppointmentName, SessionDate, SessionTime, Attended, SyncComplete)
SELECT ap.AppointmentId, ap.ClientId, ap.PersonId, ap.SessionId, ap.AppointmentName, ap.SessionDate, ap.SessionTime,
  ?1, 0
FROM Appointment ap
WHERE ap.PersonId = ?2 AND ap.SessionId = ?4 AND ap.SessionDate = ?3
UNION ALL
SELECT
  (SELECT CASE WHEN MIN(AppointmentId) < 0 THEN MIN(AppointmentId) - 1 ELSE -1 END FROM Appointment),
  si.ClientId, ?2, si.SessionId, COALESCE(si.Name, ''), si.SessionDate, COALESCE(si.Time, ''), ?1, 0
FROM SessionInstance si
WHERE si.SessionId = ?4 AND si.SessionDate = ?3
  AND NOT EXISTS (SELECT 1 FROM Appointment ap WHERE ap.PersonId = ?2 AND ap.SessionId = ?4 AND ap.SessionDate = ?3)
)sql";

// ?1 person, ?2 date, ?3 session. Writes the row as booked and not attended without reading any
// existing row, so an occurrence already marked attended goes back to Attended 0.
constexpr const char *kBookAttendance = R"sql(
REPLACE INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) VALUES (?1, ?3, ?2, 0, 1, 0)
)sql";

// ?1 person, ?2 session: a standing place on the session, with no date.
constexpr const char *kAddSessionPerson
    = "REPLACE INTO SessionPerson (SessionId, PersonId, SyncComplete) VALUES (?2, ?1, 0)";

// ?1 id, ?2 name, ?3 attended, ?4 client, ?5 person, ?6 date, ?7 session, ?8 time; numbered by the
// wrapper's argument order, not the column order.
constexpr const char *kAddAppointment = R"sql(
REPLACE INTO Appointment
  (AppointmentId, PersonId, SessionId, ClientId, AppointmentName, SessionDate, SessionTime, Attended, SyncComplete)
VALUES (?1, ?5, ?7, ?4, ?2, ?6, ?8, ?3, 0)
)sql";

// ?1 date added, ?2 date of birth, ?3 e-mail, ?4 e-mail opt-in, ?5 first name,
// ?6 gender, ?7 person, ?8 phone, ?9 phone opt-in, ?10 photo consent,
// ?11 role, ?12 source id, ?13 surname.
constexpr const char *kAddPerson = R"sql(
REPLACE INTO Person
  (PersonId, RoleId, FirstName, Surname, DateOfBirth, GenderId, Email, EmailOptIn, Phone, PhoneOptIn, AgreementNo,
   DateAdded, DateLeft, Source, Status, ImageUrl, PhotoConsent, MissedPayment, SyncComplete)
SELECT ?7, ?11, ?5, ?13, replace(?2, '/', '-'), ?6, ?3, ?4, ?8, ?9, NULL,
  replace(?1, '/', '-'), '',
  COALESCE((SELECT SourceName FROM ProspectSource WHERE SourceId = ?12), ' '),
  1, NULL, ?10, 0, 0
)sql";

// ?1 client, ?2 person, ?3 source, ?4 stage; no SyncComplete value is written here.
constexpr const char *kAddPersonNew
    = "REPLACE INTO PersonNew (PersonId, ClientId, SourceId, StageId) VALUES (?2, ?1, ?3, ?4)";

constexpr const char *kAddEmergencyContact = R"sql(
REPLACE INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Relation, Phone, SyncComplete)
VALUES (?2, ?3, ?1, ?5, ?4, 0)
)sql";

constexpr const char *kAddMedical
    = "REPLACE INTO MedicalCondition (PersonId, MedicalId, SyncComplete) VALUES (?2, ?1, 0)";

// A plain INSERT, so each call adds a note. CreatedDate is SQLite's current UTC time as text with
// no zone suffix.
constexpr const char *kAddSessionNote = R"sql(
INSERT INTO SessionNote (SessionId, CreatedDate, Note, UserName, SyncComplete)
VALUES (?2, strftime('%Y-%m-%dT%H:%M:%S', 'now'), ?1, ?3, 0)
)sql";

constexpr const char *kAddStudentNote = R"sql(
INSERT INTO StudentNote (PersonId, ClientId, CreatedDate, Note, UserName, SyncComplete)
VALUES (?3, ?1, strftime('%Y-%m-%dT%H:%M:%S', 'now'), ?2, ?4, 0)
)sql";
}

// Keeps the row's Booked flag (0 when there was no row) and sets SyncComplete back to 0, so a row
// already synced is uploaded again.
void performMarkAttendance(SqliteDatabase &db, qint64 attended, qint64 personId, QString sessionDate, qint64 sessionId)
{
    db.execute(kMarkAttendance, { attended, personId, sessionDate, sessionId });
}

// Rewrites each existing appointment of the person for that session and date with the new
// Attended; with none, makes one from the SessionInstance row, and with no such row writes
// nothing. A new id goes below the lowest: with -5 lowest it takes -6, with only positive ids -1.
void performMarkAppointment(SqliteDatabase &db, qint64 attended, qint64 personId, QString sessionDate, qint64 sessionId)
{
    db.execute(kMarkAppointment, { attended, personId, sessionDate, sessionId });
}

// The mirror of the attendance mark: sets Booked and keeps the row's Attended, 0 when there was no
// row.
void performMarkBookingStatus(SqliteDatabase &db, qint64 booked, qint64 personId, QString sessionDate, qint64 sessionId)
{
    db.execute(kMarkBookingStatus, { booked, personId, sessionDate, sessionId });
}

void performBookAttendance(SqliteDatabase &db, qint64 personId, QString sessionDate, qint64 sessionId)
{
    db.execute(kBookAttendance, { personId, sessionDate, sessionId });
}

void performAddSessionPerson(SqliteDatabase &db, qint64 personId, qint64 sessionId)
{
    db.execute(kAddSessionPerson, { personId, sessionId });
}

// The id is written as passed, with no check that it is free; performCrossTrainingMark takes it
// from performNextAppointmentId in the same transaction.
void performAddAppointment(SqliteDatabase &db, qint64 appointmentId, QString appointmentName, qint64 attended,
    qint64 clientId, qint64 personId, QString sessionDate, std::optional<qint64> sessionId, QString sessionTime)
{
    db.execute(kAddAppointment,
        { appointmentId, appointmentName, attended, clientId, personId, sessionDate, dbValue(sessionId), sessionTime });
}

// Slashes in both dates become dashes in SQL, and a NULL date of birth stays NULL. Source is the
// name found for sourceId, or a single space when sourceId is nullopt or matches no ProspectSource
// row. The person starts with Status 1, no agreement, no image and an empty DateLeft.
void performAddPerson(SqliteDatabase &db, QString dateAdded, std::optional<QString> dateOfBirth,
    std::optional<QString> email, qint64 emailOptIn, QString firstName, qint64 genderId, qint64 personId,
    std::optional<QString> phone, qint64 phoneOptIn, qint64 photoConsent, qint64 roleId, std::optional<qint64> sourceId,
    QString surname)
{
    db.execute(kAddPerson,
        { dateAdded, dbValue(dateOfBirth), dbValue(email), emailOptIn, firstName, genderId, personId, dbValue(phone),
            phoneOptIn, photoConsent, roleId, dbValue(sourceId), surname });
}

void performAddPersonNew(
    SqliteDatabase &db, qint64 clientId, qint64 personId, std::optional<qint64> sourceId, std::optional<qint64> stageId)
{
    db.execute(kAddPersonNew, { clientId, personId, dbValue(sourceId), dbValue(stageId) });
}

void performAddEmergencyContact(SqliteDatabase &db, QString contactName, qint64 emergencyContactId, qint64 personId,
    QString phone, std::optional<QString> relation)
{
    db.execute(kAddEmergencyContact, { contactName, emergencyContactId, personId, phone, dbValue(relation) });
}

void performAddMedical(SqliteDatabase &db, qint64 medicalConditionId, qint64 personId)
{
    db.execute(kAddMedical, { medicalConditionId, personId });
}

void performAddSessionNote(SqliteDatabase &db, QString note, qint64 sessionId, QString userName)
{
    db.execute(kAddSessionNote, { note, sessionId, userName });
}

void performAddStudentNote(SqliteDatabase &db, qint64 clientId, QString note, qint64 personId, QString userName)
{
    db.execute(kAddStudentNote, { clientId, note, personId, userName });
}

void performSaveNewPerson(SqliteDatabase &db, const NewPersonSave &s)
{
    db.transaction([&] {
        // The ids were chosen when the form opened. A row that has taken one
        // since (another form's save) is never replaced: the save takes the
        // next free id instead, inside this transaction.
        qint64 personId = s.personId;
        // A NULL scalar means no Person row holds the id. Example: the form opened with -3,
        // another save has since written -3 and nothing lower, so this save takes -4.
        if (!db.scalar("SELECT 1 FROM Person WHERE PersonId = ?", { personId }).isNull())
            personId = performNextPersonId(db).value(0).nextPersonId();
        // Every write below uses personId, not s.personId, so all rows point at the id actually
        // taken.
        performAddPerson(db, s.dateAdded, s.dateOfBirth, s.email, s.emailOptIn, s.firstName, s.genderId, personId,
            s.phone, s.phoneOptIn, s.photoConsent, s.roleId, s.sourceId, s.surname);
        performAddPersonNew(db, s.clientId, personId, s.sourceId, s.stageId);
        // A contact is written only when it has a name; a phone or relation alone is dropped.
        if (s.emergencyContact && !s.emergencyContact->contactName.isEmpty()) {
            qint64 contactId = s.emergencyContact->emergencyContactId;
            if (!db.scalar("SELECT 1 FROM EmergencyContact WHERE EmergencyContactId = ?", { contactId }).isNull())
                contactId = performNextContactId(db).value(0).nextId();
            performAddEmergencyContact(db, s.emergencyContact->contactName, contactId, personId,
                s.emergencyContact->phone, s.emergencyContact->relation);
        }
        for (qint64 condition : s.medicalConditionIds)
            performAddMedical(db, condition, personId);
    });
}

void performCrossTrainingMark(SqliteDatabase &db, const CrossTrainingMark &m)
{
    const qint64 attended = m.attended ? 1 : 0;
    db.transaction([&] {
        // A prospect's path returns early: it writes neither a session place nor an attendance
        // row.
        if (m.isProspect) {
            // Taken and used in one transaction: no other write can take the same id in between.
            const qint64 id = performNextAppointmentId(db).value(0).nextAppointmentId();
            performAddAppointment(
                db, id, m.sessionName, attended, m.clientId, m.personId, m.sessionDate, m.sessionId, m.sessionTime);
            return;
        }
        // sessionOnly false adds the standing place on the session as well as this occurrence.
        if (!m.sessionOnly)
            performAddSessionPerson(db, m.personId, m.sessionId);
        // Attending keeps any Booked flag; not attending writes a booking, which sets Booked 1 and
        // Attended 0.
        if (m.attended)
            performMarkAttendance(db, 1, m.personId, m.sessionDate, m.sessionId);
        else
            performBookAttendance(db, m.personId, m.sessionDate, m.sessionId);
    });
}
