/*
 * Checks each API endpoint's exact wire form against the recording server that ApiServerTest
 * provides. A WireCase pairs a lambda that makes one call with the method, path, raw query and
 * body bytes the server must record. One parameterised test runs every case and also checks the
 * api-version, Authorization and Content-Type headers. Separate tests cover the multipart
 * diagnostics and photo uploads, the refusal of a support code containing a line break, raw-text
 * answers, and reading token fields from a sign-in answer.
 */
#include "api/endpoints/import_calls.h"
#include "api/endpoints/multipart_calls.h"
#include "api/endpoints/sign_in_calls.h"
#include "api/endpoints/upload_calls.h"
#include "api_test_fixture.h"
#include "support/run_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

namespace {

// Passed to every call that needs a bearer token; the test expects it back as "Bearer tok-123".
const QString kToken = QStringLiteral("tok-123");

// Converts a UTF-8 literal to QString so a call gets a QString argument rather than a char
// pointer.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

using Call = std::function<QCoro::Task<ApiCallResponse>()>;

// Body bytes are compared exactly, whitespace included: some endpoints send indented JSON with
// newlines and others compact JSON, so each row pins its endpoint's serializer format. bearer
// defaults to true; only the Security row turns it off.
struct WireCase
{
    const char *name;
    Call call;
    QByteArray method;
    QByteArray path;
    QByteArray rawQuery;
    QByteArray body; // exact bytes; empty for none
    bool bearer = true;
};

void PrintTo(const WireCase &c, std::ostream *os)
{
    *os << c.name;
}

// The lambdas that use T capture it by value with [=] because they run after getCases has
// returned. The others capture nothing and use the namespace-level kToken.
std::vector<WireCase> getCases()
{
    // The expected raw queries show this timestamp sent with its colons unencoded, appended
    // straight after the query text the caller supplies.
    const QString T = QStringLiteral("2026-03-05T14:07:31");
    // GET rows expect an empty body, which the test turns into "no Content-Type header". Security
    // expects the quote and backslash in the password escaped in JSON and no Authorization header.
    // PostSessionPerson puts session 22 in the path and sends person 11 as a one-element array.
    return {
        { "ApplicationSettings", [] { return ApiGetApplicationSettingsCall::call(kToken); }, "GET",
            "/api/applicationsetting", "applicationtype=3", {} },
        { "Agreements", [=] { return ApiGetAgreementsCall::call(kToken, "?editedsince=" + T); }, "GET",
            "/api/agreement", "editedsince=2026-03-05T14:07:31", {} },
        { "AgreementsAll", [] { return ApiGetAgreementsCall::call(kToken, {}); }, "GET", "/api/agreement", "", {} },
        { "Appointments",
            [=] { return ApiGetAppointmentsCall::call(kToken, "?startdate=2026-02-01&editedsince=" + T); }, "GET",
            "/api/appointment", "startdate=2026-02-01&editedsince=2026-03-05T14:07:31", {} },
        { "Attendance", [=] { return ApiGetAttendanceCall::call(kToken, q("?startdate=2026-02-01")); }, "GET",
            "/api/attendance", "startdate=2026-02-01", {} },
        { "ClientPersons", [=] { return ApiGetClientPersonsCall::call(kToken, "?editedSince=" + T); }, "GET",
            "/api/clientperson", "editedSince=2026-03-05T14:07:31", {} },
        { "Clients", [] { return ApiGetClientsCall::call(kToken); }, "GET", "/api/client", "", {} },
        { "EmergencyContact", [=] { return ApiGetEmergencyContactCall::call(kToken, "?editedsince=" + T); }, "GET",
            "/api/emergencycontact", "editedsince=2026-03-05T14:07:31", {} },
        { "Grades", [=] { return ApiGetGradesCall::call(kToken, "?iscurrent=true&editedsince=" + T); }, "GET",
            "/api/gradeperson", "iscurrent=true&editedsince=2026-03-05T14:07:31", {} },
        { "Interests", [] { return ApiGetInterestsCall::call(kToken, {}); }, "GET", "/api/interestperson", "", {} },
        { "Licences", [] { return ApiGetLicencesCall::call(kToken, q("?iscurrent=true")); }, "GET",
            "/api/licenceperson", "iscurrent=true", {} },
        { "LookupGender", [] { return ApiGetLookupGenderCall::call(kToken); }, "GET", "/api/lookup/gender", "", {} },
        { "LookupMedical", [] { return ApiGetLookupMedicalCall::call(42, kToken); }, "GET",
            "/api/client/42/medicalconditions", "", {} },
        { "MedicalConditions", [=] { return ApiGetMedicalConditionsCall::call(kToken, "?editedsince=" + T); }, "GET",
            "/api/medicalcondition", "editedsince=2026-03-05T14:07:31", {} },
        { "PackagePerson", [] { return ApiGetPackagePersonCall::call(kToken, {}); }, "GET", "/api/packageperson", "",
            {} },
        { "PackageSession", [] { return ApiGetPackageSessionCall::call(kToken, {}); }, "GET", "/api/packagesession", "",
            {} },
        { "Packages", [] { return ApiGetPackagesCall::call(kToken, {}); }, "GET", "/api/package", "", {} },
        { "Person", [=] { return ApiGetPersonCall::call(kToken, "?personroles=499423&page=2&editedsince=" + T); },
            "GET", "/api/person", "personroles=499423&page=2&editedsince=2026-03-05T14:07:31", {} },
        { "PersonCrossTraining", [] { return ApiGetPersonCrossTrainingCall::call(kToken, {}); }, "GET",
            "/api/person/crosstraining", "", {} },
        { "ProspectSource", [] { return ApiGetProspectSourceCall::call(kToken); }, "GET", "/api/source", "", {} },
        { "ProspectStage", [] { return ApiGetProspectStageCall::call(kToken); }, "GET", "/api/stage", "", {} },
        { "SessionPerson",
            [] {
                // The query text passes through as given, including its mixed-case keys.
                return ApiGetSessionPersonCall::call(kToken, q("?fromSessionDate=2026-02-01&toSessionDate=2026-04-30"));
            },
            "GET", "/api/sessionperson", "fromSessionDate=2026-02-01&toSessionDate=2026-04-30", {} },
        { "Locations", [] { return ApiGetLocationsCall::call(kToken, {}); }, "GET", "/api/sessionlocation", "", {} },
        { "Instances", [] { return ApiGetInstancesCall::call(q("2026-03-01"), q("2026-04-30"), kToken); }, "GET",
            "/api/session/instances", "fromDate=2026-03-01&toDate=2026-04-30", {} },
        { "Tags", [] { return ApiGetTagsCall::call(kToken, {}); }, "GET", "/api/tagperson", "", {} },
        { "Security", [] { return ApiSecurityCall::call(q("amy"), q("p\"w\\d")); }, "POST", "/api/security", "",
            "{\n  \"username\": \"amy\",\n  \"password\": \"p\\\"w\\\\d\"\n}", false },
        { "PostPersonAllMembers",
            [] {
                // The body's key order is fixed and independent of argument order. Here the flags
                // true, false, true land as optInEmail, optInMobile and photoConsent; the single
                // role 14 becomes the list [14]; and 3 and 4 become prospectSourceId and
                // prospectStageId.
                return ApiPostPersonCall::call(7, q("2010-01-02"), q("a@b.co"), q("Amy"), 2, q("Lee"), q("07123456789"),
                    true, false, true, 14, 3, 4, kToken);
            },
            "POST", "/api/person", "",
            R"({"clientId":7,"firstName":"Amy","lastName":"Lee","dateOfBirth":"2010-01-02","gender":2,"email":"a@b.co","optInEmail":true,"mobile":"07123456789","optInMobile":false,"roles":[14],"photoConsent":true,"prospectStageId":4,"prospectSourceId":3})" },
        { "PostPersonWithoutOptional",
            [] {
                // Optional arguments given as nullopt are left out of the body rather than sent as
                // null. Gender 0 and the false flags are still sent.
                return ApiPostPersonCall::call(7, std::nullopt, std::nullopt, q("Amy"), 0, q("Lee"), std::nullopt,
                    false, false, false, 16, std::nullopt, std::nullopt, kToken);
            },
            "POST", "/api/person", "",
            R"({"clientId":7,"firstName":"Amy","lastName":"Lee","gender":0,"optInEmail":false,"optInMobile":false,"roles":[16],"photoConsent":false})" },
        { "PostPersonFirstNameNull",
            [] {
                // A first name given as the text "null" makes the firstName key vanish from the
                // body, the same as an absent value.
                return ApiPostPersonCall::call(7, std::nullopt, std::nullopt, q("null"), 1, q("Lee"), std::nullopt,
                    false, false, false, 14, std::nullopt, std::nullopt, kToken);
            },
            "POST", "/api/person", "",
            R"({"clientId":7,"lastName":"Lee","gender":1,"optInEmail":false,"optInMobile":false,"roles":[14],"photoConsent":false})" },
        { "PutAttendance", [] { return ApiPutAttendanceCall::call(true, false, 11, q("2026-03-05"), 22, kToken); },
            "PUT", "/api/attendance", "",
            "[\n  {\n    \"personId\": 11,\n    \"sessionId\": 22,\n    \"sessionDate\": \"2026-03-05\",\n"
            "    \"instructorOverride\": true,\n    \"isAttended\": true,\n    \"isBooked\": false,\n"
            "    \"attendanceMethod\": 1\n  }\n]" },
        { "PostAppointment", [] { return ApiPostAppointmentCall::call(7, true, 11, q("2026-03-05"), 22, kToken); },
            "POST", "/api/appointment", "",
            "{\n  \"sessionId\": 22,\n  \"personId\": 11,\n  \"appointmentDate\": \"2026-03-05\",\n  \"isAttended\": "
            "true,\n"
            "  \"appointmentType\": 1,\n  \"clientId\": 7\n}" },
        { "PatchAppointment", [] { return ApiPatchAppointmentCall::call(33, 13, 11, kToken); }, "PATCH",
            "/api/appointment", "", "{\n  \"appointmentID\": 33,\n  \"personId\": 11,\n  \"status\": 13\n}" },
        { "PostSessionPerson", [] { return ApiPostSessionPersonCall::call(11, 22, kToken); }, "POST",
            "/api/session/22/person", "", "[\n  11\n]" },
        { "PostEmergencyContact",
            [] { return ApiPostEmergencyContactCall::call(q("Bo Lee"), q("07000000000"), 11, q("Father"), kToken); },
            "POST", "/api/emergencycontact", "",
            "{\n  \"personId\": 11,\n  \"contactName\": \"Bo Lee\",\n  \"mobile\": \"07000000000\",\n"
            "  \"relationship\": \"Father\"\n}" },
        { "PostMedicalCondition", [] { return ApiPostMedicalConditionCall::call(5, 11, kToken); }, "POST",
            "/api/medicalcondition", "", "{\n  \"personId\": 11,\n  \"conditionId\": 5\n}" },
        { "PostStudentNote", [] { return ApiPostStudentNoteCall::call(7, q("said \"hi\"\\\nbye"), 11, kToken); },
            "POST", "/api/person/11/note", "",
            "{\n  \"clientId\": 7,\n  \"noteReason\": 9,\n  \"details\": \"said \\\"hi\\\"\\\\\\nbye\"\n}" },
        { "PostSessionNote", [] { return ApiPostSessionNoteCall::call(q("Hall closed"), 22, kToken); }, "POST",
            "/api/session/22/note", "", "{\n  \"noteReason\": 9,\n  \"details\": \"Hall closed\"\n}" },
    };
}

} // namespace

