#include "sync_fixture.h"
#include "support/child_process.h"
#include "sync/uploads/lost_creates.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Server-side ids the stand-in hands out first.
constexpr qint64 kServerPersonId = 900001;
constexpr qint64 kServerAppointmentId = 700001;

void seedSession(SqliteDatabase &db)
{
    db.execute("INSERT OR IGNORE INTO SessionInstance (SessionId, SessionDate, SessionType, ClientId, Name, Time) "
               "VALUES (10, '2026-12-15', 1, 3, 'Juniors', '18:00')");
}

void seedNewPerson(SqliteDatabase &db, qint64 id = -1)
{
    db.execute("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, DateOfBirth, Email, Status, "
               "EmailOptIn, Phone, PhoneOptIn, PhotoConsent, SyncComplete) "
               "VALUES (?, 14, 1, 'Ann', 'Lee', '2010-05-12', 'ann@example.org', 1, 1, '07123456789', 0, 1, 0)",
               {id});
    db.execute("INSERT INTO PersonNew (PersonId, ClientId, SourceId, StageId) VALUES (?, 3, NULL, 4)", {id});
}

enum class Answer { Ok, BadRequest, Unprocessable, ServerError, Dropped, Unanswered, Reset, Timeout };

const char *answerName(Answer a)
{
    switch (a) {
    case Answer::Ok: return "200";
    case Answer::BadRequest: return "400";
    case Answer::Unprocessable: return "422";
    case Answer::ServerError: return "500";
    case Answer::Dropped: return "Dropped";
    case Answer::Unanswered: return "Unanswered";
    case Answer::Reset: return "Reset";
    case Answer::Timeout: return "Timeout";
    }
    return "";
}

ScriptedReply replyFor(Answer a)
{
    switch (a) {
    case Answer::Ok: return ScriptedReply{}; // the endpoint's usual answer
    case Answer::BadRequest: return ScriptedReply::withStatus(400);
    case Answer::Unprocessable: return ScriptedReply::withStatus(422);
    case Answer::ServerError: return ScriptedReply::withStatus(500);
    case Answer::Dropped: return ScriptedReply::dropped();
    // Read and stored, then closed before any answer: the one case an HTTP client may resend by itself.
    case Answer::Unanswered: return ScriptedReply::closedUnanswered();
    case Answer::Reset: return ScriptedReply::abortedUnanswered();
    case Answer::Timeout: return ScriptedReply::hanging();
    }
    return {};
}

// One kind of upload: its waiting row, its endpoint, where its row ends up.
struct UploadKind
{
    const char *name;
    QByteArray method;
    QString path;
    std::function<void(SqliteDatabase &)> seed;
    // The uploaded row's state; nullopt once it is gone.
    const char *stateSql;
    std::optional<qint64> afterOk;  // 1, or gone
    std::optional<qint64> after422; // 2 (undecided), or gone
};

const UploadKind kKinds[] = {
    {"Person", "POST", "/api/person", [](SqliteDatabase &db) { seedNewPerson(db); },
     "SELECT SyncComplete FROM Person", 1, 2},
    {"Attendance", "PUT", "/api/attendance",
     [](SqliteDatabase &db) { db.execute("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)"); },
     "SELECT SyncComplete FROM Attendance", 1, 2},
    {"NewAppointment", "POST", "/api/appointment",
     [](SqliteDatabase &db) {
         seedSession(db);
         db.execute("INSERT INTO Appointment VALUES (-1, 3, 5, 10, 'Trial', '2026-12-15', '18:00', 1, 0)");
     },
     "SELECT SyncComplete FROM Appointment WHERE PersonId = 5", 1, std::nullopt},
    {"AppointmentStatus", "PATCH", "/api/appointment",
     [](SqliteDatabase &db) {
         seedSession(db);
         db.execute("INSERT INTO Appointment VALUES (77, 3, 5, 10, 'Trial', '2026-12-15', '18:00', 1, 0)");
     },
     "SELECT SyncComplete FROM Appointment WHERE AppointmentId = 77", 1, 2},
    {"SessionBooking", "POST", "/api/session/*/person",
     [](SqliteDatabase &db) { db.execute("INSERT INTO SessionPerson VALUES (10, 5, 0)"); },
     "SELECT SyncComplete FROM SessionPerson", 1, 2},
    {"EmergencyContact", "POST", "/api/emergencycontact",
     [](SqliteDatabase &db) { db.execute("INSERT INTO EmergencyContact VALUES (-1, 5, 'Bo Lee', 'Father', '0712', 0)"); },
     // The device's own row (the server's copy comes with the import, under the server's id).
     "SELECT SyncComplete FROM EmergencyContact WHERE EmergencyContactId < 0", std::nullopt, 2},
    {"MedicalCondition", "POST", "/api/medicalcondition",
     [](SqliteDatabase &db) { db.execute("INSERT INTO MedicalCondition VALUES (5, 8, 0)"); },
     "SELECT SyncComplete FROM MedicalCondition", 1, 2},
    {"StudentNote", "POST", "/api/person/*/note",
     [](SqliteDatabase &db) {
         db.execute("INSERT INTO StudentNote VALUES (5, 3, '2026-12-15T10:00:00', 'Knee strapped', 'kiosk', 0)");
     },
     "SELECT SyncComplete FROM StudentNote", 1, 2},
    {"SessionNote", "POST", "/api/session/*/note",
     [](SqliteDatabase &db) {
         db.execute("INSERT INTO SessionNote VALUES (10, '2026-12-15T10:00:00', 'Mats out', 'kiosk', 0)");
     },
     "SELECT SyncComplete FROM SessionNote", 1, 2},
};

