/*
 * Exercises the kiosk check-in queries, each given its now as a QDateTime built by at on a fixed
 * Thursday. The open-now rule decides which of today's occurrences a person is offered, and
 * expectOpenNowEverywhere checks that the profile, month page, day page and select profile queries
 * agree on it. Further tests cover capacity, barcode matching, package allowances, the client,
 * location and setting lookups, and the typed row accessors. The last test runs the same queries
 * through SQLiteManager, with a FixedClock installed as the Clock instance before the manager is
 * initialised.
 */
#include "query_fixture.h"

#include "core/clock.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_manager.h"
#include "support/run_sync.h"

namespace {
const QDate kToday(2026, 3, 12); // a Thursday
// The same day as kToday, as the text the fixture helpers store.
const QString kTodayText = "2026-03-12";

// Builds a local date-time on kToday, or on day, from an HH:mm string; the queries take it as
// their now.
QDateTime at(const QString &hhmm, const QDate &day = kToday)
{
    return QDateTime(day, QTime::fromString(hhmm, "HH:mm"));
}
}

// ---- the open-now rule ----------------------------------------------------

struct HourCase
{
    const char *label;
    // The occurrence's time text, or a null QVariant for an occurrence with no time.
    QVariant time;
    const char *now;
    bool listed;
};

class OpenNowHour : public QueryParamTest<HourCase>
{
};

namespace {
// What the four queries that share the open-now rule say of Ada, born on the
// 9th of March, at `now`: listed in her profile, her month enabled, her day
// enabled, listed among the people born on it. They all say the same.
void expectOpenNowEverywhere(QueryFixture &f, qint64 client, qint64 location, const QDateTime &now, bool listed)
{
    // The profile lists occurrence 100 for person 1 only when it is open at now.
    EXPECT_EQ(performQryProfile(f.db(), client, location, 1, now).size(), listed ? 1 : 0) << "profile";
    for (const auto &m : performQryMonthPage(f.db(), client, location, now))
        EXPECT_EQ(m.isDisabled(), m.monthNo() == 3 && listed ? 0 : 1) << "month page, month " << m.monthNo();
    for (const auto &d : performQryDayPage(f.db(), client, location, 3, now))
        EXPECT_EQ(d.isEnabled(), d.day() == 9 && listed ? 1 : 0) << "day page, day " << d.day();
    // The argument order here is client, day, location, month, now, so this asks for day 9 of
    // month 3.
    EXPECT_EQ(performQrySelectProfile(f.db(), client, 9, location, 3, now).size(), listed ? 1 : 0) << "select profile";
}
}

TEST_P(OpenNowHour, ListedUntilTheEndOfTheHourInWhichItEnds)
{
    const HourCase &c = GetParam();
    person(1, "Ada", "Lovelace", "2012-03-09");
    occurrence(100, kTodayText, c.time);
    sessionPerson(100, 1);
    const auto rows = performQryProfile(db(), 0, 0, 1, at(c.now));
    EXPECT_EQ(rows.size(), c.listed ? 1 : 0);
    expectOpenNowEverywhere(*this, 0, 0, at(c.now), c.listed);
}

// An occurrence stays listed to the end of the clock hour in which it ends, not just to its end
// time: ending at 10:30 it is still listed at 10:59 and gone at 11:00. One ending at 00:00 is
// still listed at 00:10 of the same day, and one with no time is never listed.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenNowHour,
    ::testing::Values(HourCase{"EndsAt14At1459", "13:00 - 14:00", "14:59", true},
                      HourCase{"EndsAt14At1500", "13:00 - 14:00", "15:00", false},
                      HourCase{"EndsAt1030At1059", "09:00 - 10:30", "10:59", true},
                      HourCase{"EndsAt1030At1100", "09:00 - 10:30", "11:00", false},
                      HourCase{"LaterTodayIsListed", "18:00 - 19:00", "08:00", true},
                      HourCase{"MidnightEndAt2359", "23:00 - 00:00", "23:59", true},
                      HourCase{"MidnightEndAllDay", "23:00 - 00:00", "00:10", true},
                      HourCase{"NoTimeNeverListed", QVariant(), "09:00", false}),
    [](const auto &info) { return std::string(info.param.label); });

struct LinkCase
{
    const char *label;
    // Seeds the links for person 1 after she is created; each case supplies its own.
    void (*setUp)(QueryFixture &f);
    bool listed;
    // Expected isRegistered when the occurrence is listed, else 0.
    qint64 isRegistered;
};

class OpenNowLink : public QueryParamTest<LinkCase>
{
};