// Combines the recording-server fixture with a WireCase parameter.
class EndpointWire : public ApiServerTest, public ::testing::WithParamInterface<WireCase>
{
};

TEST_P(EndpointWire, RequestIsExact)
{
    const WireCase &c = GetParam();
    // The credentials match the username and password the Security row sends, so that row also
    // gets a 200.
    server.setAccount("amy", "p\"w\\d", kToken, "2031-05-04T10:00:00");
    const ApiCallResponse r = runSync(c.call());
    EXPECT_EQ(r.statusCode, 200);
    // ASSERT rather than EXPECT, so the test stops before indexing requests()[0] when nothing was
    // recorded.
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &req = server.requests()[0];
    EXPECT_EQ(req.method, c.method);
    EXPECT_EQ(req.path, c.path);
    EXPECT_EQ(req.rawQuery, c.rawQuery);
    EXPECT_EQ(req.header("api-version"), "2.0");
    // Requires exactly one api-version header, so a duplicated header fails even when its first
    // value is right.
    EXPECT_EQ(req.headerCount("api-version"), 1);
    if (c.bearer)
        EXPECT_EQ(req.header("Authorization"), "Bearer tok-123");
    else
        EXPECT_FALSE(req.hasHeader("Authorization"));
    EXPECT_EQ(req.body, c.body);
    // An empty body must come with no Content-Type at all. A non-empty body must be labelled as
    // UTF-8 JSON and must also parse.
    if (c.body.isEmpty()) {
        EXPECT_FALSE(req.hasHeader("Content-Type"));
    } else {
        EXPECT_EQ(req.header("Content-Type"), "application/json; charset=utf-8");
        EXPECT_FALSE(QJsonDocument::fromJson(req.body).isNull()) << "valid JSON";
    }
}

