/*
 * Drives the sync's download imports against a scripted server and a real SQLite file. The tests
 * check which GET requests a run sends (order, keys, changed-since and date-window queries), how
 * server JSON becomes rows, and that rows waiting for upload survive an import. They also cover
 * how replacing imports sweep, commit and stop, how each fault moves or holds the sync log and
 * files error reports, and what the clean-up after a completed run removes. ImportFixture pins the
 * clock to noon on 15 March 2026, so every date window is fixed. Whole runs go through
 * sync(track), single imports through their own SyncRun and runSync, and results are read back
 * with dump, count, loggedTime and the reports list.
 */
#include "support/qt_printers.h"
#include "sync_fixture.h"
#include "support/test_files.h"

#include "core/clock.h"
#include "data/school_data.h"
#include "data/server_answers.h"
#include "support/database_gate.h"
#include "sync/imports/import_steps.h"
#include "sync/imports/import_support.h"
#include "sync/imports_seam.h"

#include <QFile>
#include <QJsonArray>
#include <QtEndian>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <sqlite3.h>

// Readable failure messages for texts.
namespace {

// Written into SyncLog by the logged query cases. sinceLog expects it verbatim as every
// editedsince value, and its date, 2026-03-05, as the session window's fromDate.
const QString kLog = QStringLiteral("2026-03-05T14:07:31");

// A parse failure is recorded as a non-fatal failure naming the text, and the function then
// returns an empty array. It does the same for valid JSON whose top level is an object rather than
// an array.
QJsonArray jsonArray(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.array();
}

// Every row of a query as "a|b|c", rows joined by ";", NULL as "NULL".
QString dump(SqliteDatabase &db, const char *sql)
{
    QStringList rows;
    for (const SqliteRow &r : db.query(sql)) {
        QStringList cols;
        // A NULL prints as the word NULL while an empty text prints as nothing. So "a||b" and
        // "a|NULL|b" tell an empty string from a missing value, as in the People mapping's
        // ImageUrl column.
        for (const auto &c : r.data())
            cols << (c.second.isNull() ? QStringLiteral("NULL") : c.second.toString());
        rows << cols.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
}

// The stand-in's paths in the runner's order ("/api/client/3/..." once the school is known).
const QStringList kImportPaths = {
    "/api/agreement", "/api/appointment", "/api/attendance", "/api/clientperson", "/api/client",
    "/api/emergencycontact", "/api/gradeperson", "/api/interestperson", "/api/licenceperson", "/api/lookup/gender",
    "/api/client/3/medicalconditions", "/api/medicalcondition", "/api/package", "/api/packageperson",
    "/api/packagesession", "/api/person/crosstraining", "/api/person", "/api/source", "/api/stage",
    "/api/session/instances", "/api/sessionlocation", "/api/sessionperson", "/api/tagperson",
};

// A day of March 2026 on which the window runs from 1 February to 30 April.
const QDateTime kMidMarch(QDate(2026, 3, 15), QTime(12, 0));

// Pins the clock every import reads to noon on 15 March 2026, from which the window runs from 1
// February to 30 April. Tests that need another day move it with m_clock.set before syncing.
class ImportFixture : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // Installed after the base SetUp, so the fixed clock is in place before any test body
        // starts a run.
        Clock::setInstance(&m_clock);
    }
    void TearDown() override
    {
        SyncFixture::TearDown();
        // Cleared only after the base TearDown, so anything that fixture still runs on the way
        // down sees the same clock. The pointer must not outlive m_clock, which is destroyed with
        // the fixture.
        Clock::setInstance(nullptr);
    }

    // The GET requests of the imports, in order, as "path?query".
    QStringList importRequests() const
    {
        // Keeps only GETs and leaves out /api/applicationsetting, so the list holds the import
        // requests alone. Each request appears with its raw query after a question mark, exactly
        // as it was sent.
        QStringList out;
        for (const RecordedRequest &r : server.requests())
            if (r.method == "GET" && r.path != "/api/applicationsetting")
                out << QString::fromUtf8(r.path + (r.rawQuery.isEmpty() ? QByteArray() : "?" + r.rawQuery));
        return out;
    }
    std::optional<QString> loggedTime(int track)
    {
        // A null result becomes nullopt, so EXPECT_FALSE(loggedTime(3)) states that the run left
        // track 3's log time unset.
        const QVariant v = scalar("SELECT SyncDate FROM SyncLog WHERE SyncTrack = ?", { track });
        return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
    }
    // Waits for the clean-up a completed run started.
    void waitForCleanUp() { runSync(SyncSingleton::instance().pause()).reset(); }

    // Builds n minimal people with consecutive ids from firstId. For example, people(1500) gives
    // ids 1 to 1500: a full page of 1000 and part of the next.
    QJsonArray people(int n, qint64 firstId = 1)
    {
        QJsonArray out;
        for (int i = 0; i < n; ++i)
            out.append(QJsonObject { { "personId", firstId + i }, { "firstName", "P" }, { "lastName", "Q" } });
        return out;
    }

    // Starts at kMidMarch in every test; ImportWindow moves it to each case's day at 23:30.
    FixedClock m_clock { kMidMarch };
};

} // namespace

// ---- the requests: order, keys and changed-since rules

struct QueryCase
{
    const char *name;
    // The sync track the run is started with; tracks 2, 3 and 4 are tried.
    int track;
    // Whether a SyncLog row for that track, dated kLog, exists before the run, which is what
    // switches on the changed-since queries.
    bool logged;
    QStringList expected;
};

class ImportQueries : public ImportFixture, public ::testing::WithParamInterface<QueryCase>
{
};

// Runs one whole sync and compares the full, ordered list of import GETs. A request that is added,
// dropped, reordered or given another key fails the case.
TEST_P(ImportQueries, EachImportAsksWithItsOwnKeys)
{
    const QueryCase &c = GetParam();
    // One school, clientId 3, so the medical condition lookup asks under /api/client/3/, as the
    // expected lists spell it.
    server.setData("/api/client", jsonArray(R"([{"clientId": 3, "clientName": "North"}])"));
    if (c.logged)
        exec("INSERT INTO SyncLog (SyncTrack, SyncDate) VALUES (?, ?)", { c.track, kLog });
    sync(c.track);
    EXPECT_EQ(importRequests(), c.expected);
}

// Without a log, no request carries editedsince. Appointments and attendance start at the window's
// first day (2026-02-01, from 15 March), while sessions and bookings run to 2026-04-30, the last
// day of the next month. Grades and licences ask for current ones only, and people are asked for
// page by page from page 1.
const QStringList kFirstDownload = {
    "/api/agreement",
    "/api/appointment?startdate=2026-02-01",
    "/api/attendance?startdate=2026-02-01",
    "/api/clientperson",
    "/api/client",
    "/api/emergencycontact",
    "/api/gradeperson?iscurrent=true",
    "/api/interestperson",
    "/api/licenceperson?iscurrent=true",
    "/api/lookup/gender",
    "/api/client/3/medicalconditions",
    "/api/medicalcondition",
    "/api/package",
    "/api/packageperson",
    "/api/packagesession",
    "/api/person/crosstraining",
    "/api/person?personroles=499423&page=1",
    "/api/source",
    "/api/stage",
    "/api/session/instances?fromDate=2026-02-01&toDate=2026-04-30",
    "/api/sessionlocation",
    "/api/sessionperson?fromSessionDate=2026-02-01&toSessionDate=2026-04-30",
    "/api/tagperson",
};

// With a log at kLog, most imports add editedsince (clientperson spells it editedSince), while
// client, gender, the medical lookup, source, stage and bookings still ask in full. Sessions start
// from the log's own day, 2026-03-05, instead of 1 February. peopleToo false leaves the person
// request without editedsince.
QStringList sinceLog(bool peopleToo)
{
    const QString t = kLog;
    return {
        "/api/agreement?editedsince=" + t,
        "/api/appointment?startdate=2026-02-01&editedsince=" + t,
        "/api/attendance?startdate=2026-02-01&editedsince=" + t,
        "/api/clientperson?editedSince=" + t,
        "/api/client",
        "/api/emergencycontact?editedsince=" + t,
        "/api/gradeperson?iscurrent=true&editedsince=" + t,
        "/api/interestperson?editedsince=" + t,
        "/api/licenceperson?iscurrent=true&editedsince=" + t,
        "/api/lookup/gender",
        "/api/client/3/medicalconditions",
        "/api/medicalcondition?editedsince=" + t,
        "/api/package?editedsince=" + t,
        "/api/packageperson?editedsince=" + t,
        "/api/packagesession?editedsince=" + t,
        "/api/person/crosstraining?editedsince=" + t,
        peopleToo ? "/api/person?personroles=499423&page=1&editedsince=" + t : "/api/person?personroles=499423&page=1",
        "/api/source",
        "/api/stage",
        "/api/session/instances?fromDate=2026-03-05&toDate=2026-04-30",
        "/api/sessionlocation?editedsince=" + t,
        "/api/sessionperson?fromSessionDate=2026-02-01&toSessionDate=2026-04-30",
        "/api/tagperson?editedsince=" + t,
    };
}

// Tracks 2 and 3 ask alike once logged. Track 4 with a log asks for every person again, while its
// other imports still ask only for changes.
INSTANTIATE_TEST_SUITE_P(Runs, ImportQueries,
    ::testing::Values(QueryCase { "Track3FirstDownload", 3, false, kFirstDownload },
        QueryCase { "Track3SinceTheLog", 3, true, sinceLog(true) },
        QueryCase { "Track2SinceTheLog", 2, true, sinceLog(true) },
        QueryCase { "Track4FirstDownload", 4, false, kFirstDownload },
        QueryCase { "Track4AllPeopleSinceTheLog", 4, true, sinceLog(false) }),
    [](const auto &info) { return std::string(info.param.name); });

// The window's last day comes from the calendar, never from adding hours.
struct ImportWindowCase
{
    const char *name;
    QDate today;
    // First day of the previous month, as the request spells it.
    QString fromDate;
    // Last day of the next month.
    QString toDate;
};

class ImportWindow : public ImportFixture, public ::testing::WithParamInterface<ImportWindowCase>
{
};

TEST_P(ImportWindow, SessionsAreAskedForUpToTheLastDayOfNextMonth)
{
    // 23:30 puts the clock late in the day. There, adding a span of hours instead of stepping by
    // calendar months could land on a different day from the expected end of month.
    m_clock.set(QDateTime(GetParam().today, QTime(23, 30)));
    sync(3);
    const QString expected = "/api/session/instances?fromDate=" + GetParam().fromDate + "&toDate=" + GetParam().toDate;
    EXPECT_TRUE(importRequests().contains(expected)) << importRequests().join('\n').toStdString();
}

// 31 January 2027 gives 2026-12-01 to 2027-02-28, and 1 January 2028 gives 2027-12-01 to the leap
// day 2028-02-29. Month lengths and year ends must both come from the calendar.
INSTANTIATE_TEST_SUITE_P(Days, ImportWindow,
    ::testing::Values(ImportWindowCase { "NewYearsEve", QDate(2026, 12, 31), "2026-11-01", "2027-01-31" },
        ImportWindowCase { "EndOfJanuary", QDate(2027, 1, 31), "2026-12-01", "2027-02-28" },
        ImportWindowCase { "LeapFebruary", QDate(2028, 1, 1), "2027-12-01", "2028-02-29" },
        ImportWindowCase { "FirstOfMarch", QDate(2026, 3, 1), "2026-02-01", "2026-04-30" }),
    [](const auto &info) { return std::string(info.param.name); });

// ---- people come in pages of 1000

struct PagingCase
{
    const char *name;
    int people;
    // How many GETs to /api/person the import must make.
    int requests;
};

class PersonPaging : public ImportFixture, public ::testing::WithParamInterface<PagingCase>
{
};

// Pages are asked for until one comes back with fewer than 1000 elements, so n people take floor(n
// / 1000) + 1 requests: 999 gives 1, 1000 gives 2 (the second page is empty), 2500 gives 3, and 0
// gives 1.
TEST_P(PersonPaging, AFullPageAsksForTheNext)
{
    server.setData("/api/person", people(GetParam().people));
    SyncRun run(3);
    runSync(importPerson(run, std::nullopt, 3));
    const QList<RecordedRequest> asked = server.requestsTo("GET", "/api/person");
    ASSERT_EQ(asked.size(), GetParam().requests);
    // Page numbers run from 1 upward in request order, with the same personroles value first in
    // every query.
    for (int i = 0; i < asked.size(); ++i)
        EXPECT_EQ(asked.at(i).rawQuery, "personroles=499423&page=" + QByteArray::number(i + 1));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), GetParam().people);
    EXPECT_FALSE(run.hadFailure());
}

