/*
 * Checks that generated school data, turned into server answers and loaded into the test server,
 * reads back through the app's endpoint calls. Each parameter pairs one endpoint call with a check
 * that runs on every element of the array it returns: either parsing through a record struct or
 * the presence of listed keys. The answers are generated once per process and loaded before each
 * case. A separate test pins a few exact values of the generated shape.
 */
#include "api/endpoints/import_calls.h"
#include "api/endpoints/sign_in_calls.h"
#include "api/records/api_records.h"
#include "api_test_fixture.h"
#include "data/server_answers.h"
#include "support/run_sync.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>

// The generated school as the stand-in serves it must read through the same
// endpoint classes and record readers as the server's answers: every element
// well typed, every raw element with its keys.

namespace {

using Call = std::function<QCoro::Task<ApiCallResponse>()>;
using Check = std::function<void(const QJsonValue &element)>;

// Builds a check that an element is an object and parses with R::fromMap without throwing; on a
// throw the element's JSON is printed so the offending record can be seen.
template <typename R> Check typed()
{
    return [](const QJsonValue &e) {
        // An ASSERT inside the lambda returns only from this check, so a non-object element fails
        // the test while the caller's loop goes on to the rest.
        ASSERT_TRUE(e.isObject());
        EXPECT_NO_THROW(R::fromMap(e.toObject())) << QJsonDocument(e.toObject()).toJson().constData();
    };
}

// For endpoints read without a record struct, the element must be an object holding every listed
// key. Keys are captured by value because the check outlives this call, and each missing key is
// reported by name.
Check raw(QStringList keys)
{
    return [keys](const QJsonValue &e) {
        ASSERT_TRUE(e.isObject());
        for (const QString &k : keys)
            EXPECT_TRUE(e.toObject().contains(k)) << k.toStdString();
    };
}

struct DataCase
{
    const char *name;
    Call call;
    Check check;
};

// Lets googletest print a case by its name in failure output instead of as raw bytes.
void PrintTo(const DataCase &c, std::ostream *os)
{
    *os << c.name;
}

const QString kStandInToken = QStringLiteral("tok");

// One case per endpoint, with each query passed the way that call expects it. The first field also
// names the test instance, so names must be unique and usable in test names.
std::vector<DataCase> dataCases()
{
    return {
        { "Settings", [] { return ApiGetApplicationSettingsCall::call(kStandInToken); }, typed<ApiAppSettingStruct>() },
        { "Agreements", [] { return ApiGetAgreementsCall::call(kStandInToken, {}); }, typed<ApiAgreementStruct>() },
        { "Appointments", [] { return ApiGetAppointmentsCall::call(kStandInToken, "?startdate=2026-01-01"); },
            typed<ApiAppointmentStruct>() },
        { "Attendance", [] { return ApiGetAttendanceCall::call(kStandInToken, "?startdate=2026-01-01"); },
            typed<ApiAttendanceStruct>() },
        { "ClientPersons", [] { return ApiGetClientPersonsCall::call(kStandInToken, {}); }, typed<ApiClientPersonStruct>() },
        { "Clients", [] { return ApiGetClientsCall::call(kStandInToken); }, typed<ApiClientStruct>() },
        { "EmergencyContacts", [] { return ApiGetEmergencyContactCall::call(kStandInToken, {}); },
            raw({ "emergencyContactId", "forPersonId", "contactName", "relation", "phoneNumber" }) },
        { "Grades", [] { return ApiGetGradesCall::call(kStandInToken, "?iscurrent=true"); }, typed<ApiGradePersonStruct>() },
        { "Interests", [] { return ApiGetInterestsCall::call(kStandInToken, {}); }, raw({ "personId", "interestName" }) },
        { "Licences", [] { return ApiGetLicencesCall::call(kStandInToken, "?iscurrent=true"); },
            raw({ "personId", "licenceName", "expiryDate" }) },
        { "LookupGender", [] { return ApiGetLookupGenderCall::call(kStandInToken); }, typed<ApiLookupKeyValueStruct>() },
        { "LookupMedical", [] { return ApiGetLookupMedicalCall::call(1, kStandInToken); }, typed<ApiLookupMedicalStruct>() },
        { "MedicalConditions", [] { return ApiGetMedicalConditionsCall::call(kStandInToken, {}); },
            raw({ "personId", "medicalConditionId" }) },
        { "PackagePerson", [] { return ApiGetPackagePersonCall::call(kStandInToken, {}); }, typed<ApiPackagePersonStruct>() },
        { "PackageSession", [] { return ApiGetPackageSessionCall::call(kStandInToken, {}); },
            typed<ApiPackageSessionStruct>() },
        { "Packages", [] { return ApiGetPackagesCall::call(kStandInToken, {}); }, typed<ApiPackageStruct>() },
        { "Person", [] { return ApiGetPersonCall::call(kStandInToken, "?personroles=499423&page=1"); },
            typed<ApiPersonStruct>() },
        { "ProspectSource", [] { return ApiGetProspectSourceCall::call(kStandInToken); }, typed<ApiProspectSourceStruct>() },
        { "ProspectStage", [] { return ApiGetProspectStageCall::call(kStandInToken); }, typed<ApiProspectStageStruct>() },
        { "SessionPerson",
            [] {
                return ApiGetSessionPersonCall::call(kStandInToken, "?fromSessionDate=2026-01-01&toSessionDate=2026-12-31");
            },
            raw({ "sessionId", "personId" }) },
        { "Locations", [] { return ApiGetLocationsCall::call(kStandInToken, {}); },
            raw({ "id", "clientId", "businessName", "lineOne" }) },
        { "Instances", [] { return ApiGetInstancesCall::call("2026-01-01", "2026-12-31", kStandInToken); },
            typed<ApiSessionInstanceStruct>() },
        { "Tags", [] { return ApiGetTagsCall::call(kStandInToken, {}); },
            raw({ "personId", "tagName", "tagColour", "isActive" }) },
    };
}

} // namespace

