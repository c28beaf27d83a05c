/*
 * Checks the people queries by writing rows through the fixture's helpers (person, sessionPerson,
 * occurrence, appointment and plain exec) and then reading them back with the perform functions.
 * Each test asserts row counts, column values and the order the rows come in. Parameterized suites
 * cover three cases: how a status code maps to its text, when an agreement's payer stands in for
 * missing emergency contacts, and how the next local person and contact ids are chosen. Several
 * checks use value(i) instead of [i], so a missing row gives a default row and a failed
 * expectation rather than an out-of-range access.
 */
#include "query_fixture.h"

#include "db/queries/people_queries.h"

#include <QDateTime>

namespace {
// Formats today's UTC date shifted by addDays as yyyy-MM-dd, so appointment dates sit relative to
// the real current day: -1 gives yesterday and 3 the date three days on.
QString utcDay(int addDays)
{
    return QDateTime::currentDateTimeUtc().date().addDays(addDays).toString("yyyy-MM-dd");
}
}

// One row of the status table: a status code and the text statusText() must return for it.
struct StatusCase
{
    qint64 status;
    const char *text;
};

// Lets GoogleTest print a failing case as its status code instead of the struct's raw bytes.
void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << "status " << c.status;
}

class StudentStatus : public QueryParamTest<StatusCase>
{
};

// Only the status differs between instances, so any mismatch lies in the code-to-text mapping.
TEST_P(StudentStatus, StatusCodeGivesItsText)
{
    person(1, "Ada", "Lovelace", "2012-03-09", 14, GetParam().status);
    const auto rows = performGetStudent(db(), 1);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].statusText(), GetParam().text);
}

// Codes 19 and 0 fall outside the mapped codes and both expect Unknown. The name generator turns
// the code into the instance name, e.g. Status7, so codes must stay distinct to keep names unique.
INSTANTIATE_TEST_SUITE_P(Cases, StudentStatus,
                         ::testing::Values(StatusCase{1, "Active"}, StatusCase{2, "Cancelled"},
                                           StatusCase{3, "Suspended"}, StatusCase{7, "Pending Suspension"},
                                           StatusCase{11, "Unconfirmed Cancellation"},
                                           StatusCase{13, "Agreement awaiting approval"}, StatusCase{18, "Lapsed"},
                                           StatusCase{19, "Unknown"}, StatusCase{0, "Unknown"}),
                         [](const auto &info) { return "Status" + std::to_string(info.param.status); });

// The agreement reference reads back as text whatever its stored form. A numeric 1234 stays a
// LongLong in the row, yet agreementNo() gives "1234". An empty QString gives an empty string, and
// leaving the argument out gives no value at all.
TEST_F(QueryTest, StudentColumnsAndAgreementReference)
{
    person(1, "Ada", "Lovelace", "2012-03-09", 14, 1, QString("1234"));
    person(2, "Bob", "Brown", QVariant(), 14, 1, QString());
    person(3, "Cy", "Text", QVariant(), 14, 1, QString("DD-77"));
    person(4, "Di", "None");
    EXPECT_EQ(performGetStudent(db(), 1)[0].value("AgreementNo").typeId(), QMetaType::LongLong); // kept as a number
    EXPECT_EQ(performGetStudent(db(), 1)[0].agreementNo(), "1234");
    EXPECT_EQ(performGetStudent(db(), 2)[0].agreementNo(), "");
    EXPECT_EQ(performGetStudent(db(), 3)[0].agreementNo(), "DD-77");
    EXPECT_EQ(performGetStudent(db(), 4)[0].agreementNo(), std::nullopt);
    const auto ada = performGetStudent(db(), 1)[0];
    EXPECT_EQ(ada.name(), "Ada Lovelace");
    EXPECT_EQ(ada.dateOfBirth(), "2012-03-09");
    // No photo consent is passed for Ada, and 0 is expected back.
    EXPECT_EQ(ada.photoConsent(), 0);
    // An unknown id gives an empty list, not a row of nulls.
    EXPECT_TRUE(performGetStudent(db(), 99).isEmpty());
}