INSTANTIATE_TEST_SUITE_P(Counts, PersonPaging,
    ::testing::Values(PagingCase { "Exactly1000", 1000, 2 }, PagingCase { "Only999", 999, 1 },
        PagingCase { "TwoAndAHalfThousand", 2500, 3 }, PagingCase { "Nobody", 0, 1 }),
    [](const auto &info) { return std::string(info.param.name); });

// 1500 people make a full first page and a second page of 500. The second request fails with 500,
// so only the first page's 1000 rows land.
TEST_F(ImportFixture, FailedSecondPageKeepsTheFirstAndTheRunGoesOn)
{
    server.setData("/api/person", people(1500));
    server.setData("/api/source", jsonArray(R"([{"sourceId": 1, "name": "Web"}])"));
    server.script("GET", "/api/person", ScriptedReply::withStatus(500), 2);
    sync(3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 1000);
    // The source import comes after person in the run's order and still wrote its row, so one
    // failed page does not stop the run.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ProspectSource"), 1);
    EXPECT_FALSE(loggedTime(3)) << "a failed page leaves the log where it was";
}

// 2500 people would take three pages. The second page's reply is delayed, so the stop flag, raised
// the moment that request is recorded, is up before its answer is read.
TEST_F(ImportFixture, StopDuringTheSecondPageKeepsTheFirstAndAsksNoMore)
{
    server.setData("/api/person", people(2500));
    server.script("GET", "/api/person", ScriptedReply::delayed(200), 2);
    // The handler stays connected for the rest of the test, and raises the flag only for the page
    // 2 request.
    QObject::connect(&server, &StandInServer::requestRecorded, [](const RecordedRequest &r) {
        if (r.path == "/api/person" && r.rawQuery.endsWith("page=2"))
            FFAppState::instance().shouldStopSync = true;
    });
    SyncRun run(3);
    runSync(importPerson(run, std::nullopt, 3));
    // The first page's 1000 rows stay, the second page's answer is not written, and no third page
    // is asked for.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 1000);
    EXPECT_EQ(server.requestsTo("GET", "/api/person").size(), 2);
    EXPECT_TRUE(run.hadFailure()) << "a stopped import leaves records unread";
}

TEST_F(ImportFixture, StopFlagSetBeforehandSendsNothing)
{
    // A flag that is already up when the imports start means no import sends its request.
    FFAppState::instance().shouldStopSync = true;
    SyncRun run(3);
    runSync(runImports(run));
    EXPECT_TRUE(importRequests().isEmpty());
    EXPECT_TRUE(run.hadFailure()) << "a stopped run logs no time";
}

TEST_F(ImportFixture, StopDuringARunLeavesTheLogWhereItWas)
{
    // The first person request is delayed and the flag goes up as it is recorded, so every import
    // after person finds it raised.
    server.script("GET", "/api/person", ScriptedReply::delayed(200), 1);
    QObject::connect(&server, &StandInServer::requestRecorded, [](const RecordedRequest &r) {
        if (r.path == "/api/person")
            FFAppState::instance().shouldStopSync = true;
    });
    sync(3);
    EXPECT_FALSE(loggedTime(3));
    EXPECT_TRUE(server.requestsTo("GET", "/api/source").isEmpty()) << "the later imports return at once";
}

// ---- row mappings

struct MappingCase
{
    const char *name;
    const char *path;
    const char *body;
    // The import step under test, run against the answer at path with its own SyncRun.
    std::function<QCoro::Task<void>(SyncRun &)> import;
    // Read back through dump, so the expected text uses the same "|" and ";" separators and the
    // word NULL.
    const char *query;
    // The exact text the query's rows must give after the import.
    const char *expected;
    // Optional SQL run before the import, for cases that show what an import removes or replaces.
    const char *seed = nullptr;
};

class ImportMapping : public ImportFixture, public ::testing::WithParamInterface<MappingCase>
{
};

// Each mapping runs one import alone, and the run must not be marked failed, so every element of
// each body has to be readable.
TEST_P(ImportMapping, ServerRecordsBecomeTheseRows)
{
    const MappingCase &c = GetParam();
    if (c.seed)
        raw()->executeScript(c.seed);
    server.setData(c.path, jsonArray(c.body));
    SyncRun run(3);
    runSync(c.import(run));
    EXPECT_EQ(dump(*raw(), c.query), QString::fromUtf8(c.expected));
    EXPECT_FALSE(run.hadFailure());
}

// In People, roles [18] and [16] store 16, while [2], [14, 15] and no roles store 14. Slashed
// dates become dashed without reordering, e.g. 12/05/2010 becomes 12-05-2010. Absent texts store
// empty text, and an absent or empty portraitImageUrl stores NULL. Absent opt-ins store 1, while
// absent gender, status, consent and payment store 0. Every row is stored with SyncComplete 1.
const MappingCase kMappings[] = {
    { "People", "/api/person",
        R"([{"personId": 1, "firstName": "Ann", "lastName": "Lee", "personRoles": [18], "personStatus": 1,
             "startDate": "2024/09/01", "dateLeft": "2026/01/31", "dateOfBirth": "12/05/2010",
             "portraitImageUrl": "https://img/1.jpg", "emailAddress": "a@x.org", "phoneNumber": "0712",
             "agreementRef": "DD-1", "genderId": 2, "photoConsent": true, "hasOutstandingPayment": true,
             "source": "Web", "barcodes": ["B1", "B2"]},
            {"personId": 2, "personRoles": [16], "dateOfBirth": "2010-05-12", "portraitImageUrl": ""},
            {"personId": 3, "personRoles": [2]},
            {"personId": 4, "personRoles": [14, 15], "photoConsent": false},
            {"personId": 5}])",
        [](SyncRun &r) { return importPerson(r, std::nullopt, 3); },
        "SELECT PersonId, RoleId, FirstName, Surname, DateOfBirth, GenderId, Email, EmailOptIn, Phone, PhoneOptIn, "
        "AgreementNo, DateAdded, DateLeft, Source, Status, ImageUrl, PhotoConsent, MissedPayment, SyncComplete "
        "FROM Person ORDER BY PersonId",
        "1|16|Ann|Lee|12-05-2010|2|a@x.org|1|0712|1|DD-1|2024-09-01|2026-01-31|Web|1|https://img/1.jpg|1|1|1;"
        "2|16|||2010-05-12|0||1||1|||||0|NULL|0|0|1;"
        "3|14||||0||1||1|||||0|NULL|0|0|1;"
        "4|14||||0||1||1|||||0|NULL|0|0|1;"
        "5|14||||0||1||1|||||0|NULL|0|0|1" },
    { "Barcodes", "/api/person", R"([{"personId": 1, "barcodes": ["B1", "B2"]}, {"personId": 2}])",
        [](SyncRun &r) { return importPerson(r, std::nullopt, 3); },
        "SELECT PersonId, Barcode FROM Barcode ORDER BY Barcode", "1|B1;1|B2" },
    { "CrossTrainingPeople", "/api/person/crosstraining",
        R"([{"personId": 8, "firstName": "Cy", "personRoles": [16], "barcodes": ["C8"]}])",
        [](SyncRun &r) { return importPersonCrossTraining(r, std::nullopt); },
        "SELECT p.PersonId, RoleId, FirstName, Barcode FROM Person p JOIN Barcode b ON b.PersonId = p.PersonId",
        "8|16|Cy|C8" },
    { "Agreements", "/api/agreement",
        R"([{"agreementReference": "DD-1", "agreementStartDate": "2025-01-02", "payerFirstName": "Bo",
             "payerLastName": "Lee", "payerMobileNumber": "0712", "payerEmailAddress": "bo@x.org"},
            {"agreementReference": "DD-2"}])",
        [](SyncRun &r) { return importAgreement(r, std::nullopt); }, "SELECT * FROM Agreement ORDER BY AgreementRef",
        "DD-1|2025-01-02|Bo|Lee|0712|bo@x.org;DD-2|||||" },
    // A link without its school is no link (see ImportKeyIds); an absent role still reads as 0.
    { "SchoolLinks", "/api/clientperson", R"([{"clientId": 3, "personId": 5, "role": 2}, {"clientId": 4, "personId": 6}])",
        [](SyncRun &r) { return importClientPerson(r, std::nullopt); },
        "SELECT ClientId, PersonId, RoleId FROM ClientPerson ORDER BY PersonId", "3|5|2;4|6|0" },
    { "SchoolsReplaceTheList", "/api/client",
        R"([{"clientId": 3, "clientName": "North", "allowOvertraining": true}, {"clientId": 4}, {"clientId": 4}])",
        [](SyncRun &r) { return importClients(r); },
        "SELECT ClientId, ClientName, AllowOvertraining FROM Client ORDER BY ClientId", "3|North|1;4||0",
        "INSERT INTO Client VALUES (12, 'Gone', 0); INSERT INTO Client VALUES (3, 'Old name', 0)" },
    { "EmptySchoolListDeletesNoSchool", "/api/client", "[]", [](SyncRun &r) { return importClients(r); },
        "SELECT ClientId FROM Client", "12", "INSERT INTO Client VALUES (12, 'Kept', 0)" },
    { "EmergencyContacts", "/api/emergencycontact",
        R"([{"emergencyContactId": 7, "forPersonId": 5, "contactName": "Bo", "relation": "Father", "phoneNumber": "0712"},
            {"emergencyContactId": 8, "forPersonId": 5, "contactName": "Al", "phoneNumber": "0713"}])",
        [](SyncRun &r) { return importEmergencyContacts(r, SyncFixture::kToken, std::nullopt); },
        "SELECT * FROM EmergencyContact ORDER BY EmergencyContactId", "7|5|Bo|Father|0712|1;8|5|Al|NULL|0713|1" },
    { "GradesKeepTheLaterOfAStyle", "/api/gradeperson",
        R"([{"personId": 5, "gradeId": 1, "gradeName": "White", "clientStyleName": "Karate"},
            {"personId": 5, "gradeId": 2, "gradeName": "Yellow", "clientStyleName": "Karate"},
            {"personId": 5, "gradeId": 1, "gradeName": "White", "clientStyleName": "Judo"}])",
        [](SyncRun &r) { return importGrades(r, std::nullopt); },
        "SELECT PersonId, GradeId, Description, Style FROM Grade ORDER BY Style", "5|1|White|Judo;5|2|Yellow|Karate" },
    { "Interests", "/api/interestperson", R"([{"personId": 5, "interestName": "Fitness"}])",
        [](SyncRun &r) { return importInterests(r, SyncFixture::kToken, std::nullopt); }, "SELECT * FROM Interest",
        "5|Fitness" },
    { "Licences", "/api/licenceperson",
        R"([{"personId": 5, "licenceName": "Assoc", "expiryDate": "2027-01-01"}, {"personId": 6, "licenceName": "Assoc"}])",
        [](SyncRun &r) { return importLicences(r, SyncFixture::kToken, std::nullopt); },
        "SELECT * FROM Licence ORDER BY PersonId", "5|Assoc|2027-01-01;6|Assoc|NULL" },
    { "Genders", "/api/lookup/gender", R"([{"key": 1, "value": "Male"}, {"key": 2}])",
        [](SyncRun &r) { return importLookupGender(r); }, "SELECT * FROM LookupGender ORDER BY GenderId", "1|Male;2|" },
    { "MedicalLookupUnderTheLocalSchool", "/api/client/3/medicalconditions",
        R"([{"id": 8, "clientId": 99, "name": "Asthma"}])", [](SyncRun &r) { return importLookupMedicalCondition(r); },
        "SELECT * FROM LookupMedicalCondition", "3|8|Asthma", "INSERT INTO Client VALUES (3, 'North', 0)" },
    { "MedicalConditions", "/api/medicalcondition", R"([{"personId": 5, "medicalConditionId": 8}])",
        [](SyncRun &r) { return importMedicalConditions(r, SyncFixture::kToken, std::nullopt); },
        "SELECT * FROM MedicalCondition", "5|8|1" },
    { "Packages", "/api/package", R"([{"id": 11, "name": "Juniors", "weeklyLimit": 1, "monthlyLimit": 4}, {"id": 12}])",
        [](SyncRun &r) { return importPackages(r, SyncFixture::kToken, std::nullopt); },
        "SELECT * FROM Package ORDER BY PackageId", "11|Juniors|1|4;12||0|0" },
    { "MembershipsActiveAndNot", "/api/packageperson",
        R"([{"packageId": 11, "personId": 5, "isActive": true}, {"packageId": 12, "personId": 5, "isActive": false},
            {"packageId": 13, "personId": 5}])",
        [](SyncRun &r) { return importPackagePerson(r, SyncFixture::kToken, std::nullopt); },
        "SELECT * FROM PackagePerson ORDER BY PackageId", "5|11",
        "INSERT INTO PackagePerson VALUES (5, 12); INSERT INTO PackagePerson VALUES (5, 13)" },
    { "PackageSessions", "/api/packagesession", R"([{"packageId": 11, "sessionId": 10}])",
        [](SyncRun &r) { return importPackageSession(r, SyncFixture::kToken, std::nullopt); },
        "SELECT * FROM PackageSession", "10|11" },
    { "ProspectSources", "/api/source",
        R"([{"sourceId": 1, "name": "Web"}, {"sourceId": 2, "clientId": 0, "name": "Walk"},
            {"sourceId": 3, "clientId": 3, "name": "Flyer"}])",
        [](SyncRun &r) { return importProspectSource(r); }, "SELECT * FROM ProspectSource ORDER BY SourceId",
        "1|NULL|Web;2|NULL|Walk;3|3|Flyer" },
    { "ProspectStages", "/api/stage",
        R"([{"stageId": 1, "availableToClientId": 3, "ownerClientId": 9, "name": "Enquiry", "sortOrder": 2},
            {"stageId": 2, "name": "Trial"}])",
        [](SyncRun &r) { return importProspectStage(r); }, "SELECT * FROM ProspectStage ORDER BY StageId",
        "1|3|Enquiry|2;2|0|Trial|0" },
    { "TagsActiveAndNot", "/api/tagperson",
        R"([{"personId": 5, "tagName": "Leader", "tagColour": "#FF0000", "isActive": true},
            {"personId": 5, "tagName": "New"}, {"personId": 5, "tagName": "Old", "isActive": false}])",
        [](SyncRun &r) { return importTags(r, SyncFixture::kToken, std::nullopt); },
        "SELECT * FROM Tag ORDER BY Description", "5|Leader|#FF0000;5|New|#000000",
        "INSERT INTO Tag VALUES (5, 'Old', '#111111')" },
    { "Locations", "/api/sessionlocation",
        R"([{"id": 1, "clientId": 3, "businessName": "Main Hall", "lineOne": "1 High St"},
            {"id": 2, "clientId": 3, "lineOne": "2 Low St"}, {"id": 3, "clientId": 3},
            {"id": 4, "clientId": 3, "businessName": ""}])",
        [](SyncRun &r) { return importSessionLocations(r, SyncFixture::kToken, std::nullopt); },
        "SELECT * FROM SessionLocation ORDER BY LocationId",
        "1|3|Main Hall;2|3|2 Low St;3|3|No location name found;4|3|" },
    { "SessionInstances", "/api/session/instances",
        R"([{"clientId": 3, "sessionId": 10, "sessionType": 2, "sessionName": "Juniors", "sessionLocationId": 1,
             "sessionDate": "2026-03-20", "startTime": "18:00:00", "endTime": "19:15:00", "capacity": 12,
             "isOpen": true, "bookingCondition": 2},
            {"sessionId": 11, "sessionDate": "2026-03-21", "startTime": "09:00:00", "endTime": "10:30:00",
             "capacity": 0}])",
        [](SyncRun &r) { return importSessionInstances(r, SyncFixture::kToken, "2026-03-01", "2026-04-30"); },
        "SELECT ClientId, SessionId, SessionType, SessionDate, Name, Time, LocationId, Capacity, IsOpen, "
        "BookingCondition, SyncComplete FROM SessionInstance ORDER BY SessionId",
        "3|10|2|2026-03-20|Juniors|18:00 - 19:15|1|12|1|2|1;0|11|0|2026-03-21||09:00 - 10:30|0|NULL|0|0|1" },
    { "Bookings", "/api/sessionperson", R"([{"sessionId": 10, "personId": 5}])",
        [](SyncRun &r) { return importSessionPersons(r, SyncFixture::kToken, "2026-02-01", "2026-04-30"); },
        "SELECT * FROM SessionPerson", "10|5|1" },
    { "Attendance", "/api/attendance",
        R"([{"personId": 5, "sessionId": 10, "sessionDate": "2026-03-15", "isAttended": true, "isBooked": false},
            {"personId": 6, "sessionId": 10, "sessionDate": "2026-03-15", "isBooked": true}])",
        [](SyncRun &r) { return importAttendance(r, "2026-02-01", std::nullopt); },
        "SELECT * FROM Attendance ORDER BY PersonId", "5|10|2026-03-15|1|0|1;6|10|2026-03-15|0|1|1" },
    { "AppointmentsByAttendeeStatus", "/api/appointment",
        R"([{"appointmentId": 71, "clientId": 3, "sessionId": 10, "appointmentName": "Trial",
             "appointmentDate": "2026-03-15", "startTime": "18:00:00", "endTime": "19:00:00",
             "attendees": [{"personId": 5, "status": 3}, {"personId": 6, "status": 2}, {"personId": 7, "status": 6},
                           {"personId": 8, "status": 1}, {"personId": 9}]},
            {"appointmentId": 72, "attendees": []}])",
        [](SyncRun &r) { return importAppointments(r, "2026-02-01", std::nullopt); },
        "SELECT AppointmentId, PersonId, SessionId, ClientId, AppointmentName, SessionDate, SessionTime, Attended, "
        "SyncComplete FROM Appointment ORDER BY PersonId",
        "71|5|10|3|Trial|2026-03-15|18:00 - 19:00|0|1;71|7|10|3|Trial|2026-03-15|18:00 - 19:00|1|1;"
        "71|8|10|3|Trial|2026-03-15|18:00 - 19:00|0|1",
        "INSERT INTO Appointment VALUES (71, 3, 6, 10, 'Trial', '2026-03-15', '18:00 - 19:00', 0, 1);"
        "INSERT INTO Appointment VALUES (71, 3, 9, 10, 'Trial', '2026-03-15', '18:00 - 19:00', 1, 1)" },
};

