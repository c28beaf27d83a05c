// A create whose answer was lost may be at the server already. It is looked
// for there only after an attempt that got no answer at all, and a record is
// taken for it only when exactly one of the school's, new since that attempt
// and unknown to the device, carries its key; in any doubt it is sent again,
// since a second record can be seen and merged and a wrong one cannot.
#include "support/child_process.h"
#include "sync_fixture.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr qint64 kSchool = 3;
constexpr qint64 kOtherSchool = 4;

// How the server met the newcomer's first POST.
enum class FirstAnswer { ServerError, Refused, DroppedBeforeAnyByte, StoredThenDropped, NeverReceived };

const char *answerName(FirstAnswer a)
{
    switch (a) {
    case FirstAnswer::ServerError: return "Answered500";
    case FirstAnswer::Refused: return "Answered400";
    case FirstAnswer::DroppedBeforeAnyByte: return "DroppedBeforeAnyByte";
    case FirstAnswer::StoredThenDropped: return "StoredThenDropped";
    case FirstAnswer::NeverReceived: return "NeverReceived";
    }
    return "";
}

ScriptedReply firstReply(FirstAnswer a)
{
    switch (a) {
    case FirstAnswer::ServerError: return ScriptedReply::withStatus(500);
    case FirstAnswer::Refused: return ScriptedReply::withStatus(400);
    // Read and kept, then the connection ends before a byte of the answer.
    case FirstAnswer::DroppedBeforeAnyByte: return ScriptedReply::closedUnanswered();
    // Kept, the answer begun, then the connection drops.
    case FirstAnswer::StoredThenDropped: return ScriptedReply::dropped();
    // Never kept: the client gives up on the silence.
    case FirstAnswer::NeverReceived: return ScriptedReply::hanging();
    }
    return {};
}

bool storedByTheServer(FirstAnswer a)
{
    return a == FirstAnswer::DroppedBeforeAnyByte || a == FirstAnswer::StoredThenDropped;
}

// A person's key as the kiosk sends it and the server gives it back.
struct Key
{
    const char *firstName;
    const char *surname;
    const char *dateOfBirth = "";
    const char *email = "";
    const char *phone = "";
};

// A record the server holds besides the newcomer, and since when.
struct OtherPerson
{
    enum When {
        HeldBefore, // changed at the server before the newcomer's first attempt
        MadeAfter, // made at the server after it
        KnownThenEditedAfter, // on the device before it, then changed at the server after it
    };
    qint64 id;
    Key key;
    qint64 school;
    When when;
};

struct NewcomerCase
{
    const char *name;
    Key newcomer;
    std::vector<OtherPerson> others;
    // People with the newcomer's names at the server at the end, when its
    // first POST was kept by the server, and when it was not (500, never received).
    qsizetype afterKept;
    qsizetype afterNotKept;
};

const Key kAnn { "Ann", "Lee", "2010-05-12", "ann@example.org", "07123456789" };
const Key kTwin { "Sam", "Lee", "2015-06-01" };

const NewcomerCase kNewcomers[] = {
    { "LoneNewcomer", kAnn, {}, 1, 1 },
    // Same names and birth date, no contact: only the time tells them apart.
    { "Twins", kTwin, { { 501, kTwin, kSchool, OtherPerson::HeldBefore } }, 2, 2 },
    // A parent of the same names under nearly the same e-mail, made at the server since the last sync.
    { "ParentSharingTheEmail", { "Sam", "Lee", "", "parent@example.com" },
        { { 502, { "Sam", "Lee", "", "Parent@Example.com " }, kSchool, OtherPerson::HeldBefore } }, 2, 2 },
    // The device held the twin before the attempt; the server changed it since.
    { "KnownTwinChangedSince", kTwin, { { 503, kTwin, kSchool, OtherPerson::KnownThenEditedAfter } }, 2, 2 },
    { "SamePersonInAnotherSchool", kAnn, { { 504, kAnn, kOtherSchool, OtherPerson::MadeAfter } }, 2, 2 },
    { "TwoMatches", kAnn,
        { { 505, kAnn, kSchool, OtherPerson::MadeAfter }, { 506, kAnn, kSchool, OtherPerson::MadeAfter } }, 4, 3 },
    { "NamesOnlyNewcomer", { "Sam", "Lee" }, { { 507, { "Sam", "Lee" }, kSchool, OtherPerson::MadeAfter } }, 3, 2 },
};