TEST_P(OpenNowLink, LinkedNotAttendedOpenOccurrencesOfTodayAreListed)
{
    const LinkCase &c = GetParam();
    person(1, "Ada", "Lovelace", "2012-03-09");
    c.setUp(*this);
    // School 1, location 1 at 09:00, before any 10:00 occurrence ends.
    const auto rows = performQryProfile(db(), 1, 1, 1, at("09:00"));
    ASSERT_EQ(rows.size(), c.listed ? 1 : 0);
    if (c.listed) {
        EXPECT_EQ(rows[0].isRegistered(), c.isRegistered);
    }
    expectOpenNowEverywhere(*this, 1, 1, at("09:00"), c.listed);
}

namespace {
void todays(QueryFixture &f)
{
    f.occurrence(100, kTodayText, "10:00 - 11:00");
}
}

// By these cases, today's open occurrence is listed when a place, any attendance row or an
// appointment links it, and is dropped once the person has attended. An attendance row, when
// present, decides attended before appointments, and any attended appointment otherwise counts.
// isRegistered is 1 for a booked attendance or an appointment.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenNowLink,
    ::testing::Values(
        LinkCase{"SessionPersonOnly",
                 [](QueryFixture &f) {
                     todays(f);
                     f.sessionPerson(100, 1);
                 },
                 true, 0},
        LinkCase{"BookedAttendance",
                 [](QueryFixture &f) {
                     todays(f);
                     f.attendance(1, 100, kTodayText, 0, 1);
                 },
                 true, 1},
        LinkCase{"UnbookedAttendanceRow",
                 [](QueryFixture &f) {
                     todays(f);
                     f.attendance(1, 100, kTodayText, 0, 0);
                 },
                 true, 0},
        LinkCase{"AppointmentNotAttended",
                 [](QueryFixture &f) {
                     todays(f);
                     f.appointment(-1, 1, 100, kTodayText, 0);
                 },
                 true, 1},
        LinkCase{"AttendedAttendanceBeatsAppointment",
                 [](QueryFixture &f) {
                     todays(f);
                     f.attendance(1, 100, kTodayText, 1, 1);
                     f.appointment(-1, 1, 100, kTodayText, 0);
                 },
                 false, 0},
        LinkCase{"AttendedAppointment",
                 [](QueryFixture &f) {
                     todays(f);
                     f.appointment(-1, 1, 100, kTodayText, 1);
                 },
                 false, 0},
        LinkCase{"AttendedAttendanceBeatsSessionPerson",
                 [](QueryFixture &f) {
                     todays(f);
                     f.sessionPerson(100, 1);
                     f.attendance(1, 100, kTodayText, 1, 1);
                 },
                 false, 0},
        LinkCase{"UnattendedAttendanceBeatsAttendedAppointment",
                 [](QueryFixture &f) {
                     todays(f);
                     f.attendance(1, 100, kTodayText, 0, 0);
                     f.appointment(-1, 1, 100, kTodayText, 1);
                 },
                 true, 1},
        LinkCase{"SessionPersonWithAttendedAppointment",
                 [](QueryFixture &f) {
                     todays(f);
                     f.sessionPerson(100, 1);
                     f.appointment(-1, 1, 100, kTodayText, 1);
                 },
                 false, 0},
        LinkCase{"OneOfTwoAppointmentsAttended",
                 [](QueryFixture &f) {
                     todays(f);
                     f.appointment(-1, 1, 100, kTodayText, 0);
                     f.appointment(-2, 1, 100, kTodayText, 1);
                 },
                 false, 0},
        LinkCase{"AttendedInBothOccurrences",
                 [](QueryFixture &f) {
                     todays(f);
                     // Occurrence 100 is attended through the attendance row, which outweighs its
                     // unattended appointment, and 101 through an appointment, so neither is
                     // listed.
                     f.occurrence(101, kTodayText, "11:00 - 12:00");
                     f.sessionPerson(100, 1);
                     f.sessionPerson(101, 1);
                     f.attendance(1, 100, kTodayText, 1, 1);
                     f.appointment(-1, 1, 101, kTodayText, 1);
                     f.appointment(-2, 1, 100, kTodayText, 0);
                 },
                 false, 0},
        LinkCase{"AttendedInOneOpenInTheOther",
                 [](QueryFixture &f) {
                     todays(f);
                     f.occurrence(101, kTodayText, "11:00 - 12:00");
                     f.sessionPerson(100, 1);
                     f.sessionPerson(101, 1);
                     // Only 100 is attended, so 101 keeps her listed, with isRegistered 0 since
                     // her place is her only link to it.
                     f.attendance(1, 100, kTodayText, 1, 1);
                 },
                 true, 0},
        LinkCase{"RowsOfAnotherDay",
                 [](QueryFixture &f) {
                     todays(f);
                     // Occurrence 100 also on the day before; the attendance and appointment below
                     // belong to that day and do not link today's occurrence.
                     f.occurrence(100, "2026-03-11", "10:00 - 11:00");
                     f.attendance(1, 100, "2026-03-11", 0, 1);
                     f.appointment(-1, 1, 100, "2026-03-11", 0);
                 },
                 false, 0},
        LinkCase{"NotLinked", [](QueryFixture &f) { todays(f); }, false, 0},
        LinkCase{"Closed",
                 [](QueryFixture &f) {
                     auto &l = f;
                     // The label marks this occurrence as closed; the only argument it differs by
                     // from todays is the 0.
                     l.occurrence(100, kTodayText, "10:00 - 11:00", "Juniors", 1, 1, QVariant(), 0);
                     l.sessionPerson(100, 1);
                 },
                 false, 0},
        LinkCase{"Tomorrow",
                 [](QueryFixture &f) {
                     auto &l = f;
                     l.occurrence(100, "2026-03-13", "10:00 - 11:00");
                     l.sessionPerson(100, 1);
                 },
                 false, 0},
        LinkCase{"OtherLocation",
                 [](QueryFixture &f) {
                     auto &l = f;
                     // Location 2, while the query asks for location 1.
                     l.occurrence(100, kTodayText, "10:00 - 11:00", "Juniors", 1, 2);
                     l.sessionPerson(100, 1);
                 },
                 false, 0},
        LinkCase{"OtherSchool",
                 [](QueryFixture &f) {
                     auto &l = f;
                     // School 2, while the query asks for school 1.
                     l.occurrence(100, kTodayText, "10:00 - 11:00", "Juniors", 2, 1);
                     l.sessionPerson(100, 1);
                 },
                 false, 0}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(QueryTest, ZeroMeansAllSchoolsAndLocations)
{
    person(1, "Ada", "Lovelace");
    occurrence(100, kTodayText, "10:00 - 11:00", "Juniors", 7, 9);
    sessionPerson(100, 1);
    // School and location 0 match the occurrence in school 7, location 9, and naming them exactly
    // matches it too.
    EXPECT_EQ(performQryProfile(db(), 0, 0, 1, at("09:00")).size(), 1);
    EXPECT_EQ(performQryProfile(db(), 7, 9, 1, at("09:00")).size(), 1);
}

// Two appointment rows of one person for one occurrence must not list it
// twice: a second row would stop the automatic check-in of a single session.
TEST_F(QueryTest, TwoAppointmentRowsForOneOccurrenceGiveOneRow)
{
    person(1, "Ada", "Lovelace");
    occurrence(100, kTodayText, "10:00 - 11:00");
    sessionPerson(100, 1);
    appointment(-1, 1, 100, kTodayText, 0);
    appointment(-2, 1, 100, kTodayText, 0);
    // The booked attendance is what makes the single row registered.
    attendance(1, 100, kTodayText, 0, 1);
    const auto rows = performQryProfile(db(), 0, 0, 1, at("09:00"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].sessionId(), 100);
    EXPECT_EQ(rows[0].isRegistered(), 1);
}

TEST_F(QueryTest, ProfileColumnsOrderAndPackages)
{
    person(1, "Ada", "Lovelace");
    occurrence(200, kTodayText, "16:00 - 17:00", "Teens");
    // Created second but listed first, because rows go by time, 10:00 before 16:00; its trailing
    // arguments give the bookingCondition 2 checked below.
    occurrence(100, kTodayText, "10:00 - 11:00", "Juniors", 1, 1, QVariant(), 1, 2, 2);
    sessionPerson(100, 1);
    sessionPerson(200, 1);
    exec("INSERT INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (5, 'Juniors', 1, 0)");
    exec("INSERT INTO PackagePerson (PersonId, PackageId) VALUES (1, 5)");
    // Ada holds package 5, which covers session 100, so InSessionPackage is 1 for Juniors and 0
    // for Teens.
    exec("INSERT INTO PackageSession (SessionId, PackageId) VALUES (100, 5)");
    const auto rows = performQryProfile(db(), 0, 0, 1, at("09:00"));
    ASSERT_EQ(rows.size(), 2);
    QStringList names;
    for (const auto &c : rows[0].data())
        names << c.first;
    // The profile row carries exactly these columns, in this order.
    EXPECT_EQ(names, QStringList({"SessionId", "SessionName", "SessionTime", "SessionType", "BookingCondition",
                                  "IsFull", "IsRegistered", "InSessionPackage"}));
    EXPECT_EQ(rows[0].sessionName(), "Juniors");
    EXPECT_EQ(rows[0].sessionTime(), "10:00 - 11:00");
    EXPECT_EQ(rows[0].bookingCondition(), 2);
    EXPECT_EQ(rows[0].value("InSessionPackage").toLongLong(), 1);
    EXPECT_EQ(rows[1].sessionName(), "Teens");
    EXPECT_EQ(rows[1].value("InSessionPackage").toLongLong(), 0);
}

struct FullCase
{
    const char *label;
    // A null capacity sets no limit.
    QVariant capacity;
    int attendances;
    int appointments;
    qint64 isFull;
};

class Capacity : public QueryParamTest<FullCase>
{
};

TEST_P(Capacity, FullWhenAttendedPeopleReachTheCapacity)
{
    const FullCase &c = GetParam();
    person(1, "Ada", "Lovelace");
    occurrence(100, kTodayText, "10:00 - 11:00", "Juniors", 1, 1, c.capacity);
    sessionPerson(100, 1);
    // The people counted here need no Person row to count towards capacity.
    for (int i = 0; i < c.attendances; ++i)
        attendance(1000 + i, 100, kTodayText, 1, 0);
    for (int i = 0; i < c.appointments; ++i)
        appointment(-1 - i, 2000 + i, 100, kTodayText, 1);
    attendance(3000, 100, kTodayText, 0, 1); // booked, not attended: does not count
    const auto rows = performQryProfile(db(), 0, 0, 1, at("09:00"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].isFull(), c.isFull);
}

// Attended people are counted against capacity: 6 attendances and 4 appointments make 10, full at
// capacity 10 and not at 11. A null capacity is never full, even with 60, and capacity 0 is full
// with nobody.
INSTANTIATE_TEST_SUITE_P(Cases, Capacity,
                         ::testing::Values(FullCase{"NoCapacity", QVariant(), 30, 30, 0},
                                           FullCase{"TenWithSixAndFour", qint64(10), 6, 4, 1},
                                           FullCase{"ElevenWithSixAndFour", qint64(11), 6, 4, 0},
                                           FullCase{"ZeroCapacity", qint64(0), 0, 0, 1}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(QueryTest, TwoAppointmentRowsOfOnePersonCountOnceTowardsCapacity)
{
    person(1, "Ada", "Lovelace");
    occurrence(100, kTodayText, "10:00 - 11:00", "Juniors", 1, 1, qint64(2));
    sessionPerson(100, 1);
    appointment(-1, 7, 100, kTodayText, 1);
    appointment(-2, 7, 100, kTodayText, 1);
    // Person 7's two attended appointments count as one person, which is below capacity 2.
    EXPECT_EQ(performQryProfile(db(), 0, 0, 1, at("09:00")).value(0).isFull(), 0);
}

// ---- month page, day page and the profile pickers ------------------------

TEST_F(QueryTest, MonthPageOnAnEmptyDatabaseGivesTwelveDisabledMonths)
{
    const auto rows = performQryMonthPage(db(), 0, 0, at("09:00"));
    ASSERT_EQ(rows.size(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(rows[i].monthNo(), i + 1);
        EXPECT_EQ(rows[i].isDisabled(), 1);
    }
    // Months come in number order with English names.
    EXPECT_EQ(rows[0].monthName(), "January");
    EXPECT_EQ(rows[8].monthName(), "September");
    EXPECT_EQ(rows[11].monthName(), "December");
}

TEST_F(QueryTest, MonthPageEnablesTheBirthMonthsOfPeopleWithAnOpenSession)
{
    person(1, "Ada", "Lovelace", "2012-03-09");
    // Bea has attended the session, so her month stays off; Cy has no birth date and Di no link.
    person(2, "Bea", "Attended", "2011-07-01");
    person(3, "Cy", "NoBirthday", QVariant());
    person(4, "Di", "NotLinked", "2010-11-20");
    occurrence(100, kTodayText, "10:00 - 11:00");
    sessionPerson(100, 1);
    sessionPerson(100, 3);
    attendance(2, 100, kTodayText, 1, 0);
    const auto rows = performQryMonthPage(db(), 0, 0, at("09:00"));
    ASSERT_EQ(rows.size(), 12);
    for (const auto &r : rows)
        EXPECT_EQ(r.isDisabled(), r.monthNo() == 3 ? 0 : 1) << r.monthNo();
    // At 12:00 the session has ended: every month is disabled again.
    for (const auto &r : performQryMonthPage(db(), 0, 0, at("12:00")))
        EXPECT_EQ(r.isDisabled(), 1);
}

struct DayCountCase
{
    qint64 month;
    int days;
};

// Lets GoogleTest print a case as its month number in failure messages.
void PrintTo(const DayCountCase &c, std::ostream *os)
{
    *os << "month " << c.month;
}

class DayPageCount : public QueryParamTest<DayCountCase>
{
};

TEST_P(DayPageCount, DaysOfTheMonthWithTheTwentyNinthOfFebruary)
{
    const auto rows = performQryDayPage(db(), 0, 0, GetParam().month, at("09:00"));
    // February always gives 29 rows, so the 29th can be picked in any year.
    ASSERT_EQ(rows.size(), GetParam().days);
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].day(), i + 1);
        // With no people in the database no day is enabled.
        EXPECT_EQ(rows[i].isEnabled(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DayPageCount,
                         ::testing::Values(DayCountCase{1, 31}, DayCountCase{2, 29}, DayCountCase{4, 30},
                                           DayCountCase{6, 30}, DayCountCase{9, 30}, DayCountCase{11, 30},
                                           DayCountCase{12, 31}),
                         [](const auto &info) { return "Month" + std::to_string(info.param.month); });

TEST_F(QueryTest, DayPageAndSelectProfileFindTheBirthdaysOfPeopleWithAnOpenSession)
{
    person(1, "Ada", "Lovelace", "2012-03-09", 16);
    person(2, "Bob", "Brown", "2010-03-09");
    person(3, "Cat", "Closed", "2010-03-21");
    occurrence(100, kTodayText, "10:00 - 11:00");
    // Cat is linked only to this closed occurrence, so day 21 stays off and selecting it finds
    // nobody.
    occurrence(200, kTodayText, "10:00 - 11:00", "Closed", 1, 1, QVariant(), 0);
    sessionPerson(100, 1);
    sessionPerson(100, 2);
    sessionPerson(200, 3);
    const auto days = performQryDayPage(db(), 0, 0, 3, at("09:00"));
    ASSERT_EQ(days.size(), 31);
    for (const auto &d : days)
        EXPECT_EQ(d.isEnabled(), d.day() == 9 ? 1 : 0) << d.day();

    // Day 9 of March finds Ada and Bob, in name order.
    const auto people = performQrySelectProfile(db(), 0, 9, 0, 3, at("09:00"));
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].name(), "Ada Lovelace");
    EXPECT_EQ(people[0].isProspect(), 1);
    EXPECT_EQ(people[1].name(), "Bob Brown");
    EXPECT_EQ(people[1].isProspect(), 0);
    EXPECT_TRUE(performQrySelectProfile(db(), 0, 21, 0, 3, at("09:00")).isEmpty());
}

TEST_F(QueryTest, PeopleOfTheSameNameAndOccurrencesOfTheSameTimeAndNameKeepTheirIdOrder)
{
    // Created as 7, 3, 5 and each linked to three occurrences, yet select profile gives each
    // person once, in id order.
    for (qint64 id : { 7, 3, 5 })
        person(id, "Ava", "Shaw", "2011-03-09");
    for (qint64 session : { 300, 100, 200 }) {
        occurrence(session, kTodayText, "10:00 - 11:00");
        for (qint64 id : { 7, 3, 5 })
            sessionPerson(session, id);
    }
    QList<qint64> ids;
    for (const auto &r : performQrySelectProfile(db(), 0, 9, 0, 3, at("09:00")))
        ids << r.personId();
    EXPECT_EQ(ids, QList<qint64>({ 3, 5, 7 }));
    QList<qint64> sessions;
    // Person 5's three occurrences share time and name, so they come back ordered by session id.
    for (const auto &r : performQryProfile(db(), 0, 0, 5, at("09:00")))
        sessions << r.sessionId();
    EXPECT_EQ(sessions, QList<qint64>({ 100, 200, 300 }));
}

// ---- barcode --------------------------------------------------------------

struct BarcodeCase
{
    const char *label;
    const char *scanned;
    int found;
};

class ScanBarcode : public QueryParamTest<BarcodeCase>
{
};

TEST_P(ScanBarcode, ComparedExactlyAsScanned)
{
    // An empty surname makes name end in a blank, as checked below.
    person(1, "Ada", QString());
    exec("INSERT INTO Barcode (PersonId, Barcode) VALUES (1, 'RST0001')");
    // This code is stored with surrounding blanks to show that stored text is not trimmed either.
    exec("INSERT INTO Barcode (PersonId, Barcode) VALUES (1, ' 42 ')");
    const auto rows = performQryScanBarcode(db(), GetParam().scanned);
    ASSERT_EQ(rows.size(), GetParam().found);
    if (!rows.isEmpty()) {
        EXPECT_EQ(rows[0].personId(), 1);
        EXPECT_EQ(rows[0].name(), "Ada "); // no surname: a trailing blank
        EXPECT_EQ(rows[0].imageUrl(), std::nullopt);
    }
}

// Matching is exact and case-sensitive, with no trimming on either side, and a quote is only a
// character.
INSTANTIATE_TEST_SUITE_P(Cases, ScanBarcode,
                         ::testing::Values(BarcodeCase{"Exact", "RST0001", 1},
                                           BarcodeCase{"LowerCase", "rst0001", 0},
                                           BarcodeCase{"TrailingNewline", "RST0001\n", 0},
                                           BarcodeCase{"LeadingBlank", " RST0001", 0},
                                           BarcodeCase{"StoredWithBlanks", " 42 ", 1},
                                           BarcodeCase{"StoredWithBlanksTrimmed", "42", 0},
                                           BarcodeCase{"Unknown", "NOPE", 0},
                                           BarcodeCase{"Quote", "' OR '1'='1", 0}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(QueryTest, ACodeHeldByTwoPeopleGivesTwoRows)
{
    person(1, "Ada", "Lovelace");
    person(2, "Bob", "Brown", QVariant(), 16);
    // Codes need not be unique, and each holder of a code gives a row.
    exec("INSERT INTO Barcode (PersonId, Barcode) VALUES (1, 'X'), (2, 'X')");
    const auto rows = performQryScanBarcode(db(), "X");
    ASSERT_EQ(rows.size(), 2);
}

// ---- package allowances ---------------------------------------------------

struct AllowanceCase
{
    const char *label;
    bool sessionPackage; // false: an open package
    QVariant weekly;
    QVariant monthly;
    int usedThisWeek;
    int usedEarlierThisMonth;
    std::optional<qint64> availability; // nullopt: no row
};

class Allowance : public QueryParamTest<AllowanceCase>
{
};

TEST_P(Allowance, RoomLeftInThePackages)
{
    const AllowanceCase &c = GetParam();
    person(1, "Ada", "Lovelace");
    // The limits are bound as parameters, so a case can pass null.
    exec("INSERT INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (5, 'P', ?, ?)",
         {c.weekly, c.monthly});
    exec("INSERT INTO PackagePerson (PersonId, PackageId) VALUES (1, 5)");
    if (c.sessionPackage)
        exec("INSERT INTO PackageSession (SessionId, PackageId) VALUES (100, 5)");
    // Thursday 12 March 2026: its week runs from Monday 9 to Sunday 15.
    const QStringList week = {"2026-03-09", "2026-03-10", "2026-03-11"};
    // Three earlier days of this month that fall outside this week.
    const QStringList month = {"2026-03-02", "2026-03-03", "2026-03-04"};
    for (int i = 0; i < c.usedThisWeek; ++i) {
        occurrence(100, week[i], "10:00 - 11:00");
        attendance(1, 100, week[i], 1, 0);
    }
    for (int i = 0; i < c.usedEarlierThisMonth; ++i) {
        occurrence(100, month[i], "10:00 - 11:00");
        attendance(1, 100, month[i], 1, 0);
    }
    // Outside the month, a lesson that does not count, and an unattended booking.
    occurrence(100, "2026-02-26", "10:00 - 11:00");
    attendance(1, 100, "2026-02-26", 1, 0);
    // Session 300 is in this week, yet its attended lesson is not counted, as the cases show; its
    // trailing arguments differ from session 100's.
    occurrence(300, "2026-03-10", "10:00 - 11:00", "Grading", 1, 1, QVariant(), 1, 1);
    attendance(1, 300, "2026-03-10", 1, 0);
    // Today's booking is not attended and does not count.
    occurrence(100, "2026-03-12", "10:00 - 11:00");
    attendance(1, 100, "2026-03-12", 0, 1);

    // The session query takes the person, today's date and the session, while the open query has
    // no session.
    const auto sessionRows = performPackagesLogicSessionAllowed(db(), 1, kTodayText, 100);
    const auto openRows = performPackagesLogicNonSessionAllowed(db(), 1, kTodayText);
    // Only the query matching the package kind is checked; the next line expects the other query
    // to return nothing.
    const auto &rows = c.sessionPackage ? QList<SqliteRow>(sessionRows.begin(), sessionRows.end())
                                        : QList<SqliteRow>(openRows.begin(), openRows.end());
    EXPECT_TRUE((c.sessionPackage ? openRows.size() : sessionRows.size()) == 0);
    if (!c.availability) {
        EXPECT_TRUE(rows.isEmpty());
        return;
    }
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].intValue("PersonId"), 1);
    EXPECT_EQ(rows[0].intValue("Availability"), *c.availability);
}

// Session cases: weekly 1 with 1 used leaves 0, monthly 8 with 2 used leaves 6, and the greater,
// 6, is the answer; a 0 or null limit means no limit, and with no limit at all there is no row.
// Open cases take the smaller: the same package gives 0, weekly 3 with 2 used leaves 1, and
// monthly 5 with 4 used leaves 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Allowance,
    ::testing::Values(
        // The session part takes the greatest room over month and week.
        AllowanceCase{"SessionMonth8Used2Week1Used1", true, qint64(1), qint64(8), 1, 1, 6},
        AllowanceCase{"SessionWeekOnlyUsedUp", true, qint64(1), qint64(0), 1, 2, 0},
        AllowanceCase{"SessionWeek2Used1", true, qint64(2), QVariant(), 1, 0, 1},
        AllowanceCase{"SessionMonthOnly", true, QVariant(), qint64(4), 2, 1, 1},
        AllowanceCase{"SessionNoLimits", true, qint64(0), QVariant(), 3, 3, std::nullopt},
        // The open part takes the smallest: either limit refuses.
        AllowanceCase{"OpenMonth8Used2Week1Used1", false, qint64(1), qint64(8), 1, 1, 0},
        AllowanceCase{"OpenWeek3Used2", false, qint64(3), qint64(0), 2, 1, 1},
        AllowanceCase{"OpenMonth5Used4", false, QVariant(), qint64(5), 2, 2, 1},
        AllowanceCase{"OpenNoLimits", false, QVariant(), qint64(0), 1, 1, std::nullopt}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(QueryTest, AnOpenPackageDoesNotCountLessonsOfTheHoldersSessionPackages)
{
    person(1, "Ada", "Lovelace");
    exec("INSERT INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (5, 'Open', 2, 0), "
         "(6, 'Juniors', 0, 0)");
    exec("INSERT INTO PackagePerson (PersonId, PackageId) VALUES (1, 5), (1, 6)");
    exec("INSERT INTO PackageSession (SessionId, PackageId) VALUES (100, 6)");
    occurrence(100, "2026-03-10", "10:00 - 11:00");
    attendance(1, 100, "2026-03-10", 1, 0);
    occurrence(200, "2026-03-11", "10:00 - 11:00");
    attendance(1, 200, "2026-03-11", 1, 0);
    // Only session 200 counts towards the open package's weekly 2, since 100 is covered by session
    // package 6: 2 - 1 = 1.
    const auto rows = performPackagesLogicNonSessionAllowed(db(), 1, kTodayText);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].intValue("Availability"), 1);
    // The session package covers 100 but sets no limit: no session row.
    EXPECT_TRUE(performPackagesLogicSessionAllowed(db(), 1, kTodayText, 100).isEmpty());
}

// ---- schools, locations and settings -------------------------------------

TEST_F(QueryTest, ClientsInNameOrderOrOne)
{
    exec("INSERT INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (2, 'Zeta Judo', 1), (1, 'Alpha Karate', 0)");
    // 0 lists every client ordered by name, a client id lists just that one, and an unknown id
    // lists nothing.
    const auto all = performGetClients(db(), 0);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].clientName(), "Alpha Karate");
    EXPECT_EQ(all[1].value("AllowOvertraining").toLongLong(), 1);
    const auto one = performGetClients(db(), 2);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].value("ClientId").toLongLong(), 2);
    EXPECT_TRUE(performGetClients(db(), 99).isEmpty());
}