std::optional<qint64> expectedState(const UploadKind &k, Answer a)
{
    switch (a) {
    case Answer::Ok: return k.afterOk;
    case Answer::BadRequest: return 400;
    case Answer::Unprocessable: return k.after422;
    default: return 2;
    }
}

using UploadCase = std::tuple<int, Answer>;

} // namespace

// ---- every upload kind against every kind of answer

class UploadAnswers : public SyncFixture, public ::testing::WithParamInterface<UploadCase>
{
};

namespace {
// The session the kinds are seeded for, as the server lists it, so the run's imports keep it.
void serveTheSeededSession(StandInServer &server)
{
    server.setData("/api/session/instances",
                   QJsonArray{QJsonObject{{"sessionId", 10}, {"sessionDate", "2026-12-15"}, {"sessionType", 1},
                                          {"clientId", 3}, {"sessionName", "Juniors"}, {"startTime", "18:00:00"},
                                          {"endTime", "19:00:00"}}});
}
}

TEST_P(UploadAnswers, RowStateFollowsTheAnswerAndOnlyRowsAtTwoGoAgain)
{
    const UploadKind &kind = kKinds[std::get<0>(GetParam())];
    const Answer answer = std::get<1>(GetParam());
    kind.seed(*raw());
    server.script(kind.method, kind.path, replyFor(answer), 1);
    // And the booking once it has accepted it, so the run's imports keep it.
    serveTheSeededSession(server);
    if (answer == Answer::Ok)
        server.setData("/api/sessionperson", QJsonArray{QJsonObject{{"sessionId", 10}, {"personId", 5}}});

    sync(2);
    ASSERT_EQ(server.requestsTo(kind.method, kind.path).size(), 1);
    const std::optional<qint64> after = stateOf(kind.stateSql);
    EXPECT_EQ(after, expectedState(kind, answer));
    EXPECT_EQ(runSync(SQLiteManager::instance().anyDataToUpload()), after == 2);
    // A request without a decisive answer leaves the run incomplete.
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog WHERE SyncDate IS NOT NULL"), after == 2 ? 0 : 1);

    // A clean run sends exactly what was left at 2.
    server.clearScripts();
    server.clearRequests();
    // What it accepts now it lists (nothing of the first attempt was kept).
    server.setApplyUploads(true);
    sync(2);
    EXPECT_EQ(server.requestsTo(kind.method, kind.path).size(), after == 2 ? 1 : 0);
    if (after == 2) {
        EXPECT_EQ(stateOf(kind.stateSql), kind.afterOk);
    }
}

INSTANTIATE_TEST_SUITE_P(
        Kinds, UploadAnswers,
        ::testing::Combine(::testing::Range(0, int(std::size(kKinds))),
                           ::testing::Values(Answer::Ok, Answer::BadRequest, Answer::Unprocessable,
                                             Answer::ServerError, Answer::Dropped, Answer::Unanswered,
                                             Answer::Reset, Answer::Timeout)),
        [](const ::testing::TestParamInfo<UploadCase> &info) {
            return std::string(kKinds[std::get<0>(info.param)].name) + "_" + answerName(std::get<1>(info.param));
        });

// ---- a create whose answer was lost

// A create may have reached the server though its answer was lost: before it
// is sent again, the server's records of its kind are looked at, and a
// record with the row's natural key is taken for it, never made twice.
struct LostCreate
{
    const char *kind; // a name in kKinds
    const char *lookupPath; // where the server keeps that kind
    // How many records with the row's key the server holds.
    std::function<qsizetype(const StandInServer &)> held;
    // The kind's local rows once all is done, as "a|b;..." (ids of the server's as 1 for "above 0").
    const char *rowsSql;
    const char *rowsAfter;
    // A record at the server with the row's key, under `id` and `school` (where the kind has them).
    std::function<QJsonObject(qint64 id, qint64 school)> twin;
    // The same as a row of the device's own, in step, for the kinds with ids of their own.
    const char *knownSql = nullptr;
};

qsizetype heldWhere(const StandInServer &server, const char *path, const std::function<bool(const QJsonObject &)> &is)
{
    qsizetype n = 0;
    for (const QJsonValue &v : server.data(QString::fromLatin1(path)).toArray())
        n += is(v.toObject()) ? 1 : 0;
    return n;
}