// Each child table gets its rows out of order, and the reads must sort them; rows for person 2
// must not leak into person 1's lists.
TEST_F(QueryTest, PackagesGradesTagsLicencesInterestsInOrder)
{
    person(1, "Ada", "Lovelace");
    exec("INSERT INTO Package (PackageId, Name) VALUES (1, 'Zeta'), (2, 'Alpha'), (3, 'Other')");
    exec("INSERT INTO PackagePerson (PersonId, PackageId) VALUES (1, 1), (1, 2), (2, 3)");
    exec("INSERT INTO Grade (PersonId, GradeId, Description, Style) VALUES (1, 1, 'Yellow', 'Karate'), "
         "(1, 2, 'Blue', 'Judo'), (1, 3, 'Black', 'Karate')");
    exec("INSERT INTO Tag (PersonId, Description, Colour) VALUES (1, 'Leader', '#2'), (1, 'Cadet', '#1')");
    exec("INSERT INTO Licence (PersonId, Description, ExpiryDate) VALUES (1, 'Membership', NULL), (1, 'Insurance', '2027-01-01')");
    exec("INSERT INTO Interest (PersonId, Description) VALUES (1, 'Fitness'), (1, 'Confidence')");
    // Package 3 belongs to person 2, so two packages come back, with Alpha ahead of Zeta even
    // though Zeta has the lower id.
    const auto packages = performGetStudentPackages(db(), 1);
    ASSERT_EQ(packages.size(), 2);
    EXPECT_EQ(packages[0].packageName(), "Alpha");
    const auto grades = performGetStudentGrades(db(), 1);
    ASSERT_EQ(grades.size(), 3);
    // Judo is expected ahead of both Karate grades, and Black (GradeId 3) ahead of Yellow (GradeId
    // 1), so grades do not come in GradeId order.
    EXPECT_EQ(grades[0].style(), "Judo");
    EXPECT_EQ(grades[1].description(), "Black");
    const auto tags = performGetStudentTags(db(), 1);
    // Cadet was inserted second but is expected first.
    EXPECT_EQ(tags.value(0).description(), "Cadet");
    const auto licences = performGetLicences(db(), 1);
    // Insurance, which has an expiry, comes first; Membership's NULL expiry reads back as no value
    // rather than an empty string.
    EXPECT_EQ(licences.value(0).expiryDate(), "2027-01-01");
    EXPECT_EQ(licences.value(1).expiryDate(), std::nullopt);
    EXPECT_EQ(performGetInterests(db(), 1).value(0).description(), "Confidence");
}

// Session 100 meets twice on a Thursday at the same time and once on a Sunday, and session 200
// meets once on a Tuesday. The read gives one row per session, weekday and time, so three rows
// come back, ordered Sunday, Tuesday, Thursday rather than by date.
TEST_F(QueryTest, LessonsOnePerSessionAndWeekday)
{
    person(1, "Ada", "Lovelace");
    sessionPerson(100, 1);
    sessionPerson(200, 1);
    occurrence(100, "2026-03-12", "18:00 - 19:00", "Adults"); // Thursday
    occurrence(100, "2026-03-19", "18:00 - 19:00", "Adults"); // Thursday again
    occurrence(100, "2026-03-15", "10:00 - 11:00", "Adults"); // Sunday
    occurrence(200, "2026-03-10", "17:00 - 18:00", "Juniors"); // Tuesday
    // Session 300 has no SessionPerson row for person 1, so its occurrence must not appear.
    occurrence(300, "2026-03-10", "17:00 - 18:00", "Not mine");
    const auto rows = performGetStudentLessons(db(), 1);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].dayName(), "Sun");
    EXPECT_EQ(rows[1].dayName(), "Tue");
    EXPECT_EQ(rows[1].sessionName(), "Juniors");
    EXPECT_EQ(rows[2].dayName(), "Thur");
    EXPECT_EQ(rows[2].time(), "18:00 - 19:00");
}

