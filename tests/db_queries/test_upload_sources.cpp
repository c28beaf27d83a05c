/*
 * Checks which rows the upload-source queries select. For each SyncComplete state, SetUp inserts
 * one row for person 5 and one for person -2 in every per-person table, and the tests expect only
 * state-2 rows of person 5 to come back. Further tests cover new people joined to their PersonNew
 * row, appointments whose occurrence is missing, and SQLiteManager returning the same query
 * results through its coroutine methods.
 */
#include "query_fixture.h"

#include "db/queries/upload_source_queries.h"
#include "db/sqlite_manager.h"
#include "support/run_sync.h"

// Every upload source, with one row per state and per kind of person id.
struct StateCase
{
    // state is written into every row's SyncComplete; selected tells whether one row per query is
    // expected.
    qint64 state;
    bool selected;
};

void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << "state " << c.state;
}

class UploadState : public QueryParamTest<StateCase>
{
};

TEST_P(UploadState, OnlyRowsTakenForUploadOfPeopleWithAServerId)
{
    const qint64 s = GetParam().state;
    const int expected = GetParam().selected ? 1 : 0;
    // Occurrence 100 belongs to client 3, which the appointment's clientId is later checked
    // against.
    occurrence(100, "2026-03-12", "10:00 - 11:00", "Juniors", 3);
    // Ids are derived from the person id: appointment 50 and -20, emergency contact 500 and -200.
    for (qint64 pid : {qint64(5), qint64(-2)}) {
        attendance(pid, 100, "2026-03-12", 1, 0, s);
        appointment(pid * 10, pid, 100, "2026-03-12", 0, "Trial", "10:00 - 11:00", 1, s);
        sessionPerson(100, pid, s);
        exec("INSERT INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Relation, Phone, SyncComplete) "
             "VALUES (?, ?, 'C', NULL, '0', ?)",
             {pid * 100, pid, s});
        exec("INSERT INTO MedicalCondition (PersonId, MedicalId, SyncComplete) VALUES (?, 3, ?)", {pid, s});
        exec("INSERT INTO StudentNote (PersonId, ClientId, CreatedDate, Note, UserName, SyncComplete) "
             "VALUES (?, 1, '2026-03-12T10:00:00', 'n', 'u', ?)",
             {pid, s});
    }
    // A session note has no person id, so it is inserted once per state.
    exec("INSERT INTO SessionNote (SessionId, CreatedDate, Note, UserName, SyncComplete) "
         "VALUES (100, '2026-03-12T10:00:00', 'n', 'u', ?)",
         {s});
    EXPECT_EQ(performLocalAttendances(db()).size(), expected);
    EXPECT_EQ(performLocalAppointments(db()).size(), expected);
    EXPECT_EQ(performLocalSessionPerson(db()).size(), expected);
    EXPECT_EQ(performLocalEmergencyContact(db()).size(), expected);
    EXPECT_EQ(performLocalMedicalCondition(db()).size(), expected);
    EXPECT_EQ(performLocalStudentNotes(db()).size(), expected);
    EXPECT_EQ(performLocalSessionNotes(db()).size(), expected);
    if (GetParam().selected) {
        EXPECT_EQ(performLocalAttendances(db())[0].personId(), 5);
        const auto ap = performLocalAppointments(db())[0];
        // 50 is the appointment id of person 5 (5 * 10).
        EXPECT_EQ(ap.appointmentId(), 50);
        EXPECT_EQ(ap.clientId(), 3); // the occurrence's school
        EXPECT_EQ(ap.value("AppointmentName").toString(), "Trial");
        EXPECT_EQ(performLocalEmergencyContact(db())[0].relation(), std::nullopt);
        EXPECT_EQ(performLocalStudentNotes(db())[0].createdDate(), "2026-03-12T10:00:00");
        EXPECT_EQ(performLocalSessionNotes(db())[0].sessionId(), 100);
    }
}

// Only state 2 is expected to be selected; 0, 1, 4 and 400 check the states around it and one far
// off.
INSTANTIATE_TEST_SUITE_P(Cases, UploadState,
                         ::testing::Values(StateCase{0, false}, StateCase{1, false}, StateCase{2, true},
                                           StateCase{4, false}, StateCase{400, false}),
                         [](const auto &info) { return "State" + std::to_string(info.param.state); });

TEST_F(QueryTest, NewPeopleAreSelectedWithTheirLocalIdAndPersonNewRow)
{
    // Person -1 has a PersonNew row, -2 has none, and 3 has one but a positive id; only -1 is
    // expected back.
    person(-1, "Ada", "Lovelace", "2012-03-09", 16, 1, QVariant(), 2);
    person(-2, "No", "PersonNew", QVariant(), 14, 1, QVariant(), 2);
    person(3, "Old", "Person", QVariant(), 14, 1, QVariant(), 1);
    exec("INSERT INTO PersonNew (PersonId, ClientId, SourceId, StageId) VALUES (-1, 2, NULL, NULL), (3, 1, 1, 1)");
    const auto rows = performLocalStudents(db());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].personId(), -1);
    // ClientId 2 comes from the PersonNew row, and the null StageId and SourceId there come back
    // as nullopt.
    EXPECT_EQ(rows[0].clientId(), 2);
    EXPECT_EQ(rows[0].firstName(), "Ada");
    EXPECT_EQ(rows[0].dateOfBirth(), "2012-03-09");
    EXPECT_EQ(rows[0].roleId(), 16);
    EXPECT_EQ(rows[0].stageId(), std::nullopt);
    EXPECT_EQ(rows[0].sourceId(), std::nullopt);
    QStringList columns;
    for (const auto &c : rows[0].data())
        columns << c.first;
    // The exact set and order of columns an uploaded student carries.
    EXPECT_EQ(columns, QStringList({"PersonId", "GenderId", "FirstName", "Surname", "AgreementNo", "DateOfBirth",
                                    "Email", "Phone", "EmailOptIn", "PhoneOptIn", "RoleId", "ClientId",
                                    "PhotoConsent", "StageId", "SourceId"}));
}

TEST_F(QueryTest, AppointmentsWithoutTheirOccurrenceWait)
{
    // The appointment refers to session 100, but no occurrence exists for it, so it is left out
    // even in state 2.
    appointment(-1, 5, 100, "2026-03-12", 0, "Trial", "10:00 - 11:00", 1, 2);
    EXPECT_TRUE(performLocalAppointments(db()).isEmpty());
}

TEST_F(QueryTest, ManagerUploadSourcesForward)
{
    attendance(5, 100, "2026-03-12", 1, 1, 2);
    // The fixture's connection is dropped so the manager can open the same file at m_path by
    // itself.
    m_db.reset();
    SQLiteManager manager;
    runSync(manager.initialize(m_path));
    const auto rows = runSync(manager.localAttendances());
    ASSERT_EQ(rows.size(), 1);
    // Booked was inserted as 1 and must come through the manager unchanged.
    EXPECT_EQ(rows[0].booked(), 1);
    EXPECT_TRUE(runSync(manager.localStudents()).isEmpty());
}