const LostCreate kLostCreates[] = {
    {"Person", "/api/person",
     [](const StandInServer &s) {
         return heldWhere(s, "/api/person", [](const QJsonObject &p) {
             return p.value("firstName") == "Ann" && p.value("lastName") == "Lee";
         });
     },
     "SELECT group_concat((PersonId > 0) || '|' || SyncComplete, ';') FROM Person", "1|1",
     nullptr}, // people have a table of their own (test_lost_creates.cpp)
    {"NewAppointment", "/api/appointment",
     [](const StandInServer &s) {
         return heldWhere(s, "/api/appointment", [](const QJsonObject &a) {
             return a.value("sessionId").toInteger() == 10 && a.value("appointmentDate") == "2026-12-15"
                    && a.value("attendees")[0]["personId"].toInteger() == 5;
         });
     },
     "SELECT group_concat((AppointmentId > 0) || '|' || SyncComplete, ';') FROM Appointment", "1|1",
     [](qint64 id, qint64 school) {
         return QJsonObject{{"appointmentId", id}, {"clientId", school}, {"sessionId", 10},
                            {"appointmentDate", "2026-12-15"}, {"startTime", "18:00:00"}, {"endTime", "19:00:00"},
                            {"attendees", QJsonArray{QJsonObject{{"personId", 5}, {"status", 1}}}}};
     },
     "INSERT INTO Appointment VALUES (?, 3, 5, 10, 'Trial', '2026-12-15', '18:00', 1, 1)"},
    {"SessionBooking", "/api/sessionperson",
     [](const StandInServer &s) {
         return heldWhere(s, "/api/sessionperson", [](const QJsonObject &b) {
             return b.value("sessionId").toInteger() == 10 && b.value("personId").toInteger() == 5;
         });
     },
     "SELECT group_concat(SessionId || '|' || PersonId || '|' || SyncComplete, ';') FROM SessionPerson", "10|5|1",
     [](qint64, qint64) { return QJsonObject{{"sessionId", 10}, {"personId", 5}}; }},
    {"EmergencyContact", "/api/emergencycontact",
     [](const StandInServer &s) {
         return heldWhere(s, "/api/emergencycontact", [](const QJsonObject &c) {
             return c.value("forPersonId").toInteger() == 5 && c.value("contactName") == "Bo Lee";
         });
     },
     "SELECT group_concat((EmergencyContactId > 0) || '|' || SyncComplete, ';') FROM EmergencyContact", "1|1",
     [](qint64 id, qint64) {
         return QJsonObject{{"emergencyContactId", id}, {"forPersonId", 5}, {"contactName", "Bo Lee"},
                            {"relation", "Father"}, {"phoneNumber", "0712"}};
     },
     "INSERT INTO EmergencyContact VALUES (?, 5, 'Bo Lee', 'Father', '0712', 1)"},
    {"MedicalCondition", "/api/medicalcondition",
     [](const StandInServer &s) {
         return heldWhere(s, "/api/medicalcondition", [](const QJsonObject &c) {
             return c.value("personId").toInteger() == 5 && c.value("medicalConditionId").toInteger() == 8;
         });
     },
     "SELECT group_concat(PersonId || '|' || MedicalId || '|' || SyncComplete, ';') FROM MedicalCondition", "5|8|1",
     [](qint64, qint64) { return QJsonObject{{"personId", 5}, {"medicalConditionId", 8}}; }},
};

const UploadKind &uploadKind(const char *name)
{
    for (const UploadKind &k : kKinds)
        if (QByteArray(k.name) == name)
            return k;
    throw std::invalid_argument(name);
}

// How the first attempt ended, and whether the server stored it.
enum class Lost { CommittedThenDropped, ClosedUnanswered, Reset, NeverStored, LookupFails, ProcessEnded };

const char *lostName(Lost l)
{
    switch (l) {
    case Lost::CommittedThenDropped: return "CommittedThenDropped";
    case Lost::ClosedUnanswered: return "ClosedUnanswered";
    case Lost::Reset: return "Reset";
    case Lost::NeverStored: return "NeverStored";
    case Lost::LookupFails: return "LookupFails";
    case Lost::ProcessEnded: return "ProcessEnded";
    }
    return "";
}

using LostCase = std::tuple<int, Lost>;

class LostCreateAnswer : public SyncFixture, public ::testing::WithParamInterface<LostCase>
{
};