// Lookup rows exist per school, and condition 3 is described for both schools, yet the read must
// list it once. Condition 5 only has a lookup under school 2 and is still listed.
TEST_F(QueryTest, MedicalListedOnceWhateverTheSchool)
{
    person(1, "Ada", "Lovelace");
    exec("INSERT INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) VALUES "
         "(1, 3, 'Asthma'), (2, 3, 'Asthma'), (1, 4, 'Epilepsy'), (2, 5, 'Diabetes')");
    exec("INSERT INTO MedicalCondition (PersonId, MedicalId, SyncComplete) VALUES (1, 3, 1), (1, 5, 1)");
    const auto rows = performGetMedical(db(), 1);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].description(), "Asthma");
    EXPECT_EQ(rows[1].description(), "Diabetes");
    // Of the four lookup rows, two are expected back, with id 3 first.
    const auto lookups = performGetMedicalConditions(db(), 1);
    ASSERT_EQ(lookups.size(), 2);
    EXPECT_EQ(lookups[0].medicalConditionId(), 3);
}

// Whether person 1 has an emergency contact, whether an agreement matches their AgreementNo, and
// the names the read must return.
struct ContactCase
{
    const char *label;
    bool contact;
    bool agreement;
    QStringList names;
};

class EmergencyContact : public QueryParamTest<ContactCase>
{
};

