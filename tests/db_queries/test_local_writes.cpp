/*
 * Checks the local write queries against a seeded SQLite database through the shared query
 * fixture. Helpers such as attendance, occurrence, appointment and sessionPerson seed rows, and
 * count, scalar and db().query read back what each perform* call stored. The tests cover several
 * behaviours: which Attendance flags a write keeps or overwrites, how new local appointment ids
 * are chosen, replacement by key, and how grouped saves roll back completely when one insert
 * fails. The last test runs the same writes through SQLiteManager, reopening the file afterwards
 * to inspect the result. Each parameterised suite names its cases from the label field.
 */
#include "query_fixture.h"

#include "db/database_error.h"
#include "db/queries/local_writes.h"
#include "db/queries/sync_log_queries.h"
#include "db/sqlite_manager.h"
#include "support/run_sync.h"

namespace {

// The three flags read back from the single Attendance row under test. The defaulted == lets
// EXPECT_EQ compare a whole state with the expected one in one step.
struct AttendanceState
{
    qint64 attended;
    qint64 booked;
    qint64 syncComplete;
    bool operator==(const AttendanceState &) const = default;
};

// GoogleTest finds this printer by argument-dependent lookup in the same anonymous namespace, so a
// failing comparison shows the three values instead of raw bytes.
void PrintTo(const AttendanceState &s, std::ostream *os)
{
    *os << "{attended " << s.attended << ", booked " << s.booked << ", sync " << s.syncComplete << "}";
}
}

// ---- Attendance: which write keeps what -----------------------------------

enum class Write { MarkAttendance, MarkBooking, Book };

// One write scenario: an optional starting row, the write to perform, its value and the row
// expected afterwards.
struct AttendanceCase
{
    const char *label;
    // nullopt means no row exists for person 1, session 100 and kDate before the write, so the
    // write has to insert one.
    std::optional<AttendanceState> before;
    Write write;
    // Used by MarkAttendance and MarkBooking; the Book write takes no value and ignores it.
    qint64 value;
    AttendanceState after;
};

class AttendanceWrite : public QueryParamTest<AttendanceCase>
{
};

TEST_P(AttendanceWrite, KeepsOrOverwritesBookedAndAttendedAsStated)
{
    const AttendanceCase &c = GetParam();
    // Seeds the row the write will hit, with its own SyncComplete, so the test can see the write
    // clear it.
    if (c.before)
        attendance(1, 100, kDate, c.before->attended, c.before->booked, c.before->syncComplete);
    attendance(1, 100, "2026-03-19", 1, 1); // another date stays as it is
    switch (c.write) {
    case Write::MarkAttendance:
        performMarkAttendance(db(), c.value, 1, kDate, 100);
        break;
    case Write::MarkBooking:
        performMarkBookingStatus(db(), c.value, 1, kDate, 100);
        break;
    case Write::Book:
        performBookAttendance(db(), 1, kDate, 100);
        break;
    }
    const auto rows = db().query("SELECT Attended, Booked, SyncComplete FROM Attendance WHERE PersonId = 1 AND "
                                 "SessionId = 100 AND SessionDate = ?",
                                 {kDate});
    // Exactly one row proves the write updated the existing row in place rather than adding a
    // second one for the same key.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ((AttendanceState{rows[0].intValue("Attended").value(), rows[0].intValue("Booked").value(),
                               rows[0].intValue("SyncComplete").value()}),
              c.after);
    // The other-date row must still be marked synced, showing that the write touched only the
    // kDate row.
    EXPECT_EQ(count("SELECT count(*) FROM Attendance WHERE SessionDate = '2026-03-19' AND SyncComplete = 1"), 1);
    // The written row is left with SyncComplete 0, so at least one row now waits for upload.
    EXPECT_GT(performNeedingSyncCount(db()), 0);
}