TEST_P(LostCreateAnswer, IsLookedUpAtTheServerBeforeItIsSentAgain)
{
    const LostCreate &c = kLostCreates[std::get<0>(GetParam())];
    const Lost lost = std::get<1>(GetParam());
    const UploadKind &kind = uploadKind(c.kind);
    // What the server accepts it keeps and serves, as a real server does.
    server.setApplyUploads(true);
    serveTheSeededSession(server);
    kind.seed(*raw());
    InstallationSettings::instance().httpTimeoutSeconds = 1; // a request that never ends stops after it
    const ScriptedReply first = lost == Lost::ClosedUnanswered ? ScriptedReply::closedUnanswered()
                                : lost == Lost::Reset          ? ScriptedReply::abortedUnanswered()
                                : lost == Lost::NeverStored    ? ScriptedReply::hanging()
                                                               : ScriptedReply::dropped();
    if (lost == Lost::ProcessEnded) {
        // Stored, and its process ended (killed, switched off) before the answer came.
        server.script(kind.method, kind.path, ScriptedReply::delayed(60000), 1);
        std::unique_ptr<ChildProcess> task = startBackgroundTask(QStringLiteral(R"({"track":2})"));
        QDeadlineTimer bound(20000);
        while (server.requestsTo(kind.method, kind.path).isEmpty() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        task->kill();
        task->waitForFinished(5000);
    } else {
        server.script(kind.method, kind.path, first, 1);
        sync(2);
    }
    ASSERT_EQ(server.requestsTo(kind.method, kind.path).size(), 1);
    ASSERT_EQ(stateOf(kind.stateSql), 2) << "no answer: the row waits";
    const bool stored = lost != Lost::NeverStored;
    ASSERT_EQ(c.held(server), stored ? 1 : 0);

    if (lost == Lost::LookupFails) {
        // The server cannot say what it holds: nothing is sent that could make a second record.
        server.script("GET", QString::fromLatin1(c.lookupPath), ScriptedReply::withStatus(500));
        sync(2);
        EXPECT_EQ(server.requestsTo(kind.method, kind.path).size(), 1);
        EXPECT_EQ(stateOf(kind.stateSql), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog WHERE SyncDate IS NOT NULL"), 0);
        server.clearScripts();
    }
    sync(2);
    EXPECT_EQ(server.requestsTo(kind.method, kind.path).size(), stored ? 1 : 2);
    EXPECT_EQ(c.held(server), 1) << "one record at the server for the one on the device";
    EXPECT_EQ(scalar(c.rowsSql).toString(), QString::fromLatin1(c.rowsAfter)) << "one row on the device, in step";
    EXPECT_FALSE(runSync(SQLiteManager::instance().anyDataToUpload()));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog WHERE SyncDate IS NOT NULL"), 1);
}

INSTANTIATE_TEST_SUITE_P(
        Kinds, LostCreateAnswer,
        ::testing::Combine(::testing::Range(0, int(std::size(kLostCreates))),
                           ::testing::Values(Lost::CommittedThenDropped, Lost::ClosedUnanswered, Lost::Reset,
                                             Lost::NeverStored, Lost::LookupFails, Lost::ProcessEnded)),
        [](const ::testing::TestParamInfo<LostCase> &info) {
            return std::string(kLostCreates[std::get<0>(info.param)].kind) + "_" + lostName(std::get<1>(info.param));
        });

// ---- a record with the row's key that is not the row's own

// Why a record with the row's key is not the row's own.
enum class Doubt {
    AnsweredBefore, // the first POST had an answer (500): nothing is looked for
    TwoAtTheServer, // two records with the key
    KnownBefore, // the device held it before the first attempt
    OtherSchool, // of another school
    ChangedBefore, // the server last changed it before the first attempt
};

const char *doubtName(Doubt d)
{
    switch (d) {
    case Doubt::AnsweredBefore: return "AnsweredWith500";
    case Doubt::TwoAtTheServer: return "TwoAtTheServer";
    case Doubt::KnownBefore: return "KnownBeforeTheAttempt";
    case Doubt::OtherSchool: return "OfAnotherSchool";
    case Doubt::ChangedBefore: return "ChangedBeforeTheAttempt";
    }
    return "";
}

using DoubtCase = std::pair<int, Doubt>;

std::vector<DoubtCase> doubtCases()
{
    std::vector<DoubtCase> out;
    for (int k = 0; k < int(std::size(kLostCreates)); ++k) {
        const LostCreate &c = kLostCreates[k];
        if (!c.twin)
            continue;
        for (Doubt d : {Doubt::AnsweredBefore, Doubt::TwoAtTheServer, Doubt::KnownBefore, Doubt::OtherSchool,
                        Doubt::ChangedBefore}) {
            const bool applies = d == Doubt::KnownBefore ? c.knownSql != nullptr
                                 : d == Doubt::OtherSchool ? QByteArray(c.kind) == "NewAppointment"
                                 // The bookings' request has no changed-since key: their records carry no time.
                                 : d == Doubt::ChangedBefore ? QByteArray(c.kind) != "SessionBooking"
                                                             : true;
            if (applies)
                out.push_back({k, d});
        }
    }
    return out;
}

class LostCreateInDoubt : public SyncFixture, public ::testing::WithParamInterface<DoubtCase>
{
protected:
    void addAtServer(const char *path, QJsonObject record, const QString &editedAt)
    {
        record.insert(StandInServer::kEditedAt, editedAt);
        QJsonArray all = server.data(QString::fromLatin1(path)).toArray();
        all.append(record);
        server.setData(QString::fromLatin1(path), all);
    }
};

TEST_P(LostCreateInDoubt, IsNotTakenAndTheCreateIsSentAgain)
{
    const LostCreate &c = kLostCreates[GetParam().first];
    const Doubt doubt = GetParam().second;
    const UploadKind &kind = uploadKind(c.kind);
    server.setApplyUploads(true);
    server.setKeepEditTimes(true);
    serveTheSeededSession(server);
    kind.seed(*raw());
    if (doubt == Doubt::KnownBefore)
        exec(c.knownSql, {555});
    if (doubt == Doubt::KnownBefore || doubt == Doubt::ChangedBefore)
        addAtServer(c.lookupPath, c.twin(555, 3), StandInServer::editTime(-3600));
    InstallationSettings::instance().httpTimeoutSeconds = 1;
    server.script(kind.method, kind.path,
                  doubt == Doubt::AnsweredBefore ? ScriptedReply::withStatus(500) : ScriptedReply::hanging(), 1);
    sync(2);
    ASSERT_EQ(server.requestsTo(kind.method, kind.path).size(), 1);
    ASSERT_TRUE(runSync(SQLiteManager::instance().anyDataToUpload()));

    // Meanwhile the server makes or changes records with the row's key.
    switch (doubt) {
    case Doubt::AnsweredBefore:
        addAtServer(c.lookupPath, c.twin(555, 3), StandInServer::editTime());
        break;
    case Doubt::TwoAtTheServer:
        addAtServer(c.lookupPath, c.twin(555, 3), StandInServer::editTime());
        addAtServer(c.lookupPath, c.twin(556, 3), StandInServer::editTime());
        break;
    case Doubt::KnownBefore: {
        QJsonArray all = server.data(QString::fromLatin1(c.lookupPath)).toArray();
        QJsonObject known = all.takeAt(0).toObject();
        known.insert(StandInServer::kEditedAt, StandInServer::editTime());
        all.append(known);
        server.setData(QString::fromLatin1(c.lookupPath), all);
        break;
    }
    case Doubt::OtherSchool:
        addAtServer(c.lookupPath, c.twin(555, 4), StandInServer::editTime());
        break;
    case Doubt::ChangedBefore:
        break;
    }
    server.clearScripts();
    sync(2);
    EXPECT_EQ(server.requestsTo(kind.method, kind.path).size(), 2) << "sent again";
    EXPECT_FALSE(runSync(SQLiteManager::instance().anyDataToUpload())) << "settled by the answer to its own create";
}

INSTANTIATE_TEST_SUITE_P(Kinds, LostCreateInDoubt, ::testing::ValuesIn(doubtCases()), [](const auto &info) {
    return std::string(kLostCreates[info.param.first].kind) + "_" + doubtName(info.param.second);
});

// ---- a row written again on the device after its create's answer was lost

// The record the lost create made holds what the row held then; what the row
// took since must still go up, and the record is the row's only when its key
// cannot have changed with it.
struct WrittenAgain
{
    const char *kind; // a name in kLostCreates
    // The device's own write of the row since (the kiosk's statement for it).
    std::function<void()> write;
    // The server holds what the device holds.
    std::function<bool(const StandInServer &)> inStep;
    // The run that sends it (contacts and conditions wait for a full one).
    int track = 1;
    // Its key may have changed with it: the create is sent again, and the
    // server holds the record made before as well (one to merge, not lost).
    bool sentAgain = false;
};

qint64 appointmentStatus(const StandInServer &s)
{
    for (const QJsonValue &a : s.data("/api/appointment").toArray())
        if (a["sessionId"].toInteger() == 10 && a["appointmentDate"] == "2026-12-15")
            return a["attendees"][0]["status"].toInteger();
    return -1;
}

const WrittenAgain kWrittenAgain[] = {
    // Checked in as it was made (13), then unmarked at the desk.
    {"NewAppointment", [] { runSync(SQLiteManager::instance().markAppointment(0, 5, "2026-12-15", 10)); },
     [](const StandInServer &s) { return appointmentStatus(s) == 1; }},
    {"SessionBooking", [] { runSync(SQLiteManager::instance().addSessionPerson(5, 10)); },
     [](const StandInServer &) { return true; }},
    {"MedicalCondition", [] { runSync(SQLiteManager::instance().addMedical(8, 5)); },
     [](const StandInServer &) { return true; }, 2},
    // Its telephone written anew: the record made before has the old one.
    {"EmergencyContact",
     [] { runSync(SQLiteManager::instance().addEmergencyContact("Bo Lee", -1, 5, "0799", QString("Father"))); },
     [](const StandInServer &s) {
         return heldWhere(s, "/api/emergencycontact", [](const QJsonObject &c) {
                    return c.value("forPersonId").toInteger() == 5 && c.value("phoneNumber") == "0799";
                }) == 1;
     },
     2, true},
};

void PrintTo(const WrittenAgain &w, std::ostream *os)
{
    *os << w.kind;
}

class LostCreateWrittenAgain : public SyncFixture, public ::testing::WithParamInterface<WrittenAgain>
{
};

TEST_P(LostCreateWrittenAgain, SendsWhatTheRowTookSince)
{
    const WrittenAgain &w = GetParam();
    const LostCreate *lost = nullptr;
    for (const LostCreate &c : kLostCreates)
        if (QByteArray(c.kind) == w.kind)
            lost = &c;
    ASSERT_NE(lost, nullptr);
    const UploadKind &kind = uploadKind(w.kind);
    server.setApplyUploads(true);
    server.setKeepEditTimes(true);
    serveTheSeededSession(server);
    kind.seed(*raw());
    // Stored, and the answer lost on the way.
    server.script(kind.method, kind.path, ScriptedReply::dropped(), 1);
    sync(w.track);
    ASSERT_EQ(stateOf(kind.stateSql), 2);
    ASSERT_EQ(lost->held(server), 1);

    w.write();
    sync(w.track);
    sync(w.track);
    EXPECT_EQ(lost->held(server), w.sentAgain ? 2 : 1) << "one record at the server for the one on the device";
    EXPECT_EQ(server.requestsTo(kind.method, kind.path).size(), w.sentAgain ? 2 : 1);
    EXPECT_TRUE(w.inStep(server)) << "the device's change since did not reach the server";
    EXPECT_FALSE(runSync(SQLiteManager::instance().anyDataToUpload()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LostCreateWrittenAgain, ::testing::ValuesIn(kWrittenAgain),
                         [](const auto &info) { return std::string(info.param.kind); });

// A record made from the row holds what the row sent: a date may come back
// in the server's own form, but a text in another case or with other spaces
// (or digits spaced otherwise) is as likely another person's.
struct KeyForm
{
    const char *name;
    std::function<bool()> same;
    bool expected;
};

void PrintTo(const KeyForm &k, std::ostream *os)
{
    *os << k.name;
}

class NaturalKeyForm : public ::testing::TestWithParam<KeyForm>
{
};

TEST_P(NaturalKeyForm, ComparesWhatTheKeyMeans)
{
    EXPECT_EQ(GetParam().same(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
        Forms, NaturalKeyForm,
        ::testing::Values(
                KeyForm{"DateWithTime",
                        [] { return lost_creates::sameDate("2010-05-12T00:00:00", QString("2010-05-12")); }, true},
                KeyForm{"DateWithSlashes",
                        [] { return lost_creates::sameDate("2010/05/12", QString("2010-05-12")); }, true},
                KeyForm{"OtherDate",
                        [] { return lost_creates::sameDate("2010-05-13", QString("2010-05-12")); }, false},
                KeyForm{"DateWithMore",
                        [] { return lost_creates::sameDate("2010-05-12x", QString("2010-05-12")); }, false},
                KeyForm{"NoDateEither",
                        [] { return lost_creates::sameDate(QJsonValue(), std::nullopt); }, true},
                KeyForm{"SameText",
                        [] { return lost_creates::sameText("ann@example.org", QString("ann@example.org")); }, true},
                KeyForm{"TextOfOtherCaseAndSpace",
                        [] { return lost_creates::sameText("Parent@Example.com ", QString("parent@example.com")); },
                        false},
                KeyForm{"AbsentIsEmpty",
                        [] { return lost_creates::sameText(QJsonValue(), QString()); }, true},
                KeyForm{"OtherText",
                        [] { return lost_creates::sameText("Anne", QString("Ann")); }, false},
                KeyForm{"PhoneSpacedOtherwise",
                        [] { return lost_creates::sameText("07123 456-789", QString("07123456789")); }, false},
                KeyForm{"IdAsNumber",
                        [] { return lost_creates::sameId(5, 5); }, true},
                KeyForm{"IdAsText",
                        [] { return lost_creates::sameId("5", 5); }, false},
                KeyForm{"IdFraction", [] { return lost_creates::sameId(5.5, 5); }, false}),
        [](const auto &info) { return std::string(info.param.name); });

// ---- track 1 sends only the four kinds the kiosk needs at once

TEST_F(SyncFixture, TrackOneLeavesContactsConditionsAndNotesWaiting)
{
    for (const UploadKind &k : kKinds)
        if (QByteArray(k.name) != "AppointmentStatus")
            k.seed(*raw());
    sync(1);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Person WHERE PersonId = 900001"), 1);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 1);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Appointment"), 1);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM SessionPerson"), 1);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM EmergencyContact"), 0);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM MedicalCondition"), 0);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM StudentNote"), 0);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM SessionNote"), 0);
    EXPECT_TRUE(server.requestsTo("POST", "/api/emergencycontact").isEmpty());
}