// The look-up that fails in the run after the lost answer, if any.
enum class LookupFails { No, People, SchoolLinks };

struct NewcomerRow
{
    int newcomer;
    FirstAnswer answer;
    LookupFails lookupFails = LookupFails::No;
};

void PrintTo(const NewcomerRow &r, std::ostream *os)
{
    *os << kNewcomers[r.newcomer].name << "_" << answerName(r.answer);
}

std::vector<NewcomerRow> newcomerRows()
{
    std::vector<NewcomerRow> rows;
    for (int c = 0; c < int(std::size(kNewcomers)); ++c)
        for (FirstAnswer a : { FirstAnswer::ServerError, FirstAnswer::Refused, FirstAnswer::DroppedBeforeAnyByte,
                 FirstAnswer::StoredThenDropped, FirstAnswer::NeverReceived })
            rows.push_back({ c, a });
    rows.push_back({ 0, FirstAnswer::StoredThenDropped, LookupFails::People });
    rows.push_back({ 0, FirstAnswer::StoredThenDropped, LookupFails::SchoolLinks });
    rows.push_back({ 1, FirstAnswer::DroppedBeforeAnyByte, LookupFails::People });
    return rows;
}

QJsonObject serverPerson(qint64 id, const Key &k, const QString &editedAt)
{
    QJsonObject p { { "personId", id }, { "firstName", k.firstName }, { "lastName", k.surname },
        { "personRoles", QJsonArray { 14 } }, { "personStatus", 1 }, { "genderId", 1 }, { "photoConsent", true },
        { "barcodes", QJsonArray() }, { StandInServer::kEditedAt, editedAt } };
    for (const auto &[key, value] : { std::pair { "dateOfBirth", k.dateOfBirth },
             std::pair { "emailAddress", k.email }, std::pair { "phoneNumber", k.phone } })
        if (*value)
            p.insert(QLatin1String(key), QString::fromUtf8(value));
    return p;
}

class NewcomerAtTheServer : public SyncFixture, public ::testing::WithParamInterface<NewcomerRow>
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        server.setApplyUploads(true);
        server.setKeepEditTimes(true);
        server.setData("/api/client", QJsonArray { QJsonObject { { "clientId", kSchool }, { "clientName", "North" } } });
        exec("INSERT INTO Client (ClientId, ClientName) VALUES (3, 'North')");
        // The last complete run, two hours ago: what the server changed since, the next run imports.
        exec("INSERT INTO SyncLog (SyncTrack, SyncDate) VALUES (2, ?)", { StandInServer::editTime(-7200) });
    }

    void addAtServer(const OtherPerson &o, const QString &editedAt)
    {
        QJsonArray people = server.data("/api/person").toArray();
        QJsonArray links = server.data("/api/clientperson").toArray();
        for (qsizetype i = people.size() - 1; i >= 0; --i)
            if (people.at(i)["personId"].toInteger() == o.id)
                people.removeAt(i);
        people.append(serverPerson(o.id, o.key, editedAt));
        links.append(QJsonObject { { "clientId", o.school }, { "personId", o.id }, { "role", 14 }, { "status", 1 },
            { StandInServer::kEditedAt, editedAt } });
        server.setData("/api/person", people);
        server.setData("/api/clientperson", links);
    }

    // The ids of the server's people with these names.
    QSet<qint64> peopleNamed(const Key &k) const
    {
        QSet<qint64> ids;
        for (const QJsonValue &p : server.data("/api/person").toArray())
            if (p["firstName"] == k.firstName && p["lastName"] == k.surname)
                ids << p["personId"].toInteger();
        return ids;
    }
};