class StandInData : public ApiServerTest, public ::testing::WithParamInterface<DataCase>
{
protected:
    static const QJsonObject &answers()
    {
        // Built on first use and kept for the whole process, so every case shares one school of
        // 120 people at a fixed clock and generation runs once.
        static const QJsonObject a = [] {
            SchoolDataOptions o;
            o.people = 120;
            o.now = QDateTime(QDate(2026, 3, 5), QTime(17, 30));
            return serverAnswers(generateSchoolData(o));
        }();
        return a;
    }
};

TEST_P(StandInData, EveryElementReads)
{
    // Loaded on every case, since googletest gives each case its own fixture.
    server.loadData(answers());
    const ApiCallResponse r = runSync(GetParam().call());
    // A non-200 or non-array answer stops the case here, so checks never run on an error body.
    ASSERT_EQ(r.statusCode, 200);
    ASSERT_TRUE(r.jsonBody && r.jsonBody->isArray());
    const QJsonArray elements = r.jsonBody->toArray();
    // Without this, an empty array would pass because the loop below would check nothing.
    EXPECT_FALSE(elements.isEmpty());
    for (const QJsonValue &e : elements)
        GetParam().check(e);
}

// Names each instance by DataCase::name, for example
// Generated/StandInData.EveryElementReads/Grades.
INSTANTIATE_TEST_SUITE_P(Generated, StandInData, ::testing::ValuesIn(dataCases()),
    [](const auto &info) { return std::string(info.param.name); });

// With 20 people, the first person has id 1 and the expected first barcode, the first session's
// start and end times parse as HH:mm:ss, and the person list holds exactly as many people as were
// asked for.
TEST(StandInDataShape, PeopleCarryTheirBarcodesAndSessionsTheServersTimes)
{
    SchoolDataOptions o;
    o.people = 20;
    o.now = QDateTime(QDate(2026, 3, 5), QTime(17, 30));
    const SchoolData data = generateSchoolData(o);
    const QJsonObject a = serverAnswers(data);
    const QJsonObject first = a.value("/api/person").toArray().first().toObject();
    EXPECT_EQ(first.value("personId").toInteger(), 1);
    EXPECT_EQ(first.value("barcodes").toArray().first().toString(), "RST10000001");
    const QJsonObject session = a.value("/api/session/instances").toArray().first().toObject();
    EXPECT_TRUE(QTime::fromString(session.value("startTime").toString(), "HH:mm:ss").isValid());
    EXPECT_TRUE(QTime::fromString(session.value("endTime").toString(), "HH:mm:ss").isValid());
    EXPECT_EQ(a.value("/api/person").toArray().size(), 20);
}