// ---- a new person's temporary id

class PersonUpload : public SyncFixture
{
protected:
    // A person made on the device with a record in each of the eight tables.
    void seedPersonWithRecords()
    {
        auto db = raw();
        seedSession(*db);
        seedNewPerson(*db);
        db->execute("INSERT INTO Attendance VALUES (-1, 10, '2026-12-15', 1, 0, 0)");
        db->execute("INSERT INTO Attendance VALUES (-1, 10, '2026-12-16', 0, 1, 0)");
        db->execute("INSERT INTO SessionPerson VALUES (10, -1, 0)");
        db->execute("INSERT INTO Appointment VALUES (-3, 3, -1, 10, 'Trial', '2026-12-15', '18:00', 0, 0)");
        db->execute("INSERT INTO EmergencyContact VALUES (-2, -1, 'Bo Lee', 'Father', '0712', 0)");
        db->execute("INSERT INTO MedicalCondition VALUES (-1, 8, 0)");
        db->execute("INSERT INTO StudentNote VALUES (-1, 3, '2026-12-15T10:00:00', 'New', 'kiosk', 0)");
    }

    qint64 rowsOf(qint64 personId)
    {
        qint64 n = 0;
        for (const char *sql : {"SELECT COUNT(*) FROM Person WHERE PersonId = ?",
                                "SELECT COUNT(*) FROM PersonNew WHERE PersonId = ?",
                                "SELECT COUNT(*) FROM Appointment WHERE PersonId = ?",
                                "SELECT COUNT(*) FROM Attendance WHERE PersonId = ?",
                                "SELECT COUNT(*) FROM EmergencyContact WHERE PersonId = ?",
                                "SELECT COUNT(*) FROM MedicalCondition WHERE PersonId = ?",
                                "SELECT COUNT(*) FROM SessionPerson WHERE PersonId = ?",
                                "SELECT COUNT(*) FROM StudentNote WHERE PersonId = ?"})
            n += count(sql, {personId});
        return n;
    }
};

