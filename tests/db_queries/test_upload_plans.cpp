/*
 * Measures how many SQLite virtual-machine steps each statement of an upload takes. Every upload
 * table holds kSentRows rows already sent plus one row changed on the device, and each statement
 * must take fewer steps than there are sent rows, which a scan of the table could not manage.
 * SetUp fills the tables from a recursive CTE. StepCounter adds up the steps of finished
 * statements through a profile trace while it exists. Each UploadStep runs its optional before
 * function outside the count and its run function inside it.
 */
#include "query_fixture.h"

#include "db/queries/sync_log_queries.h"
#include "db/queries/upload_source_queries.h"

#include <functional>
#include <sqlite3.h>
#include <string>

namespace {

// Rows already sent, in every upload table: an upload's statements must not
// walk them.
constexpr int kSentRows = 1000;

// One statement of an upload, as the upload runs it.
struct UploadStep
{
    const char *label;
    // The statement being measured; its steps are counted.
    std::function<void(SqliteDatabase &)> run;
    // What the upload has done before it, when anything.
    std::function<void(SqliteDatabase &)> before = {};
};

// gtest prints a parameter through PrintTo, so failures show the step's label.
void PrintTo(const UploadStep &s, std::ostream *os)
{
    *os << s.label;
}

// The virtual machine steps of every statement that finishes on `db` while
// it is watched: a statement that walks a table takes at least one per row.
class StepCounter
{
public:
    // A connection has a single trace callback: this replaces any set earlier, and the destructor
    // clears it. The counter must therefore not outlive the connection.
    explicit StepCounter(sqlite3 *db)
        : m_db(db)
    {
        sqlite3_trace_v2(m_db, SQLITE_TRACE_PROFILE, &StepCounter::finished, this);
    }
    ~StepCounter() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    qint64 steps() const { return m_steps; }

private:
    // Called as each statement finishes. Passing reset flag 1 reads the statement's step counter
    // and zeroes it, so a reused prepared statement is not counted twice.
    static int finished(unsigned, void *self, void *statement, void *)
    {
        static_cast<StepCounter *>(self)->m_steps
            += sqlite3_stmt_status(static_cast<sqlite3_stmt *>(statement), SQLITE_STMTSTATUS_VM_STEP, 1);
        return 0;
    }
    sqlite3 *m_db;
    qint64 m_steps = 0;
};

// Yields the integers 1 through ?1; bound to kSentRows here, that gives the ids 1 to 1000.
constexpr const char *kFill = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)
SELECT i FROM n
)sql";

class UploadPlan : public QueryParamTest<UploadStep>
{
protected:
    void SetUp() override
    {
        QueryParamTest<UploadStep>::SetUp();
        // Every inserted row refers to session 100, so the occurrence is created first.
        occurrence(100, kDate, "10:00 - 11:00");
        db().transaction([&] {
            for (const char *sql : {
                     "INSERT INTO Attendance SELECT i, 100, '2026-03-12', 1, 0, ?2 FROM (%1)",
                     "INSERT INTO Appointment (AppointmentId, ClientId, PersonId, SessionId, AppointmentName, "
                     "SessionDate, SessionTime, Attended, SyncComplete) "
                     "SELECT i, 1, i, 100, 'Trial', '2026-03-12', '10:00 - 11:00', 0, ?2 FROM (%1)",
                     "INSERT INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Relation, Phone, "
                     "SyncComplete) SELECT i, i, 'C', NULL, '0', ?2 FROM (%1)",
                     "INSERT INTO MedicalCondition (PersonId, MedicalId, SyncComplete) SELECT i, 3, ?2 FROM (%1)",
                     "INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, "
                     "PhoneOptIn, PhotoConsent, SyncComplete, MissedPayment, DateLeft) "
                     "SELECT i, 14, 1, 'F', 'S', 1, 0, 0, 0, ?2, 0, '' FROM (%1)",
                     "INSERT INTO SessionNote (SessionId, CreatedDate, Note, UserName, SyncComplete) "
                     "SELECT i, '2026-03-12T10:00:00', 'n', 'u', ?2 FROM (%1)",
                     "INSERT INTO SessionPerson (SessionId, PersonId, SyncComplete) SELECT 100, i, ?2 FROM (%1)",
                     "INSERT INTO StudentNote (PersonId, ClientId, CreatedDate, Note, UserName, SyncComplete) "
                     "SELECT i, 1, '2026-03-12T10:00:00', 'n', 'u', ?2 FROM (%1)",
                 }) {
                // %1 is replaced by the CTE text, so each statement draws its ids from it. ?1 is
                // the row count and ?2 = 1 is the SyncComplete value given to every sent row.
                const std::string text = QString::fromLatin1(sql).arg(QString::fromLatin1(kFill)).toStdString();
                db().execute(text, { kSentRows, 1 });
            }
            // PersonNew has no SyncComplete column, so only ?1 is bound.
            db().execute(QString::fromLatin1("INSERT INTO PersonNew (PersonId, ClientId) SELECT i, 1 FROM (%1)")
                             .arg(QString::fromLatin1(kFill))
                             .toStdString(),
                { kSentRows });
            // One row changed on the device in each table, the last one.
            for (const char *table : { "Attendance", "Appointment", "EmergencyContact", "MedicalCondition", "Person",
                     "SessionNote", "SessionPerson", "StudentNote" })
                db().execute(std::string("UPDATE ") + table + " SET SyncComplete = 0 WHERE rowid = "
                             "(SELECT max(rowid) FROM " + table + ")");
        });
    }
};

} // namespace