TEST_F(QueryTest, SessionLocationsStartWithAllLocations)
{
    exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (1, 1, 'Main Hall'), "
         "(2, 1, 'Annex'), (3, 2, 'Dojo')");
    occurrence(100, kTodayText, "10:00 - 11:00", "A", 1, 1);
    occurrence(101, kTodayText, "10:00 - 11:00", "B", 1, 1);
    occurrence(102, kTodayText, "10:00 - 11:00", "C", 2, 3);
    occurrence(103, "2026-03-13", "10:00 - 11:00", "D", 1, 2);
    // The first row is always id 0 with a name that starts with a blank. Then come the locations
    // that have an occurrence on the date, each once, by name; Annex's only occurrence is on
    // another day.
    const auto all = performGetSessionLocations(db(), 0, kTodayText);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].locationId(), 0);
    EXPECT_EQ(all[0].locationName(), " All Locations");
    EXPECT_EQ(all[1].locationName(), "Dojo");
    EXPECT_EQ(all[2].locationName(), "Main Hall");
    // School 1 keeps the all-locations row and Main Hall.
    EXPECT_EQ(performGetSessionLocations(db(), 1, kTodayText).size(), 2);
    const auto none = performGetSessionLocations(db(), 0, "2030-01-01");
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].locationId(), 0);
}

