// Every server answer that is written into a local row writes only what it
// carries: a field it does not hold keeps the value stored before it.
#include "sync_fixture.h"

#include "api/add_api_person.h"
#include "api/login_token_refresh.h"
#include "sync/sync_run.h"
#include "sync/uploads/upload_steps.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <functional>

namespace {

constexpr qint64 kServerPersonId = 900001; // the stand-in's first new person

// A stored person with every field filled.
void seedWholePerson(SqliteDatabase &db, qint64 id, qint64 syncComplete)
{
    // Every column gets a non-null value, so any column an answer blanks or rewrites shows up as a
    // difference. The caller passes SyncComplete: 1 for a synced row, or 0 for one that waits for
    // upload, as the NewPersonAnswer case does with id -1.
    db.execute("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, AgreementNo, DateOfBirth, "
               "DateAdded, Email, Status, EmailOptIn, Phone, PhoneOptIn, Source, ImageUrl, PhotoConsent, "
               "SyncComplete, MissedPayment, DateLeft) "
               "VALUES (?, 14, 2, 'Ada', 'Lovelace', 'AG-7', '2010-05-12', '2021-09-01', 'ada@example.org', 1, 0, "
               "'07123456789', 0, 'Web', 'https://photos.example/old.jpg', 1, ?, 1, '2030-01-01')",
        { id, syncComplete });
    // Only a negative id, such as the -1 of the NewPersonAnswer case, also gets a PersonNew row
    // (client 3, stage 4, no source) beside its Person row; a positive id is seeded as a plain
    // Person row.
    if (id < 0)
        db.execute("INSERT INTO PersonNew (PersonId, ClientId, SourceId, StageId) VALUES (?, 3, NULL, 4)", { id });
}

// One case of the table. seed stores a single row and scripts the server's reply, beforeSql reads
// the row, run drives the step whose answer lands in it, and afterSql reads it back. Every column
// of the earlier row that is not named in written must then come back with the same value.
struct AnswerCase
{
    // Doubles as the generated test name, so it may hold only letters, digits and underscores, as
    // gtest requires of parameter names.
    const char *name;
    // Takes the database and the server together, so a case can store its row and script the reply
    // its step will get before anything runs.
    std::function<void(SqliteDatabase &, StandInServer &)> seed;
    // The stored row before and after (one row).
    const char *beforeSql;
    // Differs from beforeSql only where the step gives the row a new key: NewPersonAnswer reads
    // PersonId -1 before and 900001 after.
    const char *afterSql;
    // Runs the step whose answer is written.
    std::function<void()> run;
    // The columns the answer carries (or the step itself sets): only these may change.
    QSet<QString> written;
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

// Session 10 on 2026-12-15 matches the SessionId and date of the appointment rows that the two
// appointment cases seed right after it.
void seedSession(SqliteDatabase &db)
{
    db.execute("INSERT INTO SessionInstance (SessionId, SessionDate, SessionType, ClientId, Name, Time) "
               "VALUES (10, '2026-12-15', 1, 3, 'Juniors', '18:00')");
}

// An upload step alone (no import after it), against an answer that holds
// fields of its own, other than the row's.
std::function<void()> uploadStep(QCoro::Task<void> (*step)(SyncRun &, QString))
{
    // Captures the step's function pointer by value, so the returned callable still works after
    // uploadStep returns. Each call builds its own SyncRun, so one case's failure state never
    // reaches another.
    return [step] {
        SyncRun run(3);
        // runSync drives the coroutine to its end, so the run's failure state is final by the time
        // it is checked.
        runSync(step(run, QString::fromLatin1(SyncFixture::kToken)));
        // A failed step could leave the row untouched and pass the column check without any answer
        // being written, so the step must also come back without failure.
        EXPECT_FALSE(run.hadFailure());
    };
}

// Every id and value here differs from what the upload cases seed (personId 99 against 5,
// sessionId 98 against 10, the note text against theirs). A step that copied any of these fields
// into its row would therefore show as a changed column.
constexpr const char *kAnswerOfItsOwn = R"({"personId": 99, "sessionId": 98, "appointmentDate": "2030-01-01",
    "attended": false, "booked": false, "status": 13, "note": "other words", "medicalConditionId": 97,
    "clientId": 96, "createdDate": "2030-01-01T00:00:00"})";