// Test names come from each row's name field.
INSTANTIATE_TEST_SUITE_P(Catalogue, EndpointWire, ::testing::ValuesIn(getCases()),
    [](const auto &info) { return std::string(info.param.name); });

// Diagnostics upload: the credentials travel as ClientId, AuthCode and Username headers, and the
// backup is the only multipart part.
TEST_F(ApiServerTest, DiagnosticsUploadHeadersAndFile)
{
    FFUploadedFile backup;
    backup.name = "rostela_backup.db";
    // The explicit length 20 (15 characters, the NUL and 4 more) keeps the embedded NUL; built
    // from the literal alone, the array would stop at the NUL.
    backup.bytes = QByteArray("SQLite format 3\0data", 20);
    const ApiCallResponse r = runSync(ApiPostDiagnosticsCall::call("AB12", 7, backup, kToken, QString()));
    EXPECT_EQ(r.statusCode, 200);
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &req = server.requests()[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/api/Application/3/diagnostic");
    EXPECT_EQ(req.header("Authorization"), "Bearer tok-123");
    EXPECT_EQ(req.header("ClientId"), "7");
    EXPECT_EQ(req.header("AuthCode"), "AB12");
    EXPECT_TRUE(req.hasHeader("Username"));
    // An empty QString username still produces the header, with an empty value.
    EXPECT_EQ(req.header("Username"), "");
    EXPECT_TRUE(req.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(req.body.contains("name=\"formFile\"; filename=\"rostela_backup.db\""));
    EXPECT_TRUE(req.body.contains(QByteArray("SQLite format 3\0data", 20)));
    // Exactly one Content-Disposition means no form field other than the file was added.
    EXPECT_EQ(req.body.count("Content-Disposition"), 1) << "no other form fields";
    const qsizetype part = req.body.indexOf("filename=\"rostela_backup.db\"");
    // Looks in the 120 bytes from the filename onward so that the octet-stream type found belongs
    // to the file part's headers.
    EXPECT_TRUE(req.body.mid(part, 120).contains("Content-Type: application/octet-stream"));
}

TEST_F(ApiServerTest, DiagnosticsSupportCodeWithLineBreakIsNotSent)
{
    FFUploadedFile backup;
    backup.name = "rostela_backup.db";
    backup.bytes = QByteArray("x");
    // The support code carries CR LF and a second header line; the call must fail without any
    // request reaching the server.
    const ApiCallResponse r = runSync(ApiPostDiagnosticsCall::call("AB\r\nX-Admin: 1", 7, backup, kToken, "amy"));
    EXPECT_NE(r.statusCode, 200);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ApiServerTest, PhotoUploadSendsSchoolThenFile)
{
    // Seeds the server's person data with person 11 before the upload.
    server.setData("/api/person", QJsonArray { QJsonObject { { "personId", 11 }, { "firstName", "Amy" } } });
    FFUploadedFile photo;
    photo.name = "face.png";
    photo.bytes = QByteArray("PNG");
    const ApiCallResponse r = runSync(ApiPhotoCall::call(7, photo, 11, kToken));
    EXPECT_EQ(r.statusCode, 200);
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &req = server.requests()[0];
    EXPECT_EQ(req.method, "PUT");
    EXPECT_EQ(req.path, "/api/person/11/photo");
    const qsizetype field = req.body.indexOf("name=\"clientId\"");
    const qsizetype file = req.body.indexOf("name=\"formFile\"; filename=\"face.png\"");
    ASSERT_GE(field, 0);
    EXPECT_GT(file, field);
    // A blank line ends the field's headers, then comes the school id 7 as text followed by CR LF.
    // It must lie between the field name and the file part.
    EXPECT_TRUE(req.body.mid(field, file - field).contains("\r\n\r\n7\r\n")) << "the school id as decimal text";
    EXPECT_EQ(req.body.count("Content-Disposition"), 2);
    // For a .png file name the file part is sent as image/png.
    EXPECT_TRUE(req.body.mid(file, 100).contains("Content-Type: image/png"));
    ASSERT_TRUE(r.jsonBody && r.jsonBody->isObject());
    EXPECT_TRUE(r.jsonBody->toObject().value("portraitImageUrl").toString().endsWith("/photos/11.jpg"));
}

TEST_F(ApiServerTest, PostPersonAnswerIsTheNewIdAsRawText)
{
    // The scripted answer is bare digits, and bodyText must return them unchanged as the new id.
    server.script("POST", "/api/person", ScriptedReply::withBody("98765"));
    const ApiCallResponse r = runSync(ApiPostPersonCall::call(7, std::nullopt, std::nullopt, "A", 1, "B", std::nullopt,
        false, false, false, 14, std::nullopt, std::nullopt, kToken));
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.bodyText(), "98765");
}

// Missing keys or no body give nullopt, and a numeric token of 5 is read as the text "5".
TEST(SecurityAnswer, TokenAndExpiresAreReadAsText)
{
    const QJsonValue body = QJsonObject { { "token", "abc" }, { "expires", "2031-05-04T10:00:00" } };
    EXPECT_EQ(ApiSecurityCall::token(body), "abc");
    EXPECT_EQ(ApiSecurityCall::expires(body), "2031-05-04T10:00:00");
    EXPECT_EQ(ApiSecurityCall::token(QJsonValue(QJsonObject {})), std::nullopt);
    EXPECT_EQ(ApiSecurityCall::token(std::nullopt), std::nullopt);
    EXPECT_EQ(ApiSecurityCall::token(QJsonValue(QJsonObject { { "token", 5 } })), "5");
}