TEST_F(QueryTest, QrCodeSchoolSelectAndAppSetting)
{
    exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (4, 1, 'Main Hall')");
    // The lookup is by location id alone.
    ASSERT_EQ(performQryQRCode(db(), 4).size(), 1);
    EXPECT_EQ(performQryQRCode(db(), 4)[0].locationName(), "Main Hall");
    EXPECT_TRUE(performQryQRCode(db(), 5).isEmpty());

    exec("INSERT INTO Client (ClientId, ClientName) VALUES (1, 'Beta'), (2, 'Alpha')");
    // Only client 1 has a CompanyLogo setting, so the other client's logo URL is null.
    exec("INSERT INTO AppSetting (ClientId, Key, Value) VALUES (1, 'CompanyLogo', 'https://x/logo.png'), "
         "(2, 'AppVersion', '1.6'), (10000, 'DownloadSize', '12 MB')");
    const auto schools = performQrySchoolSelect(db());
    ASSERT_EQ(schools.size(), 2);
    // Schools come in name order.
    EXPECT_EQ(schools[0].clientName(), "Alpha");
    EXPECT_EQ(schools[0].companyLogoUrl(), std::nullopt);
    EXPECT_EQ(schools[1].companyLogoUrl(), "https://x/logo.png");
    // A setting is found only when both its client and its key match.
    EXPECT_EQ(performGetAppSetting(db(), 10000, "DownloadSize").value(0).settingValue(), "12 MB");
    EXPECT_TRUE(performGetAppSetting(db(), 1, "DownloadSize").isEmpty());
}