TEST_F(PersonUpload, ServerIdReplacesTheTemporaryOneInAllEightTables)
{
    seedPersonWithRecords();
    sync(1);

    EXPECT_EQ(rowsOf(-1), 0);
    EXPECT_EQ(rowsOf(kServerPersonId), 9); // two attendance rows
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Person WHERE PersonId = ?", {kServerPersonId}), 1);

    // The records went up in the same run, under the new id.
    const auto puts = server.requestsTo("PUT", "/api/attendance");
    ASSERT_EQ(puts.size(), 2);
    for (const RecordedRequest &r : puts)
        EXPECT_EQ(QJsonDocument::fromJson(r.body).array().at(0).toObject().value("personId").toInteger(),
                  kServerPersonId);
    const auto bookings = server.requestsTo("POST", "/api/session/*/person");
    ASSERT_EQ(bookings.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(bookings[0].body).array(), QJsonArray{kServerPersonId});
    EXPECT_EQ(server.requestsTo("POST", "/api/appointment").size(), 1);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance WHERE SessionDate = '2026-12-16'"), 1);
    // Track 1 leaves the contact, the condition and the note waiting, with the new id.
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM EmergencyContact WHERE PersonId = ?", {kServerPersonId}), 0);
}

TEST_F(PersonUpload, BodySendsTheNewPersonsFields)
{
    seedNewPerson(*raw());
    exec("UPDATE Person SET DateOfBirth = '' WHERE PersonId = -1");
    sync(1);
    const auto posts = server.requestsTo("POST", "/api/person");
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(posts[0].body).object();
    EXPECT_EQ(body.value("clientId").toInteger(), 3);
    EXPECT_EQ(body.value("firstName").toString(), "Ann");
    EXPECT_EQ(body.value("lastName").toString(), "Lee");
    EXPECT_FALSE(body.contains("dateOfBirth")); // empty column: left out
    EXPECT_EQ(body.value("optInEmail").toBool(), true);
    EXPECT_EQ(body.value("optInMobile").toBool(true), false);
    EXPECT_EQ(body.value("roles").toArray(), QJsonArray{14});
    EXPECT_EQ(body.value("prospectStageId").toInteger(), 4);
    EXPECT_FALSE(body.contains("prospectSourceId")); // null: left out
    EXPECT_EQ(posts[0].header("Authorization"), QByteArray("Bearer ") + kToken);
}