// The cases show several further rules. A school list replaces the Client table, dropping 12 and
// renaming 3, and stores the duplicate 4 once; an empty list deletes nothing. A person's later
// grade of a style wins. Memberships whose isActive is false or absent are removed, while tags are
// removed only on false and get #000000 when no colour is sent. A location without businessName
// takes lineOne, then a fixed text. Start and end times join as "18:00 - 19:15", and attendees
// with status 2 or none lose their appointment row.
INSTANTIATE_TEST_SUITE_P(Imports, ImportMapping, ::testing::ValuesIn(kMappings),
    [](const auto &info) { return std::string(info.param.name); });

// ---- rows waiting for upload are never taken over by the server's version

struct GuardCase
{
    const char *name;
    const char *path;
    const char *body;
    std::function<QCoro::Task<void>(SyncRun &)> import;
    const char *seedTemplate; // one %1 for the row state
    // Read with dump before and after the import; the two texts must match exactly.
    const char *query;
};

// Runs each guard case twice, with the seeded rows in state 0 and in state 2.
class WaitingRowsKept : public ImportFixture,
                        public ::testing::WithParamInterface<std::tuple<GuardCase, int>>
{
};

TEST_P(WaitingRowsKept, ImportLeavesTheDevicesRowAsItIs)
{
    const auto &[c, state] = GetParam();
    // QString::arg fills every %1 with the state, so both seeded Appointment rows, and both
    // SessionInstance rows, share it.
    raw()->executeScript(QString::fromLatin1(c.seedTemplate).arg(state).toStdString());
    const QString before = dump(*raw(), c.query);
    server.setData(c.path, jsonArray(c.body));
    SyncRun run(3);
    runSync(c.import(run));
    // Each server answer differs from the seeded rows in at least one column, or would sweep them,
    // so an import that took a waiting row over would change the dump.
    EXPECT_EQ(dump(*raw(), c.query), before);
}

// The Booking case sends an empty list, which would sweep a synced booking. SessionInstance omits
// session 11, which a sweep would otherwise remove, and Appointment lists person 6 with status 2,
// which would otherwise drop that row.
const GuardCase kGuards[] = {
    { "Person", "/api/person", R"([{"personId": 5, "firstName": "Server"}])",
        [](SyncRun &r) { return importPerson(r, std::nullopt, 3); },
        "INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
        "PhotoConsent, SyncComplete) VALUES (5, 14, 1, 'Device', 'Lee', 1, 1, 1, 1, %1)",
        "SELECT FirstName, PhotoConsent, SyncComplete FROM Person" },
    { "Attendance", "/api/attendance",
        R"([{"personId": 5, "sessionId": 10, "sessionDate": "2026-03-15", "isAttended": false}])",
        [](SyncRun &r) { return importAttendance(r, "2026-02-01", std::nullopt); },
        "INSERT INTO Attendance VALUES (5, 10, '2026-03-15', 1, 0, %1)", "SELECT * FROM Attendance" },
    { "Appointment", "/api/appointment",
        R"([{"appointmentId": 71, "sessionId": 10, "appointmentDate": "2026-03-15", "startTime": "18:00:00",
             "endTime": "19:00:00", "attendees": [{"personId": 5, "status": 1}, {"personId": 6, "status": 2}]}])",
        [](SyncRun &r) { return importAppointments(r, "2026-02-01", std::nullopt); },
        "INSERT INTO Appointment VALUES (71, 3, 5, 10, 'Trial', '2026-03-15', '18:00', 1, %1);"
        "INSERT INTO Appointment VALUES (71, 3, 6, 10, 'Trial', '2026-03-15', '18:00', 1, %1)",
        "SELECT * FROM Appointment ORDER BY PersonId" },
    { "Booking", "/api/sessionperson", "[]",
        [](SyncRun &r) { return importSessionPersons(r, SyncFixture::kToken, "2026-02-01", "2026-04-30"); },
        "INSERT INTO SessionPerson VALUES (10, 5, %1)", "SELECT * FROM SessionPerson" },
    { "SessionInstance", "/api/session/instances",
        R"([{"sessionId": 10, "sessionDate": "2026-03-20", "startTime": "18:00:00", "endTime": "19:00:00"}])",
        [](SyncRun &r) { return importSessionInstances(r, SyncFixture::kToken, "2026-03-01", "2026-04-30"); },
        "INSERT INTO SessionInstance (SessionId, SessionDate, SessionType, Name, Time, SyncComplete) "
        "VALUES (10, '2026-03-20', 1, 'Device', '18:00', %1);"
        "INSERT INTO SessionInstance (SessionId, SessionDate, SessionType, Name, Time, SyncComplete) "
        "VALUES (11, '2026-03-20', 1, 'Omitted', '18:00', %1)",
        "SELECT SessionId, Name, SyncComplete FROM SessionInstance ORDER BY SessionId" },
    { "EmergencyContact", "/api/emergencycontact",
        R"([{"emergencyContactId": 7, "forPersonId": 5, "contactName": "Server", "phoneNumber": "1"}])",
        [](SyncRun &r) { return importEmergencyContacts(r, SyncFixture::kToken, std::nullopt); },
        "INSERT INTO EmergencyContact VALUES (7, 5, 'Device', 'Father', '0712', %1)", "SELECT * FROM EmergencyContact" },
    { "MedicalCondition", "/api/medicalcondition", R"([{"personId": 5, "medicalConditionId": 8}])",
        [](SyncRun &r) { return importMedicalConditions(r, SyncFixture::kToken, std::nullopt); },
        "INSERT INTO MedicalCondition VALUES (5, 8, %1)", "SELECT * FROM MedicalCondition" },
};

// Seven tables times two states give fourteen tests, named like Person_0 and Person_2.
INSTANTIATE_TEST_SUITE_P(Tables, WaitingRowsKept, ::testing::Combine(::testing::ValuesIn(kGuards), ::testing::Values(0, 2)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
    });