TEST_F(QueryTest, NonNullAccessorsFailOnNullOrWrongType)
{
    // sessionName throws std::runtime_error on null, while the optional sessionTime returns
    // nullopt.
    const QryProfileRow nullName({{"SessionId", qint64(1)}, {"SessionName", QVariant()}});
    EXPECT_THROW(nullName.sessionName(), std::runtime_error);
    EXPECT_EQ(nullName.sessionTime(), std::nullopt);
    // Text in an integer column throws instead of being converted.
    const QryProfileRow textId({{"SessionId", QString("1")}});
    EXPECT_THROW(textId.sessionId(), std::runtime_error);
}

// ---- through the manager, with the test clock ------------------------------

TEST_F(QueryTest, ManagerKioskQueriesTakeNowFromTheClock)
{
    person(1, "Ada", "Lovelace", "2012-03-09");
    occurrence(100, kTodayText, "13:00 - 14:00");
    sessionPerson(100, 1);
    // Closes the fixture's connection so that the manager opens the same file at m_path itself.
    m_db.reset();

    // The clock instance gives the manager's queries their now; 14:59 falls in the last hour of
    // the 13:00 - 14:00 occurrence.
    FixedClock clock(at("14:59"));
    Clock::setInstance(&clock);
    SQLiteManager manager;
    runSync(manager.initialize(m_path));
    EXPECT_EQ(runSync(manager.qryProfile(0, 0, 1)).size(), 1);
    // Index 2 is March and index 8 is day 9, Ada's birthday.
    EXPECT_EQ(runSync(manager.qryMonthPage(0, 0)).value(2).isDisabled(), 0);
    EXPECT_EQ(runSync(manager.qryDayPage(0, 0, 3)).value(8).isEnabled(), 1);
    EXPECT_EQ(runSync(manager.qrySelectProfile(0, 9, 0, 3)).size(), 1);
    // Moving the fixed clock to 15:00 closes the occurrence for every query without reopening the
    // manager.
    clock.set(at("15:00"));
    EXPECT_TRUE(runSync(manager.qryProfile(0, 0, 1)).isEmpty());
    EXPECT_EQ(runSync(manager.qryMonthPage(0, 0)).value(2).isDisabled(), 1);
    EXPECT_TRUE(runSync(manager.qrySelectProfile(0, 9, 0, 3)).isEmpty());
    EXPECT_EQ(runSync(manager.qryScanBarcode("none")).size(), 0);
    // Clears the instance so that later tests do not read this clock.
    Clock::setInstance(nullptr);
}