TEST_P(NewcomerAtTheServer, IsTakenOnlyWhenItsOwnRecordIsToldApart)
{
    const NewcomerRow &row = GetParam();
    const NewcomerCase &c = kNewcomers[row.newcomer];
    const Key &k = c.newcomer;
    exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, DateOfBirth, Email, Status, EmailOptIn, "
         "Phone, PhoneOptIn, PhotoConsent, SyncComplete) VALUES (-1, 14, 1, ?, ?, ?, ?, 1, 1, ?, 1, 1, 0)",
        { k.firstName, k.surname, k.dateOfBirth, k.email, k.phone });
    exec("INSERT INTO PersonNew (PersonId, ClientId, SourceId, StageId) VALUES (-1, 3, NULL, NULL)");
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    exec("INSERT INTO Attendance VALUES (-1, 10, ?, 1, 0, 0)", { today });
    exec("INSERT INTO StudentNote VALUES (-1, 3, ?, 'First lesson', 'kiosk', 0)", { today + "T10:00:00" });
    QSet<qint64> otherIds;
    for (const OtherPerson &o : c.others) {
        otherIds << o.id;
        if (o.when == OtherPerson::MadeAfter)
            continue;
        addAtServer(o, StandInServer::editTime(-3600));
        if (o.when == OtherPerson::KnownThenEditedAfter)
            exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, DateOfBirth, Email, Status, "
                 "EmailOptIn, Phone, PhoneOptIn, PhotoConsent, SyncComplete) VALUES (?, 14, 1, ?, ?, ?, ?, 1, 1, ?, "
                 "1, 1, 1)",
                { o.id, o.key.firstName, o.key.surname, o.key.dateOfBirth, o.key.email, o.key.phone });
    }
    InstallationSettings::instance().httpTimeoutSeconds = 1; // a POST that is never answered ends after it
    server.script("POST", "/api/person", firstReply(row.answer), 1);
    sync(2);
    ASSERT_EQ(server.requestsTo("POST", "/api/person").size(), 1);

    // Meanwhile others make or change records at the server.
    for (const OtherPerson &o : c.others)
        if (o.when != OtherPerson::HeldBefore)
            addAtServer(o, StandInServer::editTime());
    if (row.lookupFails != LookupFails::No) {
        // The server cannot say what it holds: nothing is sent that could make a second record.
        server.script("GET", row.lookupFails == LookupFails::People ? "/api/person" : "/api/clientperson",
            ScriptedReply::withStatus(503));
        sync(2);
        EXPECT_EQ(server.requestsTo("POST", "/api/person").size(), 1);
        EXPECT_EQ(stateOf("SELECT SyncComplete FROM Person WHERE PersonId = -1"), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE PersonId = -1"), 1);
    }
    server.clearScripts();
    sync(2);

    const QSet<qint64> named = peopleNamed(k);
    if (row.answer == FirstAnswer::Refused) {
        // Refused and kept, with its records, until it is written again.
        EXPECT_EQ(named.size(), qsizetype(c.others.size()));
        EXPECT_EQ(stateOf("SELECT SyncComplete FROM Person WHERE PersonId = -1"), 400);
        EXPECT_EQ(scalar("SELECT PersonId FROM Attendance").toLongLong(), -1);
        EXPECT_EQ(scalar("SELECT PersonId FROM StudentNote").toLongLong(), -1);
        EXPECT_TRUE(server.requestsTo("PUT", "/api/attendance").isEmpty());
        EXPECT_TRUE(server.requestsTo("POST", "/api/person/*/note").isEmpty());
        return;
    }
    EXPECT_EQ(named.size(), storedByTheServer(row.answer) ? c.afterKept : c.afterNotKept)
        << "the newcomer's own record at the server, and a second one where it could not be told apart";
    // The newcomer's records carry its own server id, never another person's.
    const qint64 id = scalar("SELECT PersonId FROM Attendance").toLongLong();
    EXPECT_GT(id, 0);
    EXPECT_FALSE(otherIds.contains(id)) << "taken for person " << id;
    EXPECT_TRUE(named.contains(id));
    EXPECT_EQ(scalar("SELECT PersonId FROM StudentNote").toLongLong(), id);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM Person WHERE PersonId = ?", { id }), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person WHERE PersonId < 0"), 0);
    const auto puts = server.requestsTo("PUT", "/api/attendance");
    ASSERT_FALSE(puts.isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(puts.last().body).array().at(0)["personId"].toInteger(), id);
    const auto notes = server.requestsTo("POST", "/api/person/*/note");
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes.last().path, "/api/person/" + QByteArray::number(id) + "/note");
    // The other people keep what is theirs.
    for (const QJsonValue &a : server.data("/api/attendance").toArray())
        EXPECT_FALSE(otherIds.contains(a["personId"].toInteger()));
    EXPECT_FALSE(runSync(SQLiteManager::instance().anyDataToUpload()));
}