// Worked example: MarkAttendedKeepsBooked starts at {0,1,1}, marks attendance with 1 and expects
// {1,1,0}, so Booked survives and sync is cleared. BookAttendanceOverwritesAttended instead turns
// {1,0,1} into {0,1,0}, resetting Attended.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttendanceWrite,
    ::testing::Values(
        AttendanceCase{"MarkAttendedKeepsBooked", AttendanceState{0, 1, 1}, Write::MarkAttendance, 1, {1, 1, 0}},
        AttendanceCase{"MarkAttendedNewRowNotBooked", std::nullopt, Write::MarkAttendance, 1, {1, 0, 0}},
        AttendanceCase{"MarkUnattendedKeepsBooked", AttendanceState{1, 1, 1}, Write::MarkAttendance, 0, {0, 1, 0}},
        AttendanceCase{"UnbookKeepsAttended", AttendanceState{1, 1, 1}, Write::MarkBooking, 0, {1, 0, 0}},
        AttendanceCase{"BookNewRowNotAttended", std::nullopt, Write::MarkBooking, 1, {0, 1, 0}},
        AttendanceCase{"BookAttendanceOverwritesAttended", AttendanceState{1, 0, 1}, Write::Book, 1, {0, 1, 0}},
        AttendanceCase{"BookAttendanceNewRow", std::nullopt, Write::Book, 1, {0, 1, 0}}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- markAppointment ------------------------------------------------------

struct AppointmentIdCase
{
    const char *label;
    // Ids of unrelated appointments seeded first; only their values matter, because they steer the
    // id the new row receives.
    QList<qint64> existing;
    // The AppointmentId the marked appointment is expected to get.
    qint64 created;
};

class MarkAppointmentId : public QueryParamTest<AppointmentIdCase>
{
};

TEST_P(MarkAppointmentId, CreatesTheNextLocalId)
{
    // The occurrence supplies the client 3, the name and the time that the new appointment row
    // copies.
    occurrence(100, kDate, "10:00 - 11:00", "Juniors", 3);
    // These rows belong to person 50 and session 200, so they never match the mark and only
    // influence id selection.
    for (qint64 id : GetParam().existing)
        appointment(id, 50, 200, kDate, 0);
    performMarkAppointment(db(), 1, 7, kDate, 100);
    const auto rows = db().query("SELECT AppointmentId, ClientId, AppointmentName, SessionTime, Attended, SyncComplete "
                                 "FROM Appointment WHERE PersonId = 7");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].intValue("AppointmentId"), GetParam().created);
    EXPECT_EQ(rows[0].intValue("ClientId"), 3);
    EXPECT_EQ(rows[0].textValue("AppointmentName"), "Juniors");
    EXPECT_EQ(rows[0].textValue("SessionTime"), "10:00 - 11:00");
    EXPECT_EQ(rows[0].intValue("Attended"), 1);
    EXPECT_EQ(rows[0].intValue("SyncComplete"), 0);
}