// The guard keys a server row by its table's one unique key and writes every
// column: a second unique key could let the write meet, and drop, another
// row that waits, and a column left out would keep an old value.
QStringList uniqueKeys(SqliteDatabase &db, const QString &table)
{
    // Collects the column list of every unique index on the table, then adds the primary key from
    // table_info when no index stands for it, as with an INTEGER PRIMARY KEY that SQLite keeps as
    // the rowid. Each key is its columns joined by commas.
    QStringList keys;
    QStringList primary;
    // table_info's pk column is 0 for a column outside the primary key, and its position in the
    // key otherwise.
    for (const SqliteRow &c : db.query(("PRAGMA table_info(" + table.toStdString() + ")").c_str()))
        if (c.intValue("pk").value_or(0) > 0)
            primary << c.textValue("name").value();
    bool primaryIndexed = false;
    for (const SqliteRow &i : db.query(("PRAGMA index_list(" + table.toStdString() + ")").c_str())) {
        if (i.intValue("unique").value_or(0) != 1)
            continue;
        // An index whose origin is pk is the primary key's own, so the key must not be added a
        // second time after the loop.
        primaryIndexed = primaryIndexed || i.textValue("origin") == QStringLiteral("pk");
        QStringList columns;
        const QString name = i.textValue("name").value();
        // index_info lists the index's columns in index order. The name is quoted so that
        // generated names such as SQLite's automatic index names still parse.
        for (const SqliteRow &c : db.query(("PRAGMA index_info(\"" + name.toStdString() + "\")").c_str()))
            columns << c.textValue("name").value();
        keys << columns.join(QLatin1Char(','));
    }
    if (!primary.isEmpty() && !primaryIndexed)
        keys << primary.join(QLatin1Char(','));
    return keys;
}

// Prepares EXPLAIN of the statement and walks the opcodes of its program; column 1 holds each
// opcode's name, and OpenEphemeral means SQLite builds a transient table while the statement runs.
// A statement that does not prepare throws with SQLite's message instead of passing as false.
bool opensATemporaryTable(SqliteDatabase &db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    const std::string explained = std::string("EXPLAIN ") + sql;
    if (sqlite3_prepare_v2(db.handle(), explained.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.handle()));
    bool found = false;
    while (sqlite3_step(st) == SQLITE_ROW)
        found = found || std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))) == "OpenEphemeral";
    sqlite3_finalize(st);
    return found;
}

// Walks every UploadRow the guard knows. Its key must be the one and only unique key of its table,
// and its columns plus SyncComplete must be exactly the table's columns. Neither its replace nor
// its remove statement may open a transient table.
TEST_F(ImportFixture, EachUploadRowKeysItsTablesOneUniqueKeyAndWritesEveryColumn)
{
    const auto &rows = imports::UploadRow::all();
    QStringList tables;
    for (const imports::UploadRow *row : rows) {
        const QString table = QString::fromLatin1(row->table());
        tables << table;
        // columns starts with SyncComplete because the UploadRow's own list must leave it out: a
        // list that named it as well would hold it twice and differ from the schema.
        QStringList key, columns { QStringLiteral("SyncComplete") }, schema;
        for (const char *k : row->key())
            key << QString::fromLatin1(k);
        for (const char *c : row->columns())
            columns << QString::fromLatin1(c);
        for (const SqliteRow &c : raw()->query(("PRAGMA table_info(" + table.toStdString() + ")").c_str()))
            schema << c.textValue("name").value();
        // A list of one entry, so a table with a second unique key fails even when the first
        // matches the UploadRow's key.
        EXPECT_EQ(uniqueKeys(*raw(), table), QStringList { key.join(QLatin1Char(',')) }) << table.toStdString();
        columns.sort();
        schema.sort();
        EXPECT_EQ(columns, schema) << table.toStdString();
        // A guard that looked the row up in its own table would make SQLite copy every row through a
        // temporary table first.
        for (const char *sql : { row->replace(), row->remove() })
            EXPECT_FALSE(opensATemporaryTable(*raw(), sql)) << sql;
    }
    // Sorted, the tables must be exactly these seven, so an UploadRow that is added or removed
    // shows here.
    tables.sort();
    EXPECT_EQ(tables,
        QStringList({ "Appointment", "Attendance", "EmergencyContact", "MedicalCondition", "Person", "SessionInstance",
            "SessionPerson" }));
}

// ---- the replacing imports

TEST_F(ImportFixture, SessionSweepRemovesWhatTheServerOmitsAfterTheFromDate)
{
    // Sessions 10 and 11 fall after the from-date 2026-03-05, session 12 falls on it, and session
    // 13 carries state 400. The answer lists only 10.
    exec("INSERT INTO SessionInstance (SessionId, SessionDate, SessionType, Name, SyncComplete) VALUES "
         "(10, '2026-03-20', 1, 'Listed', 1), (11, '2026-03-20', 1, 'Dropped', 1), "
         "(12, '2026-03-05', 1, 'OnTheFromDate', 1), (13, '2026-03-21', 1, 'Refused', 400)");
    server.setData("/api/session/instances",
        jsonArray(R"([{"sessionId": 10, "sessionDate": "2026-03-20", "sessionName": "Listed again",
                       "startTime": "18:00:00", "endTime": "19:00:00"}])"));
    SyncRun run(3);
    runSync(importSessionInstances(run, kToken, "2026-03-05", "2026-04-30"));
    // Session 10 is renamed and 11 is swept. Session 12 survives because the sweep covers days
    // after the from-date, not the from-date itself. Session 13 survives in its state 400 although
    // the answer omits it.
    EXPECT_EQ(dump(*raw(), "SELECT SessionId, Name, SyncComplete FROM SessionInstance ORDER BY SessionId"),
        "10|Listed again|1;12|OnTheFromDate|1;13|Refused|400");
}

TEST_F(ImportFixture, EmptyBookingListRemovesSyncedBookingsOnly)
{
    // An empty answer sweeps the synced bookings (state 1) on both sessions and keeps the bookings
    // in states 0 and 2.
    exec("INSERT INTO SessionPerson VALUES (10, 5, 1), (10, 6, 0), (10, 7, 2), (11, 5, 1)");
    server.setData("/api/sessionperson", QJsonArray());
    SyncRun run(3);
    runSync(importSessionPersons(run, kToken, "2026-02-01", "2026-04-30"));
    EXPECT_EQ(dump(*raw(), "SELECT * FROM SessionPerson ORDER BY PersonId"), "10|6|0;10|7|2");
}

struct SweepFault
{
    const char *name;
    ScriptedReply reply;
    // Whether the fault must mark the run failed, which holds the log back.
    bool requestFailed;
};

class SweepUntouched : public ImportFixture, public ::testing::WithParamInterface<SweepFault>
{
};

// Each fault answers both replacing imports, and neither import may sweep the seeded booking or
// session.
TEST_P(SweepUntouched, ReplacingImportsChangeNothingWithoutAWholeAnswer)
{
    exec("INSERT INTO SessionPerson VALUES (10, 5, 1)");
    exec("INSERT INTO SessionInstance (SessionId, SessionDate, SessionType, SyncComplete) VALUES (10, '2026-03-20', 1, 1)");
    server.script("GET", "/api/sessionperson", GetParam().reply);
    server.script("GET", "/api/session/instances", GetParam().reply);
    SyncRun run(3);
    runSync(importSessionPersons(run, kToken, "2026-02-01", "2026-04-30"));
    runSync(importSessionInstances(run, kToken, "2026-03-01", "2026-04-30"));
    EXPECT_EQ(dump(*raw(), "SELECT * FROM SessionPerson"), "10|5|1");
    EXPECT_EQ(dump(*raw(), "SELECT SessionId, SyncComplete FROM SessionInstance"), "10|1");
    // A failed request holds the log back; a malformed element does not.
    EXPECT_EQ(run.hadFailure(), GetParam().requestFailed);
}

INSTANTIATE_TEST_SUITE_P(Faults, SweepUntouched,
    ::testing::Values(SweepFault { "Status500", ScriptedReply::withStatus(500), true },
        SweepFault { "Dropped", ScriptedReply::dropped(), true },
        // One unreadable element: its row may be one the server still lists.
        SweepFault { "SkippedElement",
            ScriptedReply::withBody(R"([{"sessionId": "ten", "personId": {}, "sessionDate": 5}])"), false }),
    [](const auto &info) { return std::string(info.param.name); });

struct BatchCase
{
    const char *name;
    int records;
    // Commits the import adds to the database file, counted by committedWrites before and after.
    quint32 commits;
    int filler = 0; // characters of a key no row keeps, per record: an answer of many pieces
};

class AttendanceBatches : public ImportFixture, public ::testing::WithParamInterface<BatchCase>
{
};

// Records are committed a hundred at a time, with one more commit for any remainder and none for
// an empty answer: 250 gives 3, 200 gives 2, 99 gives 1, 0 gives 0 and 3050 gives 31.
TEST_P(AttendanceBatches, ACommitAfterEveryHundredAndOneForTheRest)
{
    QJsonArray records;
    // The filler goes into a note key that no Attendance column takes. 3050 records of 1111
    // characters make 3,388,550 characters of filler alone.
    const QString filler(GetParam().filler, QLatin1Char('x'));
    for (int i = 0; i < GetParam().records; ++i)
        records.append(QJsonObject {
            { "personId", i + 1 }, { "sessionId", 10 }, { "sessionDate", "2026-03-15" }, { "note", filler } });
    server.setData("/api/attendance", records);
    const quint32 before = committedWrites(m_path);
    SyncRun run(3);
    runSync(importAttendance(run, "2026-02-01", std::nullopt));
    EXPECT_EQ(committedWrites(m_path) - before, GetParam().commits);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Counts, AttendanceBatches,
    ::testing::Values(BatchCase { "TwoHundredFifty", 250, 3 }, BatchCase { "ExactlyTwoHundred", 200, 2 },
        BatchCase { "NinetyNine", 99, 1 }, BatchCase { "None", 0, 0 },
        // Over three pieces of the answer, let go of as the hundreds are written.
        BatchCase { "ManyPieces", 3050, 31, 1111 }),
    [](const auto &info) { return std::string(info.param.name); });