// Feeds a person answer straight into addApiPerson through ApiPersonStruct::fromMap, with no
// request made. Text that is not a JSON object reaches fromMap as an empty object.
void storePhotoAnswer(const char *json)
{
    runSync(addApiPerson(ApiPersonStruct::fromMap(QJsonDocument::fromJson(json).object())));
}

// Columns that every person case lets change besides the fields its answer carries. The seed
// stores 0 for both opt-ins and the caller's state for SyncComplete, and a stored person answer
// may reset these three.
const QSet<QString> kPersonKeepsItsOwn { QStringLiteral("EmailOptIn"), QStringLiteral("PhoneOptIn"),
    QStringLiteral("SyncComplete") };

// Each case seeds a full row, drives one step, and lists in written the only columns allowed to
// move. An empty set means the answer must leave its row exactly as it was.
std::vector<AnswerCase> answers()
{
    return {
        // The nine fields a photo answer was once checked for, and none of the contact and dates.
        { "PhotoAnswerWithoutContactOrDates",
            [](SqliteDatabase &db, StandInServer &) { seedWholePerson(db, 1234, 1); },
            "SELECT * FROM Person WHERE PersonId = 1234", "SELECT * FROM Person WHERE PersonId = 1234",
            [] {
                // Of the nine fields, lastName maps to Surname, personRoles to RoleId,
                // personStatus to Status, hasOutstandingPayment to MissedPayment and
                // portraitImageUrl to ImageUrl. Email, Phone, DateOfBirth, DateAdded, DateLeft,
                // AgreementNo and Source are absent from the answer and must keep their seeded
                // values.
                storePhotoAnswer(R"({"personId": 1234, "firstName": "Ada", "lastName": "King", "personRoles": [14],
                    "personStatus": 1, "genderId": 2, "photoConsent": true, "hasOutstandingPayment": false,
                    "portraitImageUrl": "https://photos.example/new.jpg"})");
            },
            kPersonKeepsItsOwn
                + QSet<QString> { "RoleId", "FirstName", "Surname", "Status", "GenderId", "PhotoConsent",
                    "MissedPayment", "ImageUrl" } },
        { "PhotoAnswerWithItsIdAndPhotoOnly",
            [](SqliteDatabase &db, StandInServer &) { seedWholePerson(db, 1234, 1); },
            "SELECT * FROM Person WHERE PersonId = 1234", "SELECT * FROM Person WHERE PersonId = 1234",
            [] { storePhotoAnswer(R"({"personId": 1234, "portraitImageUrl": "https://photos.example/new.jpg"})"); },
            kPersonKeepsItsOwn + QSet<QString> { "ImageUrl" } },
        { "SettingsAnswerWithoutAValue",
            [](SqliteDatabase &db, StandInServer &server) {
                // The answer names this row's client and key but carries no value. Since written
                // is empty, the stored Value must survive unchanged.
                db.execute("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (5, 'AppVersion', '1.5.5.12')");
                // This array is what importAppSettings reads from /api/applicationsetting in this
                // case.
                server.setData("/api/applicationsetting",
                    QJsonArray { QJsonObject { { "clientId", 5 }, { "key", "AppVersion" } } });
            },
            "SELECT * FROM AppSetting", "SELECT * FROM AppSetting",
            [] { EXPECT_EQ(runSync(importAppSettings()), "Success"); }, {} },
        { "SettingsAnswerWithoutASchool",
            [](SqliteDatabase &db, StandInServer &server) {
                // The answer has the key and an empty value but no clientId. Since written is
                // empty, even that empty value must not replace logo.png in the row stored under
                // ClientId 0.
                db.execute("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (0, 'CompanyLogo', 'logo.png')");
                server.setData("/api/applicationsetting",
                    QJsonArray { QJsonObject { { "key", "CompanyLogo" }, { "value", "" } } });
            },
            "SELECT * FROM AppSetting", "SELECT * FROM AppSetting",
            [] { EXPECT_EQ(runSync(importAppSettings()), "Success"); }, {} },
        { "SettingsAnswerWithoutAKey",
            [](SqliteDatabase &db, StandInServer &server) {
                // A stored row under an empty key. The answer carries a client and an empty value
                // but no key, and must not be matched to this row or empty its Value.
                db.execute("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (5, '', 'kept')");
                server.setData("/api/applicationsetting", QJsonArray { QJsonObject { { "clientId", 5 }, { "value", "" } } });
            },
            "SELECT * FROM AppSetting", "SELECT * FROM AppSetting",
            [] { EXPECT_EQ(runSync(importAppSettings()), "Success"); }, {} },
        // The new person's answer is its id: the person's fields stay as typed here.
        { "NewPersonAnswer", [](SqliteDatabase &db, StandInServer &) { seedWholePerson(db, -1, 0); },
            "SELECT * FROM Person WHERE PersonId = -1",
            "SELECT * FROM Person WHERE PersonId = 900001", [] { runSync(backgroundSync(1)); },
            { "PersonId", "SyncComplete" } },
        // An attendance answer that holds fields of its own changes nothing but the row's state.
        { "AttendanceAnswer",
            [](SqliteDatabase &db, StandInServer &server) {
                // SyncComplete 0 makes the check-in wait, so backgroundSync(1) sends it up with
                // the PUT scripted below. The answer's attended and booked values of false must
                // not overwrite the stored 1 and 1.
                db.execute("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
                           "VALUES (5, 10, '2026-12-15', 1, 1, 0)");
                server.script("PUT", "/api/attendance",
                    ScriptedReply::withBody(R"({"personId": 5, "attended": false, "booked": false})"));
            },
            "SELECT * FROM Attendance", "SELECT * FROM Attendance", [] { runSync(backgroundSync(1)); },
            { "SyncComplete" } },
        // A created appointment's answer gives it the server's id, and nothing else of the answer.
        { "NewAppointmentAnswer",
            [](SqliteDatabase &db, StandInServer &server) {
                seedSession(db);
                // This appointment has id -1 and goes up by the POST scripted below, while the
                // next case's 77 goes up by PATCH. Only the POST answer's appointmentId 777 may
                // replace the key; the answer's person, session, date, client and type must not
                // land.
                db.execute("INSERT INTO Appointment VALUES (-1, 3, 5, 10, 'Trial', '2026-12-15', '18:00', 1, 0)");
                server.script("POST", "/api/appointment",
                    ScriptedReply::withBody(R"({"appointmentId": 777, "personId": 99, "sessionId": 98,
                        "appointmentDate": "2030-01-01", "attended": false, "clientId": 96, "type": "Other"})"));
            },
            "SELECT * FROM Appointment", "SELECT * FROM Appointment", uploadStep(uploadAppointments),
            { "AppointmentId", "SyncComplete" } },
        { "AppointmentStatusAnswer",
            [](SqliteDatabase &db, StandInServer &server) {
                seedSession(db);
                db.execute("INSERT INTO Appointment VALUES (77, 3, 5, 10, 'Trial', '2026-12-15', '18:00', 1, 0)");
                // The PATCH answer is kAnswerOfItsOwn, which holds no appointmentId at all, so the
                // row keeps 77 and every other column.
                server.script("PATCH", "/api/appointment", ScriptedReply::withBody(kAnswerOfItsOwn));
            },
            "SELECT * FROM Appointment", "SELECT * FROM Appointment", uploadStep(uploadAppointments),
            { "SyncComplete" } },
        { "BookingAnswer",
            [](SqliteDatabase &db, StandInServer &server) {
                // Person 5 booked onto session 10, waiting in state 0 so the booking upload sends
                // it.
                db.execute("INSERT INTO SessionPerson VALUES (10, 5, 0)");
                server.script("POST", "/api/session/*/person", ScriptedReply::withBody(kAnswerOfItsOwn));
            },
            "SELECT * FROM SessionPerson", "SELECT * FROM SessionPerson", uploadStep(uploadSessionPerson),
            { "SyncComplete" } },
        { "MedicalConditionAnswer",
            [](SqliteDatabase &db, StandInServer &server) {
                db.execute("INSERT INTO MedicalCondition VALUES (5, 8, 0)");
                server.script("POST", "/api/medicalcondition", ScriptedReply::withBody(kAnswerOfItsOwn));
            },
            "SELECT * FROM MedicalCondition", "SELECT * FROM MedicalCondition",
            [] {
                // Built inline rather than through uploadStep, because uploadMedicalConditions
                // takes only the run, without the token the other upload steps receive.
                SyncRun run(3);
                runSync(uploadMedicalConditions(run));
                EXPECT_FALSE(run.hadFailure());
            },
            { "SyncComplete" } },
        { "StudentNoteAnswer",
            [](SqliteDatabase &db, StandInServer &server) {
                db.execute("INSERT INTO StudentNote VALUES (5, 3, '2026-12-15T10:00:00', 'Knee strapped', 'kiosk', 0)");
                server.script("POST", "/api/person/*/note", ScriptedReply::withBody(kAnswerOfItsOwn));
            },
            "SELECT * FROM StudentNote", "SELECT * FROM StudentNote", uploadStep(uploadStudentNote),
            { "SyncComplete" } },
        { "SessionNoteAnswer",
            [](SqliteDatabase &db, StandInServer &server) {
                db.execute("INSERT INTO SessionNote VALUES (10, '2026-12-15T10:00:00', 'Mats out', 'kiosk', 0)");
                server.script("POST", "/api/session/*/note", ScriptedReply::withBody(kAnswerOfItsOwn));
            },
            "SELECT * FROM SessionNote", "SELECT * FROM SessionNote", uploadStep(uploadSessionNote),
            { "SyncComplete" } },
        // (An accepted emergency contact leaves the device: its server copy comes with the import,
        // so its answer writes nothing into a row.)
    };
}

// Each case from answers() runs as its own test on a freshly built SyncFixture.
class AnswerKeepsFields : public SyncFixture, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(AnswerKeepsFields, ItDoesNotCarry)
{
    const AnswerCase &c = GetParam();
    c.seed(*raw(), server);
    const QList<SqliteRow> before = raw()->query(c.beforeSql);
    // Exactly one row must exist before the step, so the comparison walks a single known row. A
    // seed that stored none, or several, fails here rather than comparing the wrong row.
    ASSERT_EQ(before.size(), 1);
    c.run();
    const QList<SqliteRow> after = raw()->query(c.afterSql);
    // A step that deletes the row, or rekeys it to something afterSql does not look for, fails
    // here instead of being compared against nothing.
    ASSERT_EQ(after.size(), 1) << "the answer's row is gone";
    // Walks the columns of the earlier row. Each column the case lists in written is skipped, and
    // every other must match exactly, NULL included.
    for (const auto &[column, value] : before.first().data()) {
        if (c.written.contains(column))
            continue;
        EXPECT_EQ(after.first().value(column), value) << column.toStdString() << " was changed";
    }
}

// Builds one test per case, named after its name field, e.g.
// Table/AnswerKeepsFields.ItDoesNotCarry/PhotoAnswerWithItsIdAndPhotoOnly.
INSTANTIATE_TEST_SUITE_P(
    Table, AnswerKeepsFields, ::testing::ValuesIn(answers()), [](const auto &info) { return std::string(info.param.name); });

} // namespace