namespace {
// The rows changed on the device taken for upload (state 2), as an upload
// does before it reads them.
void takeAll(SqliteDatabase &db)
{
    // Takes every table's waiting rows with the same call that take() measures, so read steps find
    // their one row already taken.
    for (const SyncTable t : { SyncTable::Attendance, SyncTable::Appointment, SyncTable::EmergencyContact,
             SyncTable::MedicalCondition, SyncTable::Person, SyncTable::SessionNote, SyncTable::SessionPerson,
             SyncTable::StudentNote })
        performSyncTable(db, 2, 0, t);
}

UploadStep take(const char *label, SyncTable table)
{
    return { label, [table](SqliteDatabase &db) { performSyncTable(db, 2, 0, table); } };
}

// The size check runs inside the count. takeAll runs first and outside it, so each reader must
// find exactly the one taken row.
template <typename Read> UploadStep read(const char *label, Read local)
{
    return { label, [local](SqliteDatabase &db) { EXPECT_EQ(local(db).size(), 1); }, takeAll };
}
} // namespace

// Each statement an upload runs to take, read and count the rows changed on
// the device finds them without walking the rows already sent.
TEST_P(UploadPlan, TouchesOnlyTheWaitingRows)
{
    // before runs ahead of the counter's construction, so its steps are left out.
    if (GetParam().before)
        GetParam().before(db());
    StepCounter counter(db().handle());
    GetParam().run(db());
    // A statement that walked the sent rows would take at least kSentRows steps, one per row.
    EXPECT_LT(counter.steps(), kSentRows);
}

// Labels become the test names, so each must be unique and a valid gtest name. CountWaiting
// expects 8, one waiting row per table updated in SetUp.
INSTANTIATE_TEST_SUITE_P(Steps, UploadPlan,
    ::testing::Values(take("TakeAttendance", SyncTable::Attendance), take("TakeAppointment", SyncTable::Appointment),
        take("TakeEmergencyContact", SyncTable::EmergencyContact),
        take("TakeMedicalCondition", SyncTable::MedicalCondition), take("TakePerson", SyncTable::Person),
        take("TakeSessionNote", SyncTable::SessionNote), take("TakeSessionPerson", SyncTable::SessionPerson),
        take("TakeStudentNote", SyncTable::StudentNote),
        UploadStep { "SendTakenAttendance", [](SqliteDatabase &db) { performSyncTable(db, 1, 2, SyncTable::Attendance); },
            takeAll },
        read("ReadStudents", performLocalStudents), read("ReadAttendances", performLocalAttendances),
        read("ReadAppointments", performLocalAppointments), read("ReadSessionPerson", performLocalSessionPerson),
        read("ReadEmergencyContact", performLocalEmergencyContact),
        read("ReadMedicalCondition", performLocalMedicalCondition),
        read("ReadStudentNotes", performLocalStudentNotes), read("ReadSessionNotes", performLocalSessionNotes),
        UploadStep { "CountWaiting", [](SqliteDatabase &db) { EXPECT_EQ(performNeedingSyncCount(db), 8); } }),
    [](const auto &info) { return std::string(info.param.label); });