// 250 records would take three commits. The stop lands after the first commit, so what stays must
// be whole hundreds short of 250, and the run must be failed.
TEST_F(ImportFixture, StopWhileAHundredIsCommittedKeepsTheHundredsBefore)
{
    QJsonArray records;
    for (int i = 0; i < 250; ++i)
        records.append(QJsonObject { { "personId", i + 1 }, { "sessionId", 10 }, { "sessionDate", "2026-03-15" } });
    server.setData("/api/attendance", records);
    SyncRun run(3);
    // Kept as a task, so the test can raise the flag between commits before driving the import to
    // its end with runSync.
    QCoro::Task<void> import = importAttendance(run, "2026-02-01", std::nullopt);
    // Wait for the first commit, then raise the flag before the import sees it.
    while (committedWrites(m_path) == 0 && !import.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    FFAppState::instance().shouldStopSync = true;
    runSync(std::move(import));
    const qint64 stored = count("SELECT COUNT(*) FROM Attendance");
    EXPECT_EQ(stored % 100, 0) << "only whole hundreds are committed";
    EXPECT_LT(stored, 250);
    EXPECT_TRUE(run.hadFailure());
}

// ---- faults: per import, what is written and whether the log moves

struct ImportTarget
{
    const char *name;
    const char *path;
    const char *good;  // one readable element
    const char *bad;   // one element with a value of the wrong type
    // A COUNT query whose fourth word is the table name, which ImportKeyFields::tableRows relies
    // on.
    const char *countSql;
    const char *badId; // how a report names the bad element
    bool lenient = false; // text that is not JSON fails the run without a report
};

// badId shows how a report names an element: its key fields as name and value, joined by commas.
// Texts are unquoted, an array shows as [5], an object as {...}, and a missing key is left out, as
// in SessionPersons' "sessionId 10". Only PackagePerson and PackageSession are lenient.
const ImportTarget kTargets[] = {
    { "Agreement", "/api/agreement", R"({"agreementReference": "DD-1"})", R"({"agreementReference": 5})",
        "SELECT COUNT(*) FROM Agreement", "agreementReference 5" },
    { "Appointments", "/api/appointment",
        R"({"appointmentId": 1, "clientId": 3, "sessionId": 10, "appointmentDate": "2026-03-20", "startTime": "18:00:00",
            "endTime": "19:00:00", "attendees": [{"personId": 5, "status": 1}]})",
        R"({"appointmentId": 2, "clientId": 3, "sessionId": 10, "appointmentDate": "2026-03-20", "startTime": "18:00",
            "endTime": "19:00:00", "attendees": [{"personId": 6, "status": 1}]})",
        "SELECT COUNT(*) FROM Appointment", "appointmentId 2" },
    { "Attendance", "/api/attendance", R"({"personId": 5, "sessionId": 10, "sessionDate": "2026-03-15"})",
        R"({"personId": 6, "sessionId": 10, "isAttended": "yes"})", "SELECT COUNT(*) FROM Attendance",
        "personId 6, sessionId 10" },
    { "ClientPerson", "/api/clientperson", R"({"clientId": 3, "personId": 5, "role": 2})",
        R"({"clientId": 3, "personId": "six"})", "SELECT COUNT(*) FROM ClientPerson", "clientId 3, personId six" },
    { "Clients", "/api/client", R"({"clientId": 3, "clientName": "North"})", R"({"clientId": 4, "allowOvertraining": 1})",
        "SELECT COUNT(*) FROM Client", "clientId 4" },
    { "EmergencyContacts", "/api/emergencycontact",
        R"({"emergencyContactId": 7, "forPersonId": 5, "contactName": "Bo", "phoneNumber": "1"})",
        R"({"emergencyContactId": 8, "forPersonId": [5], "contactName": "Al", "phoneNumber": "2"})",
        "SELECT COUNT(*) FROM EmergencyContact", "emergencyContactId 8, forPersonId [5]" },
    { "Grades", "/api/gradeperson", R"({"personId": 5, "gradeId": 1, "clientStyleName": "Karate"})",
        R"({"personId": 6, "gradeId": "1"})", "SELECT COUNT(*) FROM Grade", "personId 6, gradeId 1" },
    { "Interests", "/api/interestperson", R"({"personId": 5, "interestName": "Fitness"})",
        R"({"personId": 6, "interestName": {"text": "Fitness"}})", "SELECT COUNT(*) FROM Interest", "personId 6" },
    { "Licences", "/api/licenceperson", R"({"personId": 5, "licenceName": "Assoc"})", R"({"personId": 6})",
        "SELECT COUNT(*) FROM Licence", "personId 6" },
    { "LookupGender", "/api/lookup/gender", R"({"key": 1, "value": "Male"})", R"({"key": "2", "value": "Female"})",
        "SELECT COUNT(*) FROM LookupGender", "key 2" },
    { "LookupMedicalCondition", "/api/client/3/medicalconditions", R"({"id": 8, "name": "Asthma"})",
        R"({"id": 9, "name": false})", "SELECT COUNT(*) FROM LookupMedicalCondition", "id 9" },
    { "MedicalConditions", "/api/medicalcondition", R"({"personId": 5, "medicalConditionId": 8})",
        R"({"personId": 6, "medicalConditionId": [8]})", "SELECT COUNT(*) FROM MedicalCondition",
        "personId 6, medicalConditionId [8]" },
    { "Packages", "/api/package", R"({"id": 11, "name": "Juniors"})", R"({"id": 12, "weeklyLimit": "one"})",
        "SELECT COUNT(*) FROM Package", "id 12" },
    { "PackagePerson", "/api/packageperson", R"({"packageId": 11, "personId": 5, "isActive": true})",
        R"({"packageId": 12, "personId": 5, "isActive": "true"})", "SELECT COUNT(*) FROM PackagePerson",
        "packageId 12, personId 5", true },
    { "PackageSession", "/api/packagesession", R"({"packageId": 11, "sessionId": 10})",
        R"({"packageId": 12, "sessionId": 10.5})", "SELECT COUNT(*) FROM PackageSession",
        "packageId 12, sessionId 10.5", true },
    { "PersonCrossTraining", "/api/person/crosstraining", R"({"personId": 8, "firstName": "Cy"})",
        R"({"personId": 9, "barcodes": [1, 2]})", "SELECT COUNT(*) FROM Person", "personId 9" },
    { "Person", "/api/person", R"({"personId": 5, "firstName": "Ann"})", R"({"personId": 6, "photoConsent": "no"})",
        "SELECT COUNT(*) FROM Person", "personId 6" },
    { "ProspectSource", "/api/source", R"({"sourceId": 1, "name": "Web"})", R"({"sourceId": 2, "name": 7})",
        "SELECT COUNT(*) FROM ProspectSource", "sourceId 2" },
    { "ProspectStage", "/api/stage", R"({"stageId": 1, "availableToClientId": 3, "name": "Enquiry"})", R"({"stageId": 2, "sortOrder": "1"})",
        "SELECT COUNT(*) FROM ProspectStage", "stageId 2" },
    { "SessionInstances", "/api/session/instances",
        R"({"sessionId": 10, "sessionDate": "2026-03-20", "startTime": "18:00:00", "endTime": "19:00:00"})",
        R"({"sessionId": 11, "sessionDate": "2026-03-20", "startTime": "18:00:00", "endTime": "19:00:00", "isOpen": 1})",
        "SELECT COUNT(*) FROM SessionInstance", "sessionId 11" },
    { "SessionLocations", "/api/sessionlocation", R"({"id": 1, "clientId": 3, "businessName": "Hall"})",
        R"({"id": 2, "clientId": {"id": 3}})", "SELECT COUNT(*) FROM SessionLocation",
        "id 2, clientId {...}" },
    { "SessionPersons", "/api/sessionperson", R"({"sessionId": 10, "personId": 5})", R"({"sessionId": 10})",
        "SELECT COUNT(*) FROM SessionPerson", "sessionId 10" },
    { "Tags", "/api/tagperson", R"({"personId": 5, "tagName": "Leader"})",
        R"({"personId": 6, "tagName": "New", "isActive": "no"})", "SELECT COUNT(*) FROM Tag", "personId 6" },
};

// Six kinds of answer, applied in turn to each target's path.
enum class Fault { Status500, Dropped, NotAnArray, WrongType, EmptyArray, BrokenAmidPieces };

// Names each fault for the generated test names; the trailing return covers a value outside the
// enum.
std::string faultName(Fault f)
{
    switch (f) {
    case Fault::Status500: return "Status500";
    case Fault::Dropped: return "Dropped";
    case Fault::NotAnArray: return "NotAnArray";
    case Fault::WrongType: return "WrongType";
    case Fault::EmptyArray: return "EmptyArray";
    case Fault::BrokenAmidPieces: return "BrokenAmidPieces";
    }
    return {};
}

// An answer of several megabytes, so it arrives in many pieces, with one
// element amid them that is not JSON and readable ones on either side.
QByteArray brokenAmidPieces(const QJsonObject &good)
{
    // The element is repeated until the body passes 3 MiB: a 60-byte element gives 3145728 / 60 +
    // 1 = 52429 copies. The unparsable element goes in before the copy at the midpoint, and the
    // last copy closes the array with a bracket instead of a comma.
    const QByteArray one = QJsonDocument(good).toJson(QJsonDocument::Compact);
    const qsizetype copies = 3 * 1024 * 1024 / one.size() + 1;
    QByteArray body = "[";
    for (qsizetype i = 0; i < copies; ++i) {
        if (i == copies / 2)
            body += "{\"broken\": },";
        body += one + (i + 1 < copies ? "," : "]");
    }
    return body;
}

class ImportFaults : public ImportFixture, public ::testing::WithParamInterface<std::tuple<ImportTarget, Fault>>
{
};

// Each import target meets each fault inside a whole track 3 run. The test checks the target's row
// count, the log, the reports, and whether the run reached its last import.
TEST_P(ImportFaults, WhatIsWrittenAndWhetherTheLogMoves)
{
    const auto &[t, fault] = GetParam();
    // A local school, so the medical-condition lookup has one to ask for.
    server.setData("/api/client", jsonArray(R"([{"clientId": 3, "clientName": "North"}])"));
    const QJsonObject good = QJsonDocument::fromJson(t.good).object();
    const QJsonObject bad = QJsonDocument::fromJson(t.bad).object();
    switch (fault) {
    case Fault::Status500:
        // The path holds a good element, and the scripted failure takes the request, so the empty
        // table comes from the failure rather than from a path that had nothing to serve.
        server.setData(t.path, QJsonArray { good });
        server.script("GET", t.path, ScriptedReply::withStatus(500));
        break;
    case Fault::Dropped:
        server.setData(t.path, QJsonArray { good });
        server.script("GET", t.path, ScriptedReply::dropped());
        break;
    case Fault::NotAnArray:
        // A JSON object with an array inside it, not an array at the top level.
        server.script("GET", t.path, ScriptedReply::withBody(R"({"items": []})"));
        break;
    case Fault::WrongType:
        // The bad element comes first, so the report must name element 0 while the good element at
        // index 1 is still written.
        server.setData(t.path, QJsonArray { bad, good });
        break;
    case Fault::EmptyArray:
        server.setData(t.path, QJsonArray());
        break;
    case Fault::BrokenAmidPieces:
        server.script("GET", t.path, ScriptedReply::withBody(brokenAmidPieces(good)));
        break;
    }
    sync(3);

    const qint64 rows = count(t.countSql);
    // The tag import is last in the run's order, so a request to it shows that the run reached its
    // end.
    const bool lastImportAsked = !server.requestsTo("GET", "/api/tagperson").isEmpty();
    switch (fault) {
    case Fault::Status500:
    case Fault::Dropped:
        EXPECT_EQ(rows, 0) << "a failed request writes nothing";
        EXPECT_FALSE(loggedTime(3));
        EXPECT_TRUE(lastImportAsked) << "the run goes on with the next import";
        EXPECT_TRUE(reports.isEmpty());
        break;
    // An answer that is not an array files one report and ends the run's main body, so the tag
    // import is asked only when it is itself the target.
    case Fault::NotAnArray:
        EXPECT_EQ(rows, 0);
        EXPECT_FALSE(loggedTime(3));
        ASSERT_EQ(reports.size(), 1);
        EXPECT_TRUE(reports.first().tags.contains("Sync"));
        EXPECT_EQ(lastImportAsked, QByteArray(t.name) == "Tags") << "the run's main body ends";
        break;
    case Fault::WrongType: {
        // The report carries the target's badId as its id and 0 as its element index. Its message
        // holds "importX: element 0 (id)", where importX is the import name taken from the
        // report's data.
        EXPECT_EQ(rows, 1) << "the readable element is stored";
        // It would come back the same in every run: it must not hold the incremental sync back for good.
        EXPECT_TRUE(loggedTime(3)) << "one malformed element does not hold the log back";
        ASSERT_EQ(reports.size(), 1);
        const ErrorReport &report = reports.first();
        EXPECT_TRUE(report.tags.contains("Sync"));
        EXPECT_EQ(report.customData.value("id").toString(), QString::fromUtf8(t.badId));
        EXPECT_EQ(report.customData.value("element").toInteger(), 0);
        const QString kind = report.customData.value("import").toString();
        EXPECT_TRUE(kind.startsWith("import")) << kind.toStdString();
        EXPECT_TRUE(report.message.contains(kind + ": element 0 (" + QString::fromUtf8(t.badId) + ")"))
            << report.message.toStdString();
        EXPECT_TRUE(lastImportAsked);
        break;
    }
    case Fault::EmptyArray:
        // An empty answer writes nothing and still moves the log, with no report.
        EXPECT_EQ(rows, 0);
        EXPECT_TRUE(loggedTime(3));
        EXPECT_TRUE(reports.isEmpty());
        break;
    case Fault::BrokenAmidPieces:
        // One break fails the whole body, so the readable copies on both sides of it are not
        // written and the log stays where it was.
        EXPECT_EQ(rows, 0) << "none of the readable elements around the break is written";
        EXPECT_FALSE(loggedTime(3));
        // The lenient package imports are held only to the run going on; every other import files
        // one report saying the answer is not a JSON array, and ends the main body.
        if (t.lenient) {
            EXPECT_TRUE(lastImportAsked) << "text that is not JSON fails the run, which goes on";
        } else {
            ASSERT_EQ(reports.size(), 1);
            EXPECT_TRUE(reports.first().message.contains("not a JSON array")) << reports.first().message.toStdString();
            EXPECT_EQ(lastImportAsked, QByteArray(t.name) == "Tags") << "the run's main body ends";
        }
        break;
    }
}

// 23 targets times 6 faults make 138 tests, named like Person_WrongType.
INSTANTIATE_TEST_SUITE_P(Table, ImportFaults,
    ::testing::Combine(::testing::ValuesIn(kTargets),
        ::testing::Values(Fault::Status500, Fault::Dropped, Fault::NotAnArray, Fault::WrongType, Fault::EmptyArray,
            Fault::BrokenAmidPieces)),
    [](const auto &info) { return std::string(std::get<0>(info.param).name) + "_" + faultName(std::get<1>(info.param)); });

// ---- a check-in during an import of the same record