TEST_F(PersonUpload, FailedPostRewritesNothingAndHoldsTheRecords)
{
    seedPersonWithRecords();
    server.script("POST", "/api/person", ScriptedReply::withStatus(500));
    sync(1);
    EXPECT_EQ(rowsOf(kServerPersonId), 0);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Person WHERE PersonId = -1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE PersonId = -1 AND SyncComplete = 2"), 2);
    EXPECT_TRUE(server.requestsTo("PUT", "/api/attendance").isEmpty());
}

TEST_F(PersonUpload, RefusedPersonLeavesItsRecordsWaiting)
{
    seedPersonWithRecords();
    server.script("POST", "/api/person", ScriptedReply::withStatus(400));
    sync(1);
    sync(1);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Person WHERE PersonId = -1"), 400);
    EXPECT_EQ(server.requestsTo("POST", "/api/person").size(), 1); // never sent again by itself
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE PersonId = -1 AND SyncComplete = 2"), 2);
}

class PersonIdAnswer : public PersonUpload, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(PersonIdAnswer, OnlyAPositiveWholeNumberIsTakenAsTheId)
{
    seedPersonWithRecords();
    server.script("POST", "/api/person", ScriptedReply::withBody(GetParam()), 1);
    sync(1);
    EXPECT_EQ(rowsOf(-1), 9);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Person WHERE PersonId = -1"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog"), 0);

    sync(1); // sent again, and this time answered with an id
    EXPECT_EQ(rowsOf(-1), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person WHERE PersonId > 0 AND SyncComplete = 1"), 1);
}

INSTANTIATE_TEST_SUITE_P(Bodies, PersonIdAnswer,
                         ::testing::Values("", "0", "-5", "12.5", "abc", "{\"personId\":5}", "1e3"));

TEST_F(PersonUpload, RewriteIsOneTransaction)
{
    seedPersonWithRecords();
    // A trigger that fails the sixth of the eight statements.
    exec("CREATE TRIGGER failSessionPerson BEFORE UPDATE OF PersonId ON SessionPerson "
         "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    sync(1);
    EXPECT_EQ(rowsOf(kServerPersonId), 0);
    EXPECT_EQ(rowsOf(-1), 9);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Person WHERE PersonId = -1"), 2);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].tags, QStringList{"Sync"});
}

TEST_F(PersonUpload, ServerCopyImportedMeanwhileStands)
{
    seedPersonWithRecords();
    exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
         "PhotoConsent, SyncComplete, AgreementNo) VALUES (900001, 14, 1, 'Ann', 'Lee', 1, 1, 1, 1, 1, 'AG-1')");
    exec("INSERT INTO Attendance VALUES (900001, 10, '2026-12-15', 0, 1, 1)");
    sync(1);
    EXPECT_EQ(rowsOf(-1), 0);
    EXPECT_EQ(scalar("SELECT AgreementNo FROM Person WHERE PersonId = 900001").toString(), "AG-1");
    // The device's newer attendance wins over the imported one.
    EXPECT_EQ(scalar("SELECT Attended FROM Attendance WHERE PersonId = 900001 AND SessionDate = '2026-12-15'").toInt(), 1);
}

// ---- attendance and appointments

TEST_F(SyncFixture, AttendanceChangedWhileItsPutIsInFlightGoesUpAgain)
{
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-12-15', 1, 0, 0)");
    server.script("PUT", "/api/attendance", ScriptedReply::delayed(300), 1);
    QObject::connect(&server, &StandInServer::requestRecorded, [this](const RecordedRequest &r) {
        if (r.method == "PUT" && server.requestsTo("PUT", "/api/attendance").size() == 1)
            exec("UPDATE Attendance SET Attended = 0, SyncComplete = 0");
    });
    sync(1);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 0);
    sync(1);
    const auto puts = server.requestsTo("PUT", "/api/attendance");
    ASSERT_EQ(puts.size(), 2);
    EXPECT_EQ(QJsonDocument::fromJson(puts[1].body).array().at(0).toObject().value("isAttended").toBool(true), false);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Attendance"), 1);
}

TEST_F(SyncFixture, NetworkFailureForEveryRowKeepsThemAllWaiting)
{
    for (const UploadKind &k : kKinds)
        k.seed(*raw());
    for (const UploadKind &k : kKinds)
        server.script(k.method, k.path, ScriptedReply::dropped());
    sync(2);
    for (const UploadKind &k : kKinds)
        EXPECT_EQ(stateOf(k.stateSql), 2) << k.name;
    EXPECT_TRUE(runSync(SQLiteManager::instance().anyDataToUpload()));
}

class AppointmentStatus : public SyncFixture, public ::testing::WithParamInterface<std::pair<int, int>>
{
};