// The new id is one below the smallest negative id, or -1 when there is none. For Mixed, the
// smallest of {-1,-4,27} is -4, so the result is -5. OnlyPositive ignores 27 and yields -1.
INSTANTIATE_TEST_SUITE_P(Cases, MarkAppointmentId,
                         ::testing::Values(AppointmentIdCase{"Empty", {}, -1},
                                           AppointmentIdCase{"OnlyPositive", {27}, -1},
                                           AppointmentIdCase{"Mixed", {-1, -4, 27}, -5}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(QueryTest, MarkAppointmentOnExistingRowsChangesOnlyAttendedAndState)
{
    occurrence(100, kDate, "10:00 - 11:00", "Juniors");
    // Two rows for the same person, session and date, plus one on a later date. Their client 4 and
    // time 10:15 differ from the occurrence, to show the mark does not copy those values onto
    // existing rows.
    appointment(-2, 7, 100, kDate, 0, "Trial lesson", "10:15 - 11:00", 4, 1);
    appointment(-3, 7, 100, kDate, 0, "Second row", "10:15 - 11:00", 4, 1);
    appointment(-4, 7, 100, "2026-03-19", 0, "Next week", "10:15 - 11:00", 4, 1);
    performMarkAppointment(db(), 1, 7, kDate, 100);
    EXPECT_EQ(count("SELECT count(*) FROM Appointment"), 3);
    // Both kDate rows are updated: Attended 1, unsynced, still client 4 and 10:15.
    EXPECT_EQ(count("SELECT count(*) FROM Appointment WHERE SessionDate = ? AND Attended = 1 AND SyncComplete = 0 "
                    "AND ClientId = 4 AND SessionTime = '10:15 - 11:00'",
                    {kDate}),
              2);
    EXPECT_EQ(scalar("SELECT AppointmentName FROM Appointment WHERE AppointmentId = -2").toString(), "Trial lesson");
    // The other-date row keeps Attended 0 and stays synced.
    EXPECT_EQ(count("SELECT count(*) FROM Appointment WHERE AppointmentId = -4 AND Attended = 0 AND SyncComplete = 1"),
              1);
}

TEST_F(QueryTest, MarkAppointmentWithoutOccurrenceWritesNothing)
{
    // With no occurrence for session 100, the mark neither throws nor inserts anything.
    EXPECT_NO_THROW(performMarkAppointment(db(), 1, 7, kDate, 100));
    EXPECT_EQ(count("SELECT count(*) FROM Appointment"), 0);
}

struct IncompleteCase
{
    const char *label;
    // A null QVariant seeds the occurrence with no name; time works the same way.
    QVariant name;
    QVariant time;
    QString storedName;
    QString storedTime;
};

class MarkAppointmentIncomplete : public QueryParamTest<IncompleteCase>
{
};

// An occurrence without a name or time still records the prospect's
// check-in: the appointment takes empty text where the occurrence has none.
TEST_P(MarkAppointmentIncomplete, WritesEmptyTextForTheMissingNameOrTime)
{
    const IncompleteCase &c = GetParam();
    occurrence(100, kDate, c.time, c.name);
    performMarkAppointment(db(), 1, 7, kDate, 100);
    const auto rows = db().query("SELECT AppointmentId, AppointmentName, SessionTime, Attended, SyncComplete "
                                 "FROM Appointment WHERE PersonId = 7 AND SessionId = 100 AND SessionDate = ?",
                                 {kDate});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].intValue("AppointmentId"), -1);
    EXPECT_EQ(rows[0].textValue("AppointmentName"), c.storedName);
    EXPECT_EQ(rows[0].textValue("SessionTime"), c.storedTime);
    EXPECT_EQ(rows[0].intValue("Attended"), 1);
    EXPECT_EQ(rows[0].intValue("SyncComplete"), 0);
    // Marked again, the same row changes; no second appointment appears.
    performMarkAppointment(db(), 0, 7, kDate, 100);
    EXPECT_EQ(count("SELECT count(*) FROM Appointment"), 1);
    // This query selects the Attended value itself rather than a count. The single row it reads
    // must therefore now hold 0, from the second mark.
    EXPECT_EQ(count("SELECT Attended FROM Appointment WHERE AppointmentId = -1"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkAppointmentIncomplete,
    ::testing::Values(IncompleteCase{"NoName", QVariant(), "10:00 - 11:00", "", "10:00 - 11:00"},
                      IncompleteCase{"NoTime", "Juniors", QVariant(), "Juniors", ""},
                      IncompleteCase{"Neither", QVariant(), QVariant(), "", ""}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- the other writes -----------------------------------------------------

TEST_F(QueryTest, AddAppointmentAndSessionPersonReplaceByKey)
{
    performAddAppointment(db(), -1, "Parent's evening", 0, 2, 7, kDate, std::nullopt, "18:00 - 18:30");
    performAddAppointment(db(), -1, "Parent's evening", 1, 2, 7, kDate, std::nullopt, "18:00 - 18:30");
    // Reuses id -1 for person 8, yet a second row appears. The replacement key is therefore not
    // the id alone.
    performAddAppointment(db(), -1, "Other person", 0, 2, 8, kDate, qint64(100), "18:00 - 18:30");
    EXPECT_EQ(count("SELECT count(*) FROM Appointment"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM Appointment WHERE PersonId = 7 AND Attended = 1 AND SessionId IS NULL AND "
                    "AppointmentName = 'Parent''s evening' AND SyncComplete = 0"),
              1);
    sessionPerson(100, 7, 1);
    // Replaces the synced seed row: one row remains, now with SyncComplete 0.
    performAddSessionPerson(db(), 7, 100);
    EXPECT_EQ(count("SELECT count(*) FROM SessionPerson WHERE SessionId = 100 AND PersonId = 7 AND SyncComplete = 0"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM SessionPerson"), 1);
}

struct AddPersonCase
{
    const char *label;
    // nullopt here expects DateOfBirth to be stored as NULL.
    std::optional<QString> dob;
    std::optional<qint64> sourceId;
    QVariant storedDob;
    QString storedSource;
};

class AddPerson : public QueryParamTest<AddPersonCase>
{
};

TEST_P(AddPerson, StoresTheNewPerson)
{
    // Source 3 is the only one that exists, so id 99 in UnknownSource finds nothing.
    exec("INSERT INTO ProspectSource (SourceId, ClientId, SourceName) VALUES (3, NULL, 'Walk-in')");
    const AddPersonCase &c = GetParam();
    // The slashed dateAdded comes back with dashes, and the apostrophes in the email and surname
    // must survive quoting.
    performAddPerson(db(), "2026/03/12", c.dob, QString("o'neill@example.test"), 1, "Siobhan", 2, -1, std::nullopt, 0,
                     1, 16, c.sourceId, "O'Neill");
    const auto rows = db().query("SELECT * FROM Person WHERE PersonId = -1");
    ASSERT_EQ(rows.size(), 1);
    const SqliteRow &r = rows[0];
    EXPECT_EQ(r.value("DateOfBirth"), c.storedDob);
    EXPECT_EQ(r.textValue("Source"), c.storedSource);
    EXPECT_EQ(r.textValue("DateAdded"), "2026-03-12");
    EXPECT_EQ(r.textValue("Surname"), "O'Neill");
    EXPECT_EQ(r.textValue("Email"), "o'neill@example.test");
    EXPECT_TRUE(r.isNull("Phone"));
    EXPECT_TRUE(r.isNull("AgreementNo"));
    EXPECT_TRUE(r.isNull("ImageUrl"));
    // DateLeft is stored as empty text, not NULL, unlike Phone, AgreementNo and ImageUrl above.
    EXPECT_EQ(r.textValue("DateLeft"), "");
    EXPECT_EQ(r.intValue("Status"), 1);
    EXPECT_EQ(r.intValue("RoleId"), 16);
    EXPECT_EQ(r.intValue("PhotoConsent"), 1);
    EXPECT_EQ(r.intValue("MissedPayment"), 0);
    EXPECT_EQ(r.intValue("SyncComplete"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddPerson,
    ::testing::Values(AddPersonCase{"SlashedDateAndSource", QString("2012/03/09"), qint64(3), "2012-03-09", "Walk-in"},
                      AddPersonCase{"NoDateNoSource", std::nullopt, std::nullopt, QVariant(), " "},
                      AddPersonCase{"UnknownSource", QString("2012-03-09"), qint64(99), "2012-03-09", " "}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(QueryTest, PersonNewContactMedicalAndNotes)
{
    // The nullopt source is stored as NULL while stage 4 is kept.
    performAddPersonNew(db(), 2, -1, std::nullopt, qint64(4));
    EXPECT_EQ(count("SELECT count(*) FROM PersonNew WHERE PersonId = -1 AND ClientId = 2 AND SourceId IS NULL AND "
                    "StageId = 4"),
              1);
    // A missing relation becomes NULL, and the contact name's apostrophe is stored intact.
    performAddEmergencyContact(db(), "Mary O'Neill", -1, -1, "07700900001", std::nullopt);
    EXPECT_EQ(count("SELECT count(*) FROM EmergencyContact WHERE EmergencyContactId = -1 AND Relation IS NULL AND "
                    "ContactName = 'Mary O''Neill' AND SyncComplete = 0"),
              1);
    performAddMedical(db(), 3, -1);
    // A repeated medical condition for the same person collapses into one row.
    performAddMedical(db(), 3, -1);
    EXPECT_EQ(count("SELECT count(*) FROM MedicalCondition WHERE PersonId = -1 AND MedicalId = 3 AND SyncComplete = 0"), 1);

    performAddSessionNote(db(), "Great class, didn't stop", 100, "coach");
    // Identical notes are not merged: both calls add a row, as the count of 2 confirms.
    performAddSessionNote(db(), "Great class, didn't stop", 100, "coach");
    EXPECT_EQ(count("SELECT count(*) FROM SessionNote WHERE Note = 'Great class, didn''t stop' AND SyncComplete = 0"), 2);
    const QString created = scalar("SELECT CreatedDate FROM SessionNote LIMIT 1").toString();
    // CreatedDate must parse in the ISO-like yyyy-MM-ddTHH:mm:ss form; the stored text is printed
    // on failure.
    EXPECT_TRUE(QDateTime::fromString(created, "yyyy-MM-ddTHH:mm:ss").isValid()) << created.toStdString();
    performAddStudentNote(db(), 2, "Needs 'extra' help", 7, "coach");
    EXPECT_EQ(count("SELECT count(*) FROM StudentNote WHERE PersonId = 7 AND ClientId = 2 AND Note = 'Needs ''extra'' "
                    "help' AND UserName = 'coach' AND SyncComplete = 0"),
              1);
}

// ---- writes that belong together -------------------------------------------

namespace {
// Builds one complete new-person save: person -1, contact -1 and two medical conditions. The dates
// are deliberately slashed.
NewPersonSave newPerson()
{
    NewPersonSave s;
    s.dateAdded = "2026/03/12";
    s.dateOfBirth = QString("2012/03/09");
    s.email = QString("ada@example.test");
    s.firstName = "Ada";
    s.surname = "Lovelace";
    s.genderId = 2;
    s.personId = -1;
    s.roleId = 14;
    s.clientId = 1;
    s.emergencyContact = NewPersonSave::Contact{"Mary Lovelace", -1, "07700900001", QString("Mother")};
    // MedicalId 4 is written after 3, which lets the trigger in the all-or-nothing test fail the
    // save partway through.
    s.medicalConditionIds = {3, 4};
    return s;
}
}

TEST_F(QueryTest, NewPersonSaveWritesEverything)
{
    performSaveNewPerson(db(), newPerson());
    EXPECT_EQ(count("SELECT count(*) FROM Person WHERE PersonId = -1 AND SyncComplete = 0"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PersonNew WHERE PersonId = -1 AND ClientId = 1"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM EmergencyContact WHERE PersonId = -1"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM MedicalCondition WHERE PersonId = -1"), 2);
}

TEST_F(QueryTest, NewPersonSaveIsAllOrNothing)
{
    // The last write of the save fails, as on a full disk.
    exec("CREATE TRIGGER failMedical BEFORE INSERT ON MedicalCondition WHEN NEW.MedicalId = 4 "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The failure surfaces as DatabaseError, and every table is empty afterwards. The Person,
    // PersonNew, contact and first medical rows were all rolled back.
    EXPECT_THROW(performSaveNewPerson(db(), newPerson()), DatabaseError);
    EXPECT_EQ(count("SELECT count(*) FROM Person"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM PersonNew"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM EmergencyContact"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM MedicalCondition"), 0);
    // A retry after the fault writes it all, once.
    exec("DROP TRIGGER failMedical");
    // After the rollback the retry starts clean, giving exactly two medical rows rather than three
    // or four.
    performSaveNewPerson(db(), newPerson());
    EXPECT_EQ(count("SELECT count(*) FROM MedicalCondition"), 2);
}

TEST_F(QueryTest, NewPersonSaveNeverReplacesARowThatTookItsIdsMeanwhile)
{
    // Two forms opened before either saved: both were given -1 for the person and the contact.
    performSaveNewPerson(db(), newPerson());
    // Carries the same -1 ids as the first save, now taken. The second save is expected to land on
    // -2 for both the person and the contact.
    NewPersonSave second = newPerson();
    second.firstName = "Grace";
    second.surname = "Hopper";
    second.emergencyContact->contactName = "Walter Hopper";
    // Only condition 5, so the per-person counts show which save each medical row belongs to.
    second.medicalConditionIds = { 5 };
    performSaveNewPerson(db(), second);

    EXPECT_EQ(count("SELECT count(*) FROM Person WHERE PersonId = -1 AND FirstName = 'Ada' AND SyncComplete = 0"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Person WHERE PersonId = -2 AND FirstName = 'Grace' AND SyncComplete = 0"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM PersonNew WHERE PersonId IN (-1, -2)"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM EmergencyContact WHERE EmergencyContactId = -1 AND PersonId = -1 "
                    "AND ContactName = 'Mary Lovelace'"),
        1);
    EXPECT_EQ(count("SELECT count(*) FROM EmergencyContact WHERE EmergencyContactId = -2 AND PersonId = -2 "
                    "AND ContactName = 'Walter Hopper'"),
        1);
    EXPECT_EQ(count("SELECT count(*) FROM MedicalCondition WHERE PersonId = -1"), 2);
    EXPECT_EQ(count("SELECT count(*) FROM MedicalCondition WHERE PersonId = -2 AND MedicalId = 5"), 1);
}

struct CrossCase
{
    const char *label;
    bool prospect;
    bool sessionOnly;
    bool attended;
    // Expected row counts for person 7 in SessionPerson (unsynced), Attendance and the new
    // appointment.
    qint64 sessionPeople;
    qint64 attendances;
    qint64 appointments;
};

class CrossTraining : public QueryParamTest<CrossCase>
{
};

TEST_P(CrossTraining, WritesTheAdditionInOneGo)
{
    const CrossCase &c = GetParam();
    // An unrelated appointment at -3 makes the new prospect appointment take -4.
    appointment(-3, 50, 200, kDate, 0);
    CrossTrainingMark m{100, 7, c.sessionOnly, kDate, c.prospect, "Kids' Karate", "17:00 - 18:00", 2, c.attended};
    performCrossTrainingMark(db(), m);
    EXPECT_EQ(count("SELECT count(*) FROM SessionPerson WHERE PersonId = 7 AND SyncComplete = 0"), c.sessionPeople);
    // An attendance row stores Booked as the inverse of Attended: attended gives {1,0}, not
    // attended gives {0,1}.
    EXPECT_EQ(count("SELECT count(*) FROM Attendance WHERE PersonId = 7 AND Attended = ? AND Booked = ?",
                    {qint64(c.attended), qint64(!c.attended)}),
              c.attendances);
    EXPECT_EQ(count("SELECT count(*) FROM Appointment WHERE PersonId = 7 AND AppointmentId = -4 AND Attended = ? AND "
                    "AppointmentName = 'Kids'' Karate' AND ClientId = 2",
                    {qint64(c.attended)}),
              c.appointments);
}

// Prospects only get an appointment, even with sessionOnly set. Students marked permanently get a
// SessionPerson and an Attendance row. Session-only students get only Attendance.
INSTANTIATE_TEST_SUITE_P(Cases, CrossTraining,
                         ::testing::Values(CrossCase{"ProspectYes", true, false, true, 0, 0, 1},
                                           CrossCase{"ProspectNo", true, true, false, 0, 0, 1},
                                           CrossCase{"StudentPermanentlyYes", false, false, true, 1, 1, 0},
                                           CrossCase{"StudentPermanentlyNo", false, false, false, 1, 1, 0},
                                           CrossCase{"StudentSessionOnlyYes", false, true, true, 0, 1, 0}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(QueryTest, CrossTrainingPermanentlyIsAllOrNothing)
{
    exec("CREATE TRIGGER failAttendance BEFORE INSERT ON Attendance BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    CrossTrainingMark m{100, 7, false, kDate, false, "Karate", "17:00 - 18:00", 2, true};
    // Attendance inserts always abort here, and the earlier SessionPerson insert must roll back
    // with it.
    EXPECT_THROW(performCrossTrainingMark(db(), m), DatabaseError);
    EXPECT_EQ(count("SELECT count(*) FROM SessionPerson"), 0);
}

// ---- through the manager ----------------------------------------------------

TEST_F(QueryTest, ManagerWritesForwardAndFailuresReachTheCaller)
{
    occurrence(100, kDate, QVariant(), "Juniors");
    exec("DROP TABLE PersonNew"); // every write of PersonNew now fails
    m_db.reset();
    SQLiteManager manager;
    runSync(manager.initialize(m_path));
    runSync(manager.markAttendance(1, 7, kDate, 100));
    runSync(manager.markAppointment(1, 8, kDate, 100));
    // With PersonNew dropped, this and the next save fail, and the DatabaseError reaches the
    // caller through runSync.
    EXPECT_THROW(runSync(manager.addPersonNew(1, -1, std::nullopt, std::nullopt)), DatabaseError);
    EXPECT_THROW(runSync(manager.saveNewPerson(newPerson())), DatabaseError);
    // The attendance and appointment marks left unsynced rows, so there is data to upload.
    EXPECT_TRUE(runSync(manager.anyDataToUpload()));
    runSync(manager.close());
    m_db = SqliteDatabase::open(m_path);
    EXPECT_EQ(count("SELECT count(*) FROM Attendance WHERE PersonId = 7 AND Attended = 1"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Appointment WHERE PersonId = 8 AND SessionTime = '' AND Attended = 1"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM Person"), 0); // the failed save left nothing behind
}