TEST_F(ImportFixture, CheckInWrittenWhileItsImportIsDelayedStaysAndGoesUpNext)
{
    // The server says person 5 did not attend. The first attendance GET is delayed, so the local
    // check-in can be written while that answer is still on its way.
    server.setData("/api/attendance",
        jsonArray(R"([{"personId": 5, "sessionId": 10, "sessionDate": "2026-03-15", "isAttended": false,
                       "isBooked": true}])"));
    server.script("GET", "/api/attendance", ScriptedReply::delayed(200), 1);
    std::optional<QCoro::Task<void>> checkIn;
    QObject::connect(&server, &StandInServer::requestRecorded, [&checkIn](const RecordedRequest &r) {
        // The optional guards against starting a second check-in on any later attendance GET.
        if (r.method == "GET" && r.path == "/api/attendance" && !checkIn)
            checkIn.emplace(SQLiteManager::instance().markAttendance(1, 5, QStringLiteral("2026-03-15"), 10));
    });
    sync(3);
    // The check-in must have finished by the time the run returned.
    ASSERT_TRUE(checkIn && checkIn->isReady());
    // Attended 1 with state 0: the import left the waiting row as the device wrote it.
    EXPECT_EQ(dump(*raw(), "SELECT Attended, SyncComplete FROM Attendance"), "1|0");

    // A track 1 run sends the waiting check-in with isAttended true and marks the row synced, in
    // state 1.
    sync(1);
    const QList<RecordedRequest> put = server.requestsTo("PUT", "/api/attendance");
    ASSERT_EQ(put.size(), 1);
    EXPECT_TRUE(put.first().body.contains("\"isAttended\": true")) << put.first().body.toStdString();
    EXPECT_EQ(dump(*raw(), "SELECT Attended, SyncComplete FROM Attendance"), "1|1");
}

// ---- the clean-up after a run

class CleanUp : public ImportFixture
{
protected:
    // dateLeft defaults to an empty QVariant, which binds as NULL, as the null note does in the
    // Scratch test.
    void seedPerson(qint64 id, qint64 status, qint64 state, const QVariant &dateLeft = {})
    {
        exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
             "SyncComplete, DateLeft) VALUES (?, 14, 1, 'F', 'S', ?, 1, 1, ?, ?)",
            { id, status, state, dateLeft });
    }
    // One row in each of eight tables that hang on a person, so recordsOf gives 8 while all of
    // them stay.
    void seedRecordsOf(qint64 id)
    {
        auto db = raw();
        db->execute("INSERT INTO EmergencyContact VALUES (?, ?, 'C', 'R', '1', 1)", { id * 10, id });
        db->execute("INSERT INTO Grade VALUES (?, 1, 'White', 'Karate')", { id });
        db->execute("INSERT INTO Interest VALUES (?, 'Fitness')", { id });
        db->execute("INSERT INTO Licence VALUES (?, 'Assoc', '2027-01-01')", { id });
        db->execute("INSERT INTO MedicalCondition VALUES (?, 8, 1)", { id });
        db->execute("INSERT INTO PackagePerson VALUES (?, 11)", { id });
        db->execute("INSERT INTO SessionPerson VALUES (10, ?, 1)", { id });
        db->execute("INSERT INTO Tag VALUES (?, 'Leader', '#000000')", { id });
    }
    qint64 recordsOf(qint64 id)
    {
        qint64 n = 0;
        for (const char *t : { "EmergencyContact", "Grade", "Interest", "Licence", "MedicalCondition",
                 "PackagePerson", "SessionPerson", "Tag" })
            n += count(("SELECT COUNT(*) FROM " + std::string(t) + " WHERE PersonId = ?").c_str(), { id });
        return n;
    }
    // Runs the clean-up on its own, with no sync run before it.
    void clean() { runSync(cleanDatabase()); }
};

TEST_F(CleanUp, ClosedPeopleGoWithTheirRecordsUnlessWaiting)
{
    // Person 1, status 17 and synced, goes with all eight records. Persons 2 and 3, status 4 in
    // states 0 and 2, stay. Person 4, status 1, keeps all eight records.
    seedPerson(1, 17, 1);
    seedPerson(2, 4, 0);
    seedPerson(3, 4, 2);
    seedPerson(4, 1, 1);
    for (qint64 id : { 1, 2, 3, 4 })
        seedRecordsOf(id);
    clean();
    EXPECT_EQ(dump(*raw(), "SELECT PersonId FROM Person ORDER BY PersonId"), "2;3;4");
    EXPECT_EQ(recordsOf(1), 0);
    EXPECT_EQ(recordsOf(4), 8);
}

struct LeftCase
{
    const char *name;
    int daysAgo;
    int state;
    bool kept;
};

class CleanUpLeavers : public CleanUp, public ::testing::WithParamInterface<LeftCase>
{
};

TEST_P(CleanUpLeavers, ALeaverGoesThirtyDaysAfterLeaving)
{
    // 15 March 2026 UTC is the database's today here.
    seedPerson(1, 1, GetParam().state, QDate(2026, 3, 15).addDays(-GetParam().daysAgo).toString("yyyy-MM-dd"));
    clean();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), GetParam().kept ? 1 : 0);
}

// Leaving 30 days before 15 March is 2026-02-13, which goes; 29 days is 2026-02-14, which stays. A
// row in state 400 still goes, while states 0 and 2 keep the leaver.
INSTANTIATE_TEST_SUITE_P(Days, CleanUpLeavers,
    ::testing::Values(LeftCase { "ThirtyOneDaysAgo", 31, 1, false }, LeftCase { "ThirtyDaysAgo", 30, 1, false },
        LeftCase { "TwentyNineDaysAgo", 29, 1, true }, LeftCase { "RefusedRowStillGoes", 31, 400, false },
        LeftCase { "WaitingRowStays", 31, 0, true }, LeftCase { "TakenRowStays", 31, 2, true }),
    [](const auto &info) { return std::string(info.param.name); });

// Synced rows dated before the cut-off go and rows dated on it stay. Rows in state 0 or 2 stay
// whatever their date.
TEST_F(CleanUp, OldSyncedRowsGoAndWaitingOnesStay)
{
    // On 15 March the cut-off is 1 February.
    exec("INSERT INTO Client VALUES (3, 'North', 0)");
    // Attendance for person 5 (31 January, synced) goes. Person 6 on the cut-off, person 7 waiting
    // and person 8 in state 400 all stay.
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-01-31', 1, 0, 1), (6, 10, '2026-02-01', 1, 0, 1), "
         "(7, 10, '2026-01-10', 1, 0, 0), (8, 10, '2026-01-10', 1, 0, 400)");
    exec("INSERT INTO Appointment VALUES (1, 3, 5, 10, 'T', '2026-01-31', '', 0, 1), "
         "(2, 3, 5, 10, 'T', '2026-01-31', '', 0, 0), (3, 3, 5, 10, 'T', '2026-02-01', '', 0, 1)");
    // Session 11 in state 4 goes like a synced session, while session 13 in state 0 stays.
    exec("INSERT INTO SessionInstance (SessionId, SessionDate, SessionType, SyncComplete) VALUES "
         "(10, '2026-01-31', 1, 1), (11, '2026-01-31', 1, 4), (12, '2026-02-01', 1, 1), (13, '2026-01-31', 1, 0)");
    // A note at 23:59:59 on 31 January goes and one at midnight on 1 February stays, so the last
    // second before the cut-off day goes and its first second stays.
    exec("INSERT INTO SessionNote VALUES (10, '2026-01-31T23:59:59', 'old', 'u', 1), "
         "(10, '2026-02-01T00:00:00', 'cut-off day', 'u', 1), (10, '2026-01-01T00:00:00', 'waiting', 'u', 0)");
    exec("INSERT INTO StudentNote VALUES (5, 3, '2026-01-31T10:00:00', 'old', 'u', 1), "
         "(5, 3, '2026-01-31T10:00:00', 'waiting', 'u', 2)");
    seedPerson(5, 1, 1);
    // A licence that expired on 31 January goes; one expiring on the cut-off day stays.
    exec("INSERT INTO Licence VALUES (5, 'Expired', '2026-01-31'), (5, 'Valid', '2026-02-01')");
    clean();
    EXPECT_EQ(dump(*raw(), "SELECT PersonId FROM Attendance ORDER BY PersonId"), "6;7;8");
    EXPECT_EQ(dump(*raw(), "SELECT AppointmentId FROM Appointment ORDER BY AppointmentId"), "2;3");
    EXPECT_EQ(dump(*raw(), "SELECT SessionId FROM SessionInstance ORDER BY SessionId"), "12;13");
    EXPECT_EQ(dump(*raw(), "SELECT Note FROM SessionNote ORDER BY Note"), "cut-off day;waiting");
    EXPECT_EQ(dump(*raw(), "SELECT Note FROM StudentNote"), "waiting");
    EXPECT_EQ(dump(*raw(), "SELECT Description FROM Licence"), "Valid");
}

// School 3 is listed and school 12 is not; each table gets one row under each school.
TEST_F(CleanUp, RemovedSchoolTakesWhatHangsOnIt)
{
    exec("INSERT INTO Client VALUES (3, 'North', 0)");
    for (qint64 school : { 3, 12 }) {
        exec("INSERT INTO ClientPerson VALUES (?, 5, 2)", { school });
        exec("INSERT INTO SessionLocation VALUES (1, ?, 'Hall')", { school });
        exec("INSERT INTO AppSetting VALUES (?, 'CompanyLogo', 'x')", { school });
        exec("INSERT INTO LookupMedicalCondition VALUES (?, 8, 'Asthma')", { school });
        exec("INSERT INTO ProspectStage VALUES (1, ?, 'Enquiry', 1)", { school });
        // Source ids follow the school, so SourceId 3 stays and SourceId 12 goes.
        exec("INSERT INTO ProspectSource VALUES (?, ?, 'Flyer')", { school, school });
        // Appointment ids follow the school too, giving ids 3 and 12.
        exec("INSERT INTO Appointment VALUES (?, ?, 5, 10, 'T', '2026-03-20', '', 0, 1)", { school, school });
        exec("INSERT INTO StudentNote VALUES (5, ?, '2026-03-10T10:00:00', 'n', 'u', 1)", { school });
    }
    // A stage under school 0 also goes, while a source with a NULL school stays, as does the
    // waiting appointment 13 under school 12.
    exec("INSERT INTO ProspectStage VALUES (2, 0, 'No school', 1)");
    exec("INSERT INTO ProspectSource VALUES (99, NULL, 'Every school')");
    exec("INSERT INTO Appointment VALUES (13, 12, 5, 10, 'Waiting', '2026-03-20', '', 1, 0)");
    clean();
    EXPECT_EQ(dump(*raw(), "SELECT ClientId FROM ClientPerson"), "3");
    EXPECT_EQ(dump(*raw(), "SELECT ClientId FROM SessionLocation"), "3");
    EXPECT_EQ(dump(*raw(), "SELECT ClientId FROM AppSetting"), "3");
    EXPECT_EQ(dump(*raw(), "SELECT ClientId FROM LookupMedicalCondition"), "3");
    EXPECT_EQ(dump(*raw(), "SELECT ClientId FROM ProspectStage"), "3");
    EXPECT_EQ(dump(*raw(), "SELECT SourceId FROM ProspectSource ORDER BY SourceId"), "3;99");
    EXPECT_EQ(dump(*raw(), "SELECT AppointmentId FROM Appointment ORDER BY AppointmentId"), "3;13");
    EXPECT_EQ(dump(*raw(), "SELECT ClientId FROM StudentNote"), "3");
}

// With the Client table empty, rows under school 3 stay in every table checked, rather than being
// taken as rows of a removed school.
TEST_F(CleanUp, WithoutAnySchoolTheSchoolRecordsWait)
{
    exec("INSERT INTO ClientPerson VALUES (3, 5, 2)");
    exec("INSERT INTO AppSetting VALUES (3, 'CompanyLogo', 'x')");
    exec("INSERT INTO Appointment VALUES (1, 3, 5, 10, 'T', '2026-03-20', '', 0, 1)");
    exec("INSERT INTO StudentNote VALUES (5, 3, '2026-03-10T10:00:00', 'n', 'u', 1)");
    clean();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ClientPerson"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM AppSetting"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Appointment"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM StudentNote"), 1);
}

// The first run fails on the tag import and cleans nothing. The second run completes and removes
// the synced attendance from 10 January, which falls before the 1 February cut-off.
TEST_F(CleanUp, RunsAfterACompletedRunOnly)
{
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-01-10', 1, 0, 1)");
    server.script("GET", "/api/tagperson", ScriptedReply::withStatus(500), 1);
    sync(2);
    waitForCleanUp();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 1) << "a run with a failed request cleans nothing";

    sync(2);
    waitForCleanUp();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
}