std::string rowName(const NewcomerRow &r)
{
    const std::string fails = r.lookupFails == LookupFails::People ? "_PeopleLookupFails"
        : r.lookupFails == LookupFails::SchoolLinks                ? "_SchoolLinksLookupFails"
                                                                   : "";
    return std::string(kNewcomers[r.newcomer].name) + "_" + answerName(r.answer) + fails;
}

INSTANTIATE_TEST_SUITE_P(Table, NewcomerAtTheServer, ::testing::ValuesIn(newcomerRows()),
    [](const auto &info) { return rowName(info.param); });

// What the device learnt of an attempt lives in the file with the row, so
// the next process to run the upload looks for the record rather than
// sending the create again.
TEST_F(SyncFixture, AnAttemptWithoutAnAnswerIsLookedForByTheNextProcess)
{
    server.setApplyUploads(true);
    exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, DateOfBirth, Email, Status, EmailOptIn, "
         "Phone, PhoneOptIn, PhotoConsent, SyncComplete) VALUES (-1, 14, 1, 'Ann', 'Lee', '2010-05-12', "
         "'ann@example.org', 1, 1, '07123456789', 1, 1, 0)");
    exec("INSERT INTO PersonNew (PersonId, ClientId, SourceId, StageId) VALUES (-1, 3, NULL, NULL)");
    server.script("POST", "/api/person", ScriptedReply::dropped(), 1);
    std::unique_ptr<ChildProcess> child = startBackgroundTask(QStringLiteral(R"({"track":1})"));
    EXPECT_NE(ended(*child), 0) << "a request without an answer fails the background task";
    ASSERT_EQ(server.requestsTo("POST", "/api/person").size(), 1);
    ASSERT_EQ(stateOf("SELECT SyncComplete FROM Person WHERE PersonId = -1"), 2);

    sync(1);
    EXPECT_EQ(server.requestsTo("POST", "/api/person").size(), 1) << "the record the first attempt made is taken";
    EXPECT_EQ(scalar("SELECT group_concat(PersonId || '|' || SyncComplete) FROM Person").toString(), "900001|1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM UnansweredCreate"), 0);
}

// A file of a version this kiosk does not know may lack the table of notes:
// its creates go up all the same, sent again after an attempt without an
// answer, as nothing could be noted.
TEST_F(SyncFixture, WithoutTheTableOfNotesAnUnansweredCreateIsSentAgain)
{
    exec("DROP TABLE UnansweredCreate");
    exec("INSERT INTO SessionPerson VALUES (10, 5, 0)");
    server.script("POST", "/api/session/*/person", ScriptedReply::dropped(), 1);
    sync(1);
    ASSERT_EQ(stateOf("SELECT SyncComplete FROM SessionPerson"), 2);
    sync(1);
    EXPECT_EQ(server.requestsTo("POST", "/api/session/*/person").size(), 2);
    EXPECT_EQ(stateOf("SELECT SyncComplete FROM SessionPerson"), 1);
    EXPECT_TRUE(reports.isEmpty()) << reports.value(0).message.toStdString();
}

} // namespace