TEST_P(AppointmentStatus, PatchCarriesThirteenForAttendedElseOne)
{
    seedSession(*raw());
    exec("INSERT INTO Appointment VALUES (77, 3, 5, 10, 'Trial', '2026-12-15', '18:00', ?, 0)", {GetParam().first});
    sync(1);
    const auto patches = server.requestsTo("PATCH", "/api/appointment");
    ASSERT_EQ(patches.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(patches[0].body).object();
    EXPECT_EQ(body.value("appointmentID").toInteger(), 77);
    EXPECT_EQ(body.value("personId").toInteger(), 5);
    EXPECT_EQ(body.value("status").toInteger(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Attended, AppointmentStatus, ::testing::Values(std::pair{1, 13}, std::pair{0, 1}));

TEST_F(SyncFixture, NewAppointmentTakesTheServersId)
{
    seedSession(*raw());
    exec("INSERT INTO Appointment VALUES (-1, 3, 5, 10, 'Trial', '2026-12-15', '18:00', 1, 0)");
    sync(1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Appointment WHERE AppointmentId = ? AND SyncComplete = 1",
                    {kServerAppointmentId}),
              1);
    const QJsonObject body =
            QJsonDocument::fromJson(server.requestsTo("POST", "/api/appointment").at(0).body).object();
    EXPECT_EQ(body.value("clientId").toInteger(), 3);
    EXPECT_EQ(body.value("appointmentDate").toString(), "2026-12-15");
    EXPECT_EQ(body.value("isAttended").toBool(), true);
}

// The stand-in (and so the demo) keeps an uploaded appointment as a real
// server does, with its session's times: it comes back readable, and the
// runs after it log their time.
TEST_F(SyncFixture, AnUploadedAppointmentComesBackWhole)
{
    server.setApplyUploads(true);
    server.setData("/api/session/instances",
                   QJsonArray{QJsonObject{{"sessionId", 10}, {"sessionDate", "2026-12-15"}, {"sessionType", 1},
                                          {"clientId", 3}, {"sessionName", "Juniors"}, {"sessionLocationId", 2},
                                          {"startTime", "18:00:00"}, {"endTime", "19:15:00"}}});
    seedSession(*raw());
    exec("INSERT INTO Appointment VALUES (-1, 3, 5, 10, 'Trial', '2026-12-15', '18:00', 1, 0)");
    sync(2);
    EXPECT_TRUE(reports.isEmpty()) << reports.value(0).message.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Appointment"), 1);
    EXPECT_EQ(scalar("SELECT AppointmentId || '|' || AppointmentName || '|' || SessionTime || '|' || SyncComplete "
                     "FROM Appointment")
                      .toString(),
              "700001|Juniors|18:00 - 19:15|1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM SyncLog WHERE SyncTrack = 2 AND SyncDate IS NOT NULL"), 1);
}

class NewAppointmentAnswer : public SyncFixture, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(NewAppointmentAnswer, WithoutAPositiveIdTheLocalRowGoes)
{
    seedSession(*raw());
    exec("INSERT INTO Appointment VALUES (-1, 3, 5, 10, 'Trial', '2026-12-15', '18:00', 1, 0)");
    server.script("POST", "/api/appointment", ScriptedReply::withBody(GetParam()));
    sync(1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Appointment"), 0);
    EXPECT_FALSE(runSync(SQLiteManager::instance().anyDataToUpload()));
}

INSTANTIATE_TEST_SUITE_P(Bodies, NewAppointmentAnswer,
                         ::testing::Values("{}", "{\"appointmentId\":0}", "{\"appointmentId\":\"12\"}", "[]", "\"x\"",
                                           "not json"));

TEST_F(SyncFixture, AppointmentWithoutItsSessionInstanceWaits)
{
    exec("INSERT INTO Appointment VALUES (-1, 3, 5, 10, 'Trial', '2026-12-15', '18:00', 1, 0)");
    sync(2);
    EXPECT_TRUE(server.requestsTo("POST", "/api/appointment").isEmpty());
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Appointment"), 2);
}

TEST_F(SyncFixture, NotesOfTheSamePairChangeStateTogether)
{
    exec("INSERT INTO SessionNote VALUES (10, '2026-12-15T10:00:00', 'One', 'kiosk', 0)");
    exec("INSERT INTO SessionNote VALUES (10, '2026-12-15T10:00:00', 'Two', 'kiosk', 0)");
    server.script("POST", "/api/session/*/note", ScriptedReply::withStatus(500), 2);
    sync(2);
    // The first answer settled both; the second, failed, changes nothing.
    EXPECT_EQ(server.requestsTo("POST", "/api/session/*/note").size(), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM SessionNote WHERE SyncComplete = 1"), 2);
}

// ---- two processes on one database

TEST_F(SyncFixture, TwoProcessesSendEachRowOnce)
{
    for (int person = 1; person <= 3; ++person)
        exec("INSERT INTO Attendance VALUES (?, 10, '2026-12-15', 1, 0, 0)", {person});
    // Slow answers keep both runs going at the same time.
    server.script("PUT", "/api/attendance", ScriptedReply::delayed(300));

    // The background task of the same device, in a process of its own.
    std::unique_ptr<ChildProcess> child = startBackgroundTask(QStringLiteral(R"({"track":1})"));
    // Start ours once the child is under way.
    while (server.requests().isEmpty() && child->state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    sync(1);
    // The child's requests are served by this event loop.
    EXPECT_EQ(finish(*child), 0);
    if (SyncSingleton::instance().pendingTrack() > 0)
        sync(1); // ours was refused while the child held the lock

    const auto puts = server.requestsTo("PUT", "/api/attendance");
    EXPECT_EQ(puts.size(), 3);
    QSet<qint64> people;
    for (const RecordedRequest &r : puts)
        people << QJsonDocument::fromJson(r.body).array().at(0).toObject().value("personId").toInteger();
    EXPECT_EQ(people, (QSet<qint64>{1, 2, 3}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE SyncComplete = 1"), 3);
}