// A track 1 run leaves the old synced attendance in place.
TEST_F(CleanUp, TrackOneRunsNone)
{
    exec("INSERT INTO Attendance VALUES (5, 10, '2026-01-10', 1, 0, 1)");
    sync(1);
    waitForCleanUp();
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 1);
}

// ---- a whole generated school, as the server would send it

TEST_F(ImportFixture, GeneratedSchoolArrivesRowForRow)
{
    // Loads a generated school of 300 people as server answers. After a track 3 run and its
    // clean-up, each table must hold exactly the generated rows.
    SchoolDataOptions options;
    options.people = 300;
    const SchoolData school = generateSchoolData(options);
    server.loadData(serverAnswers(school));
    sync(3);
    waitForCleanUp();
    ASSERT_TRUE(loggedTime(3));
    for (const char *table : { "Client", "Person", "Barcode", "ClientPerson", "SessionLocation", "SessionInstance",
             "SessionPerson", "Attendance", "Appointment", "Agreement", "EmergencyContact", "Grade", "Interest",
             "LookupGender", "LookupMedicalCondition", "MedicalCondition", "Package", "PackagePerson",
             "PackageSession", "ProspectSource", "ProspectStage", "Tag" }) {
        EXPECT_EQ(count(("SELECT COUNT(*) FROM " + std::string(table)).c_str()),
            school.table(QString::fromLatin1(table)).rows.size())
            << table;
    }
    // Licences that expired before the window's first day go with the clean-up.
    const GeneratedTable &licences = school.table("Licence");
    // ISO dates compare correctly as text, so ExpiryDate >= "2026-02-01" counts the licences the
    // clean-up keeps.
    qint64 current = 0;
    for (const QVariantList &r : licences.rows)
        current += r.at(licences.column("ExpiryDate")).toString() >= QStringLiteral("2026-02-01") ? 1 : 0;
    EXPECT_EQ(count("SELECT COUNT(*) FROM Licence"), current);
}

TEST_F(ImportFixture, AFullPageWithASkippedPersonStillAsksForTheNext)
{
    // 1200 people make a full first page. Element 10 gets a text personStatus and is skipped, yet
    // the page still counts 1000 elements, so the second page is asked for.
    QJsonArray all = people(1200);
    QJsonObject broken = all.at(10).toObject();
    broken.insert("personStatus", "active");
    broken.insert("firstName", "Zelda");
    all.replace(10, broken);
    server.setData("/api/person", all);
    SyncRun run(3);
    runSync(importPerson(run, std::nullopt, 3));
    EXPECT_EQ(server.requestsTo("GET", "/api/person").size(), 2);
    // 1199 rows: every person but the skipped one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 1199);
    EXPECT_FALSE(run.hadFailure()) << "a malformed element holds the log back no more than a readable one";
    ASSERT_EQ(reports.size(), 1);
    // The skipped element's first name must appear neither in the message nor in the report's
    // data.
    EXPECT_FALSE(reports.first().message.contains("Zelda")) << "no personal details in the report";
    EXPECT_FALSE(QJsonDocument(reports.first().customData).toJson().contains("Zelda"));
}

// ---- the package imports read a body that is not JSON as an empty list

struct PackageBodyCase
{
    const char *name;
    // HTTP status of the reply; 204 is tried with no bytes.
    int status;
    QByteArray body;
    bool complete; // the run logs its time
};

void PrintTo(const PackageBodyCase &c, std::ostream *os)
{
    *os << c.name;
}

class PackageAnswerBody : public ImportFixture,
                          public ::testing::WithParamInterface<std::tuple<std::string, PackageBodyCase>>
{
};

// Whatever the body, the seeded membership and package session stay, no report is filed, and the
// run reaches the tag import. Only blank bodies let the run log its time.
TEST_P(PackageAnswerBody, OnlyAnEmptyBodyCountsAsNoPackages)
{
    const auto &[path, c] = GetParam();
    exec("INSERT INTO PackagePerson VALUES (5, 11)");
    exec("INSERT INTO PackageSession VALUES (10, 11)");
    ScriptedReply reply = ScriptedReply::withBody(c.body, c.status);
    // Non-blank bodies are labelled text/html; blank bodies carry no content type.
    reply.contentType = c.body.trimmed().isEmpty() ? QByteArray() : QByteArray("text/html");
    server.script("GET", QString::fromStdString(path), reply);
    sync(3);
    EXPECT_EQ(loggedTime(3).has_value(), c.complete);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(dump(*raw(), "SELECT * FROM PackagePerson"), "5|11");
    EXPECT_EQ(dump(*raw(), "SELECT * FROM PackageSession"), "10|11");
    EXPECT_FALSE(server.requestsTo("GET", "/api/tagperson").isEmpty()) << "the run goes on";
}

// Two paths times five bodies make ten tests. substr(5) strips "/api/", so names read like
// packageperson_NoBytes.
INSTANTIATE_TEST_SUITE_P(Bodies, PackageAnswerBody,
    ::testing::Combine(::testing::Values(std::string("/api/packageperson"), std::string("/api/packagesession")),
        ::testing::Values(PackageBodyCase { "NoBytes", 200, "", true },
            PackageBodyCase { "NoBytesNoContent", 204, "", true }, PackageBodyCase { "Blanks", 200, "  \r\n\t ", true },
            PackageBodyCase { "Text", 200, "no packages", false },
            PackageBodyCase { "Html", 200, "<html><body>Maintenance</body></html>", false })),
    [](const auto &info) {
        return std::get<0>(info.param).substr(5) + "_" + std::get<1>(info.param).name;
    });

// ---- a field a row cannot stand without (an id, a date) that is absent, null or not what it must be

enum class BadKey { Missing, Null, Zero, Negative, Empty, Garbage, NoSuchDay };

// Names each bad value for KeyCase printing and the generated test names.
std::string badKeyName(BadKey b)
{
    switch (b) {
    case BadKey::Missing: return "Missing";
    case BadKey::Null: return "Null";
    case BadKey::Zero: return "Zero";
    case BadKey::Negative: return "Negative";
    case BadKey::Empty: return "Empty";
    case BadKey::Garbage: return "Garbage";
    case BadKey::NoSuchDay: return "NoSuchDay";
    }
    return {};
}

// Missing returns an undefined value, which withValueAt treats as removing the key rather than
// writing it.
QJsonValue badValue(BadKey b)
{
    switch (b) {
    case BadKey::Missing: return QJsonValue(QJsonValue::Undefined);
    case BadKey::Null: return QJsonValue(QJsonValue::Null);
    case BadKey::Zero: return 0;
    case BadKey::Negative: return -987654321;
    case BadKey::Empty: return QString();
    case BadKey::Garbage: return QStringLiteral("garbage");
    // A date in the right shape, but for a day that 2026 does not have.
    case BadKey::NoSuchDay: return QStringLiteral("2026-02-30");
    }
    return {};
}

struct KeyCase
{
    // The target whose good element is damaged, held by value inside each case.
    ImportTarget target;
    const char *key; // a path in the good element: "attendees/0/personId"
    BadKey bad;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.target.name << "_" << c.key << "_" << badKeyName(c.bad);
}

// The element with the value at `path` replaced, or removed when `value` is undefined.
QJsonValue withValueAt(const QJsonValue &element, const QStringList &path, const QJsonValue &value)
{
    // Recurses along the path: an array step is an index, an object step is a key, and the value
    // replaces whatever the last step reaches. For "attendees/0/personId", the attendees array's
    // first element gets a new personId while the rest of the element stays.
    if (path.isEmpty())
        return value;
    if (element.isArray()) {
        QJsonArray a = element.toArray();
        const int i = path.first().toInt();
        a.replace(i, withValueAt(a.at(i), path.mid(1), value));
        return a;
    }
    QJsonObject o = element.toObject();
    // At the last key of an object, an undefined value removes the key.
    if (path.size() == 1 && value.isUndefined())
        o.remove(path.first());
    else
        o.insert(path.first(), withValueAt(o.value(path.first()), path.mid(1), value));
    return o;
}

// Every text of an element, at any depth.
void textsOf(const QJsonValue &v, QStringList &out)
{
    // Strings are collected and arrays and objects are walked. For any other value, toArray and
    // toObject give empty containers, so both loops do nothing.
    if (v.isString())
        out << v.toString();
    for (const QJsonValue &e : v.isArray() ? v.toArray() : QJsonArray())
        textsOf(e, out);
    const QJsonObject o = v.toObject();
    for (auto it = o.begin(); it != o.end(); ++it)
        textsOf(it.value(), out);
}

class ImportKeyFields : public ImportFixture, public ::testing::WithParamInterface<KeyCase>
{
protected:
    // Every row of the target's table, in an order of their own.
    QStringList tableRows(const ImportTarget &t)
    {
        // The fourth space-separated word of countSql is the table, e.g. "SELECT COUNT(*) FROM
        // Grade" gives Grade. Rows are sorted so the comparison ignores row order; an empty table
        // gives a list of one empty string.
        const QString table = QString::fromLatin1(t.countSql).section(QLatin1Char(' '), 3, 3);
        QStringList rows = dump(*raw(), ("SELECT * FROM " + table).toUtf8().constData()).split(QLatin1Char(';'));
        rows.sort();
        return rows;
    }
};

// The element's row, stored by an earlier run, is what a damaged copy of it
// would overwrite (or, in a replaced range, leave to be swept away).
TEST_P(ImportKeyFields, AnElementWithoutAFieldItsRowNeedsIsSkippedReportedAndRemovesNothing)
{
    const KeyCase &c = GetParam();
    server.setData("/api/client", jsonArray(R"([{"clientId": 3, "clientName": "North"}])"));
    // A person the clean-up keeps, and with them the records that hang on them.
    exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
         "PhotoConsent, SyncComplete) VALUES (5, 14, 1, 'Ann', 'Lee', 1, 1, 1, 1, 1)");
    // Read before the good element arrives, so the next assertion can show that the good element
    // changed the table.
    const QStringList before = tableRows(c.target);
    const QJsonObject good = QJsonDocument::fromJson(c.target.good).object();
    // A first run stores the whole good element, so there is a row that the damaged copy could
    // overwrite or leave to be swept.
    server.setData(c.target.path, QJsonArray { good });
    sync(3);
    waitForCleanUp();
    const QStringList stored = tableRows(c.target);
    ASSERT_NE(stored, before) << "the whole element is stored";
    ASSERT_TRUE(reports.isEmpty()) << reports.first().message.toStdString();

    // The same element with one key field made missing, null, zero, negative, empty, garbage, or
    // an impossible day.
    const QJsonValue bad = withValueAt(good, QString::fromLatin1(c.key).split(QLatin1Char('/')), badValue(c.bad));
    // Alone in the answer: nothing else keeps its row.
    server.setData(c.target.path, QJsonArray { bad });
    sync(3);
    waitForCleanUp();

    EXPECT_EQ(tableRows(c.target), stored) << "the malformed element changes and removes nothing";
    EXPECT_TRUE(loggedTime(3)) << "one malformed element does not hold the log back";
    EXPECT_FALSE(server.requestsTo("GET", "/api/tagperson").isEmpty()) << "the run goes on";
    ASSERT_EQ(reports.size(), 1);
    const ErrorReport &report = reports.first();
    EXPECT_TRUE(report.tags.contains("Sync"));
    EXPECT_EQ(report.customData.value("element").toInteger(), 0);
    EXPECT_TRUE(report.customData.value("import").toString().startsWith("import"));
    // Message and data are joined into one byte string, so a value leaked into either one is
    // found.
    const QByteArray sent = report.message.toUtf8() + QJsonDocument(report.customData).toJson();
    QStringList texts;
    textsOf(bad, texts);
    for (const QString &t : texts) {
        // Texts of one or two characters are skipped, since they could appear in a report's own
        // wording by chance.
        if (t.size() > 2) {
            EXPECT_FALSE(sent.contains(t.toUtf8())) << "no element data in the report: " << t.toStdString();
        }
    }
}

// Looks a target up by name. An unknown name throws while the case list is built, before any test
// runs.
const ImportTarget &target(const char *name)
{
    for (const ImportTarget &t : kTargets)
        if (QByteArray(t.name) == name)
            return t;
    throw std::invalid_argument(name);
}

