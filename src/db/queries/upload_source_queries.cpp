/*
 * Reads back the rows an upload step has moved to state 2, one query per upload table, each
 * through readQuery into its row class from upload_rows.h with no bound values. Each query joins
 * the ROSTELA_SYNC_WAITING condition, the one the table's partial index of waiting rows is built
 * on, to SyncComplete = 2, so it takes only the batch now being sent.
 */
#include "db/queries/upload_source_queries.h"

#include "db/queries/read_query.h"
#include "db/sqlite_database.h"
#include "db/sync_states.h"

namespace {
// The join to PersonNew keeps only people with a PersonNew row and gives their ClientId, StageId
// and SourceId; there is no PersonId > 0 test here. The p. prefix ties the condition's leading
// column to Person.
constexpr const char *kLocalStudents = R"sql(
SELECT p.PersonId, p.GenderId, p.FirstName, p.Surname, p.AgreementNo, p.DateOfBirth, p.Email, p.Phone,
  p.EmailOptIn, p.PhoneOptIn, p.RoleId, pn.ClientId, p.PhotoConsent, pn.StageId, pn.SourceId
FROM Person p
JOIN PersonNew pn ON pn.PersonId = p.PersonId
WHERE p.)sql" ROSTELA_SYNC_WAITING R"sql( AND p.SyncComplete = 2
)sql";

// PersonId > 0 leaves out rows whose person has no server id yet.
constexpr const char *kLocalAttendances = R"sql(
SELECT PersonId, SessionId, SessionDate, Attended, Booked FROM Attendance
WHERE )sql" ROSTELA_SYNC_WAITING R"sql( AND SyncComplete = 2 AND PersonId > 0
)sql";

// Only appointments whose occurrence is on the device: it gives their school.
constexpr const char *kLocalAppointments = R"sql(
SELECT ap.AppointmentId, ap.SessionId, ap.PersonId, ap.SessionDate, ap.Attended, ap.AppointmentName, si.ClientId
FROM Appointment ap
JOIN SessionInstance si ON si.SessionId = ap.SessionId AND si.SessionDate = ap.SessionDate
WHERE ap.)sql" ROSTELA_SYNC_WAITING R"sql( AND ap.SyncComplete = 2 AND ap.PersonId > 0
)sql";

constexpr const char *kLocalSessionPerson
    = "SELECT SessionId, PersonId FROM SessionPerson WHERE " ROSTELA_SYNC_WAITING " AND SyncComplete = 2 AND PersonId > 0";

// The contact's own id is read too, alongside the person it belongs to.
constexpr const char *kLocalEmergencyContact = R"sql(
SELECT EmergencyContactId, PersonId, ContactName, Relation, Phone FROM EmergencyContact
WHERE )sql" ROSTELA_SYNC_WAITING R"sql( AND SyncComplete = 2 AND PersonId > 0
)sql";

constexpr const char *kLocalMedicalCondition
    = "SELECT PersonId, MedicalId FROM MedicalCondition WHERE " ROSTELA_SYNC_WAITING " AND SyncComplete = 2 AND PersonId > 0";

constexpr const char *kLocalStudentNotes = R"sql(
SELECT ClientId, PersonId, Note, CreatedDate FROM StudentNote
WHERE )sql" ROSTELA_SYNC_WAITING R"sql( AND SyncComplete = 2 AND PersonId > 0
)sql";

// Session notes have no PersonId, so every state-2 waiting note is read.
constexpr const char *kLocalSessionNotes
    = "SELECT SessionId, Note, CreatedDate FROM SessionNote WHERE " ROSTELA_SYNC_WAITING " AND SyncComplete = 2";
}

QList<LocalStudentsRow> performLocalStudents(SqliteDatabase &db)
{
    // The query text takes no parameters, so readQuery binds an empty value list.
    return readQuery<LocalStudentsRow>(db, kLocalStudents);
}

QList<LocalAttendancesRow> performLocalAttendances(SqliteDatabase &db)
{
    return readQuery<LocalAttendancesRow>(db, kLocalAttendances);
}

QList<LocalAppointmentsRow> performLocalAppointments(SqliteDatabase &db)
{
    return readQuery<LocalAppointmentsRow>(db, kLocalAppointments);
}

QList<LocalSessionPersonRow> performLocalSessionPerson(SqliteDatabase &db)
{
    return readQuery<LocalSessionPersonRow>(db, kLocalSessionPerson);
}

QList<LocalEmergencyContactRow> performLocalEmergencyContact(SqliteDatabase &db)
{
    return readQuery<LocalEmergencyContactRow>(db, kLocalEmergencyContact);
}

QList<LocalMedicalConditionRow> performLocalMedicalCondition(SqliteDatabase &db)
{
    return readQuery<LocalMedicalConditionRow>(db, kLocalMedicalCondition);
}

QList<LocalSessionNotesRow> performLocalSessionNotes(SqliteDatabase &db)
{
    return readQuery<LocalSessionNotesRow>(db, kLocalSessionNotes);
}

QList<LocalStudentNotesRow> performLocalStudentNotes(SqliteDatabase &db)
{
    return readQuery<LocalStudentNotesRow>(db, kLocalStudentNotes);
}