TEST_P(EmergencyContact, ThePayerStandsInOnlyWithoutContacts)
{
    // AgreementNo 5678 equals the agreement's AgreementRef, which is how the payer is found.
    person(1, "Ada", "Lovelace", QVariant(), 14, 1, QString("5678"));
    if (GetParam().contact)
        exec("INSERT INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Relation, Phone, SyncComplete) "
             "VALUES (1, 1, 'Mary Lovelace', 'Mother', '07700900001', 1)");
    if (GetParam().agreement)
        exec("INSERT INTO Agreement (AgreementRef, StartDate, PayerFirstName, PayerLastName, PayerMobile, PayerEmail) "
             "VALUES ('5678', '2024-01-01', 'Byron', 'Lovelace', '07700900002', 'b@example.test')");
    const auto rows = performGetEmergencyContact(db(), 1);
    QStringList names;
    // A row without a name shows as ?, so it still counts in the comparison.
    for (const auto &r : rows)
        names << r.name().value_or("?");
    EXPECT_EQ(names, GetParam().names);
    // Only when the payer stands in do its mobile and the relation Payer appear. The guard also
    // keeps rows[0] from being read when the list is empty.
    if (!GetParam().contact && GetParam().agreement) {
        EXPECT_EQ(rows[0].phone(), "07700900002");
        EXPECT_EQ(rows[0].relation(), "Payer");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EmergencyContact,
                         ::testing::Values(ContactCase{"ContactAndAgreement", true, true, {"Mary Lovelace"}},
                                           ContactCase{"AgreementOnly", false, true, {"Byron Lovelace"}},
                                           ContactCase{"Neither", false, false, {}}),
                         [](const auto &info) { return std::string(info.param.label); });

// Appointment dates follow the real UTC day, so the split into past and upcoming holds on any run
// date. An attended appointment counts as past even when dated tomorrow. Only the unattended Today
// and Later are upcoming, so the unattended Yesterday is not.
TEST_F(QueryTest, ProspectRecordAndAppointments)
{
    person(1, "Ada", "Lovelace", "2012-03-09", 16);
    appointment(-1, 1, 100, utcDay(0), 0, "Today");
    appointment(-2, 1, 100, utcDay(-1), 0, "Yesterday");
    appointment(-3, 1, 100, utcDay(1), 1, "Tomorrow attended");
    appointment(-4, 1, 100, utcDay(-7), 1, "Last week");
    appointment(-5, 1, 100, utcDay(3), 0, "Later");
    const auto record = performQryProspectRecord(db(), 1);
    ASSERT_EQ(record.size(), 1);
    EXPECT_EQ(record[0].name(), "Ada Lovelace");
    // No email was stored for Ada, so it reads back as no value.
    EXPECT_EQ(record[0].email(), std::nullopt);
    const auto past = performGetProspectPastAppointments(db(), 1);
    ASSERT_EQ(past.size(), 2);
    EXPECT_EQ(past[0].appointmentName(), "Tomorrow attended"); // newest first
    const auto upcoming = performGetProspectUpcomingAppointments(db(), 1);
    ASSERT_EQ(upcoming.size(), 2);
    EXPECT_EQ(upcoming[0].appointmentName(), "Today");
    EXPECT_EQ(upcoming[1].appointmentName(), "Later");
}

// Stages and sources are read for school 1, so stage 3 and source 3 of school 2 are left out.
// Source 1, with a NULL ClientId, is kept.
TEST_F(QueryTest, LookupsOfTheNewPersonForm)
{
    exec("INSERT INTO LookupGender (GenderId, Description) VALUES (1, 'Male'), (2, 'Female')");
    exec("INSERT INTO ProspectStage (StageId, ClientId, StageName, SortOrder) VALUES (1, 1, 'Trial', 2), "
         "(2, 1, 'Enquiry', 1), (3, 2, 'Other school', 0)");
    exec("INSERT INTO ProspectSource (SourceId, ClientId, SourceName) VALUES (1, NULL, 'Website'), (2, 1, 'Leaflet'), "
         "(3, 2, 'Radio')");
    EXPECT_EQ(performGetGenders(db()).size(), 2);
    EXPECT_EQ(performGetGenders(db()).value(0).genderName(), "Male");
    const auto stages = performGetProspectStage(db(), 1);
    ASSERT_EQ(stages.size(), 2);
    // Enquiry has SortOrder 1 and Trial has 2, so Enquiry comes first although its id is higher.
    EXPECT_EQ(stages[0].stageName(), "Enquiry");
    const auto sources = performGetProspectSource(db(), 1);
    ASSERT_EQ(sources.size(), 2);
    // Leaflet (SourceId 2) is expected before Website (SourceId 1).
    EXPECT_EQ(sources[0].sourceName(), "Leaflet");
    EXPECT_EQ(sources[1].sourceName(), "Website");
}

// Ids to store as both persons and emergency contacts, and the next local id both reads must give.
struct LocalIdCase
{
    const char *label;
    QList<qint64> ids;
    qint64 next;
};

class NextLocalIds : public QueryParamTest<LocalIdCase>
{
};

// Each id is used for a person and for a contact, so both reads see the same set and must agree.
// The next id is -1 when no stored id is negative, otherwise the lowest minus one: for -1, -3 and
// 7 the lowest is -3, giving -4.
TEST_P(NextLocalIds, MinusOneOrLowestMinusOne)
{
    for (qint64 id : GetParam().ids) {
        person(id, "P", "Q");
        exec("INSERT INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Relation, Phone, SyncComplete) "
             "VALUES (?, 1, 'C', NULL, '0', 1)",
             {id});
    }
    EXPECT_EQ(performNextPersonId(db()).value(0).nextPersonId(), GetParam().next);
    EXPECT_EQ(performNextContactId(db()).value(0).nextId(), GetParam().next);
}

// Both the empty and the all-positive sets give -1.
INSTANTIATE_TEST_SUITE_P(Cases, NextLocalIds,
                         ::testing::Values(LocalIdCase{"Empty", {}, -1}, LocalIdCase{"OnlyPositive", {1, 2, 3}, -1},
                                           LocalIdCase{"LowestIsMinusThree", {-1, -3, 7}, -4}),
                         [](const auto &info) { return std::string(info.param.label); });