// Ids get missing, null, zero and negative; dates get missing, null, empty, garbage and a
// non-existent day; the agreement reference gets missing, null and empty. That is 33 id fields
// giving 132 cases, 3 dates giving 15, and 3 for the agreement: 150 in all.
std::vector<KeyCase> keyCases()
{
    // The ids each imported row cannot stand without, as its element names them.
    const std::pair<const char *, std::vector<const char *>> ids[] = {
        { "Appointments", { "appointmentId", "attendees/0/personId", "clientId" } },
        { "Attendance", { "personId", "sessionId" } },
        { "ClientPerson", { "clientId", "personId" } },
        { "Clients", { "clientId" } },
        { "EmergencyContacts", { "emergencyContactId", "forPersonId" } },
        { "Grades", { "personId", "gradeId" } },
        { "Interests", { "personId" } },
        { "Licences", { "personId" } },
        { "LookupGender", { "key" } },
        { "LookupMedicalCondition", { "id" } },
        { "MedicalConditions", { "personId", "medicalConditionId" } },
        { "Packages", { "id" } },
        { "PackagePerson", { "packageId", "personId" } },
        { "PackageSession", { "packageId", "sessionId" } },
        { "PersonCrossTraining", { "personId" } },
        { "Person", { "personId" } },
        { "ProspectSource", { "sourceId" } },
        { "ProspectStage", { "stageId" } },
        { "SessionInstances", { "sessionId" } },
        { "SessionLocations", { "id", "clientId" } },
        { "SessionPersons", { "sessionId", "personId" } },
        { "Tags", { "personId" } },
    };
    // The dates that place a row in the timetable.
    const std::pair<const char *, const char *> dates[] = {
        { "Appointments", "appointmentDate" },
        { "Attendance", "sessionDate" },
        { "SessionInstances", "sessionDate" },
    };
    std::vector<KeyCase> out;
    for (const auto &[name, fields] : ids)
        for (const char *field : fields)
            for (BadKey bad : { BadKey::Missing, BadKey::Null, BadKey::Zero, BadKey::Negative })
                out.push_back(KeyCase { target(name), field, bad });
    for (const auto &[name, field] : dates)
        for (BadKey bad : { BadKey::Missing, BadKey::Null, BadKey::Empty, BadKey::Garbage, BadKey::NoSuchDay })
            out.push_back(KeyCase { target(name), field, bad });
    // The agreement's key is its reference text.
    for (BadKey bad : { BadKey::Missing, BadKey::Null, BadKey::Empty })
        out.push_back(KeyCase { target("Agreement"), "agreementReference", bad });
    return out;
}

// Slashes in the key path become underscores, e.g. Appointments_attendees_0_personId_Missing.
INSTANTIATE_TEST_SUITE_P(Table, ImportKeyFields, ::testing::ValuesIn(keyCases()), [](const auto &info) {
    std::string key = info.param.key;
    std::replace(key.begin(), key.end(), '/', '_');
    return std::string(info.param.target.name) + "_" + key + "_" + badKeyName(info.param.bad);
});

// ---- a stop asked for while an import's rows are being written

enum class StopBy { Nobody, LogOut, RunCancelled };

class StopDuringTheWrite : public ImportFixture, public ::testing::WithParamInterface<StopBy>
{
};

// Builds the write job for a two-element gender answer while the gate holds it back, raises the
// chosen stop, then releases the gate so the job meets the stop before writing.
TEST_P(StopDuringTheWrite, LeavesTheWholeBatchUnwritten)
{
    const auto answer = std::make_shared<const JsonArrayParts>(
        *JsonArrayParts::read(R"([{"key": 1, "value": "Male"}, {"key": 2, "value": "Female"}])"));
    // The run's own cancel flag, shared with the SyncRun; the RunCancelled case raises it.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    SyncRun run(3, cancelled);
    // The write job waits behind the gate while the stop is asked for.
    auto gate = std::make_unique<DatabaseGate>();
    QCoro::Task<void> written
        = imports::writeRows(run, QStringLiteral("importLookupGender"), answer,
            [](imports::ImportRows &rows, const JsonArrayParts &parts) {
                // One insert per element; the element's index is not needed.
                parts.forEach([&](qsizetype, const QJsonValue &v) {
                    rows.add("INSERT INTO LookupGender (GenderId, Description) VALUES (?, ?)",
                        { v["key"].toInteger(), v["value"].toString() });
                });
            });
    if (GetParam() == StopBy::LogOut)
        FFAppState::instance().shouldStopSync = true;
    if (GetParam() == StopBy::RunCancelled)
        cancelled->store(true);
    // Releasing the gate lets the waiting write job go on, with the stop already raised.
    gate.reset();
    runSync(std::move(written));
    // Lowered again so the flag raised by LogOut does not carry into later tests through the app
    // state instance.
    FFAppState::instance().shouldStopSync = false;

    const bool stopped = GetParam() != StopBy::Nobody;
    // A stop leaves neither row written, not even one of the two.
    EXPECT_EQ(count("SELECT COUNT(*) FROM LookupGender"), stopped ? 0 : 2);
    EXPECT_EQ(run.hadFailure(), stopped) << "a stopped import leaves the log where it was";
    EXPECT_TRUE(reports.isEmpty()) << "a stop is no error";
}

INSTANTIATE_TEST_SUITE_P(Stops, StopDuringTheWrite,
    ::testing::Values(StopBy::Nobody, StopBy::LogOut, StopBy::RunCancelled), [](const auto &info) {
        switch (info.param) {
        case StopBy::Nobody: return std::string("Nobody");
        case StopBy::LogOut: return std::string("LogOut");
        case StopBy::RunCancelled: return std::string("RunCancelled");
        }
        return std::string();
    });

// ---- rows of the same text in one transaction

// Each text's statement serves row after row, two texts in turn, a row that
// fails between them: every row gets its own values, NULL after a value too.
TEST_F(ImportFixture, RowsOfOneTextInATransactionEachGetTheirOwnValues)
{
    // A table of its own, so the test can reuse the same two statement texts within one
    // transaction.
    exec("CREATE TABLE Scratch (Id integer primary key, Note text)");
    // Keys 1, 1, 2 and 3: the second insert for key 1 breaks the primary key and is caught.
    const auto answer = std::make_shared<const JsonArrayParts>(*JsonArrayParts::read(
        R"([{"key": 1, "value": "Male"}, {"key": 1, "value": "Again"}, {"key": 2, "value": null},
            {"key": 3, "value": "Other"}])"));
    SyncRun run(3, std::make_shared<std::atomic_bool>(false));
    int failed = 0;
    QCoro::Task<void> written = imports::writeRows(run, QStringLiteral("importScratch"), answer,
        [&failed](imports::ImportRows &rows, const JsonArrayParts &parts) {
            parts.forEach([&](qsizetype, const QJsonValue &v) {
                const QVariant note = v["value"].isNull() ? QVariant() : QVariant(v["value"].toString());
                try {
                    rows.add("INSERT INTO Scratch (Id, Note) VALUES (?, ?)", { v["key"].toInteger(), note });
                } catch (const DatabaseError &) {
                    ++failed; // the same key again
                }
                // The update runs for every element, whether or not its insert failed, so key 1
                // goes from Male to Male. to Male... Key 2's NULL || "." stays NULL in SQLite,
                // which shows that NULL was bound rather than the previous element's value.
                rows.add("UPDATE Scratch SET Note = Note || '.' WHERE Id = ?", { v["key"].toInteger() });
            });
        });
    runSync(std::move(written));

    EXPECT_EQ(failed, 1);
    QStringList rows;
    for (const SqliteRow &r : raw()->query("SELECT Id, Note FROM Scratch ORDER BY Id"))
        rows << r.value("Id").toString() + "=" + (r.isNull("Note") ? QStringLiteral("NULL") : r.value("Note").toString());
    EXPECT_EQ(rows, QStringList({ "1=Male..", "2=NULL", "3=Other." }));
}

// ---- a time that does not parse is named by its place in the answer, unreadable elements before it counted

class TimeFaultPlace : public ImportFixture, public ::testing::WithParamInterface<const char *>
{
};

// Three elements: 0 with an unreadable key, 1 good, and 2 with a start time lacking seconds. The
// reports must name 0 and 2, so the unreadable element still counts toward the position.
TEST_P(TimeFaultPlace, TheReportNamesTheElementsPlaceInTheAnswer)
{
    const ImportTarget &t = target(GetParam());
    const QJsonObject good = QJsonDocument::fromJson(t.good).object();
    // Appointments are keyed by appointmentId and sessions by sessionId.
    const QString key = QByteArray(t.name) == "Appointments" ? QStringLiteral("appointmentId") : QStringLiteral("sessionId");
    const QJsonValue unreadable = withValueAt(good, { key }, QStringLiteral("one"));
    const QJsonValue badTime = withValueAt(good, { QStringLiteral("startTime") }, QStringLiteral("18:00"));
    server.setData(t.path, QJsonArray { unreadable, good, badTime });
    sync(3);

    EXPECT_EQ(count(t.countSql), 1);
    QList<qint64> named;
    for (const ErrorReport &r : reports)
        named << r.customData.value("element").toInteger();
    EXPECT_EQ(named, (QList<qint64> { 0, 2 }));
}

INSTANTIATE_TEST_SUITE_P(Imports, TimeFaultPlace, ::testing::Values("Appointments", "SessionInstances"),
    [](const auto &info) { return std::string(info.param); });

// 300 people who all share one negative id must each be rejected, rather than written over one
// another into a single row.
TEST_F(ImportFixture, ThreeHundredPeopleUnderOneNegativeIdAreNotCollapsedIntoOneRow)
{
    QJsonArray all = people(300);
    for (qsizetype i = 0; i < all.size(); ++i) {
        QJsonObject p = all.at(i).toObject();
        p.insert("personId", -987654321);
        all.replace(i, p);
    }
    server.setData("/api/person", all);
    sync(3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Person"), 0);
    // Each is reported; none holds the log back, since each would come back the same.
    EXPECT_TRUE(loggedTime(3));
    // One report per element, each naming the shared id.
    ASSERT_EQ(reports.size(), 300);
    for (const ErrorReport &r : reports) {
        EXPECT_TRUE(r.tags.contains("Sync"));
        EXPECT_EQ(r.customData.value("id").toString(), "personId -987654321");
    }
}

// The device's own person -1 waits for upload with its PersonNew row, and the server lists a
// person and a cross-training person under -1 as well.
TEST_F(ImportFixture, AServerPersonUnderTheDevicesOwnIdLeavesTheWaitingNewPersonAlone)
{
    exec("INSERT INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Status, EmailOptIn, PhoneOptIn, "
         "PhotoConsent, SyncComplete) VALUES (-1, 14, 1, 'Ann', 'Lee', 1, 1, 1, 1, 0)");
    exec("INSERT INTO PersonNew (PersonId, ClientId, SourceId, StageId) VALUES (-1, 3, NULL, 4)");
    server.setData("/api/person",
        jsonArray(R"([{"personId": -1, "firstName": "Stray", "barcodes": ["STRAY-1"]},
                      {"personId": 5, "firstName": "Bo", "barcodes": ["BO-5"]}])"));
    server.setData("/api/person/crosstraining", jsonArray(R"([{"personId": -1, "barcodes": ["STRAY-2"]}])"));
    // Only the download: the new person's upload is answered with a failure and waits.
    server.script("POST", "/api/person", ScriptedReply::withStatus(500));
    sync(3);
    // Only Bo's barcode is stored: neither server element under -1 touches the device's row or
    // brings barcodes for it.
    EXPECT_EQ(dump(*raw(), "SELECT PersonId, Barcode FROM Barcode ORDER BY PersonId"), "5|BO-5");
    // The row keeps its own name, and its state is 2 after the failed POST.
    EXPECT_EQ(dump(*raw(), "SELECT FirstName, SyncComplete FROM Person WHERE PersonId = -1"), "Ann|2");
    // The failed upload marks the run failed, so the log stays where it was.
    EXPECT_FALSE(loggedTime(3));

    // Uploaded later, the person takes no stray barcode with it.
    server.clearScripts();
    server.setData("/api/person", jsonArray("[]"));
    server.setData("/api/person/crosstraining", jsonArray("[]"));
    sync(1);
    // After the upload, the person has a server id above 5 and state 1, still with no barcode.
    EXPECT_EQ(dump(*raw(), "SELECT FirstName, SyncComplete FROM Person WHERE PersonId > 5"), "Ann|1");
    EXPECT_EQ(dump(*raw(), "SELECT PersonId, Barcode FROM Barcode ORDER BY PersonId"), "5|BO-5");
}
