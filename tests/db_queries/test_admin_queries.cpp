/*
 * Exercises the admin queries on a database seeded per test through the QueryTest helpers person,
 * occurrence, sessionPerson, attendance, appointment and exec, then checks the rows that each
 * perform function returns. Session select is checked for its per-occurrence counts of attended,
 * booked and registered people. The admin attendance list is checked for its twelve filter flags,
 * its search and its sort. The cross-training list is checked for who it leaves out, its order and
 * its keyset paging. Every test seeds its rows first and queries after, and each parameterised
 * suite runs one body over a table of cases named by their label.
 */
#include "query_fixture.h"

#include "db/queries/admin_queries.h"

#include <QDateTime>

// ---- qrySessionSelect -----------------------------------------------------

TEST_F(QueryTest, SessionSelectCountsLinkedPeople)
{
    person(1, "Ada", "Lovelace");
    person(2, "Bob", "Brown");
    // The location row matches the occurrence's school and location, the last two arguments of
    // occurrence below, and is what fills locationName.
    exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (1, 1, 'Main Hall')");
    occurrence(100, kDate, "10:00 - 11:00", "Juniors", 1, 1);
    sessionPerson(100, 1);
    sessionPerson(100, 2);
    attendance(1, 100, kDate, 1, 0);
    // Two people hold places but registered is 1: going by the case table further down, a person
    // who attended is left out of registered, so Ada adds only to attended and Bob alone is
    // registered.
    const auto rows = performQrySessionSelect(db(), 0, 0, kDate);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].sessionId(), 100);
    EXPECT_EQ(rows[0].locationName(), "Main Hall");
    EXPECT_EQ(rows[0].attended(), 1);
    EXPECT_EQ(rows[0].booked(), 0);
    EXPECT_EQ(rows[0].registered(), 1);
    EXPECT_EQ(rows[0].isOpen(), 1);
    EXPECT_EQ(rows[0].bookingCondition(), 1);
}

TEST_F(QueryTest, SessionSelectCountsAPersonOnceWhateverRowsLinkThem)
{
    person(1, "Ada", "Lovelace", QVariant(), 16);
    person(2, "Bob", "Brown");
    occurrence(100, kDate, "10:00 - 11:00");
    // Both of Ada's appointments are attended, yet she adds just one to attended and one to
    // booked, since a person counts once however many rows link them.
    appointment(-1, 1, 100, kDate, 1);
    appointment(-2, 1, 100, kDate, 1);
    sessionPerson(100, 1);
    // Bob is linked only by a booked attendance, so he adds one to booked and, not having
    // attended, one to registered, which gives booked 2 and registered 1.
    attendance(2, 100, kDate, 0, 1);
    attendance(99, 100, kDate, 1, 1); // a person the device does not hold
    const auto rows = performQrySessionSelect(db(), 0, 0, kDate);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].attended(), 1);
    EXPECT_EQ(rows[0].booked(), 2);
    EXPECT_EQ(rows[0].registered(), 1);
}

// One person linked by each mix of rows: a regular place, an attendance row
// (attended, booked) and appointments (attended or not), held or not.
struct LinkedBy
{
    const char *name;
    // Whether person 2 gets a SessionPerson row for occurrence 200.
    bool place;
    int attendance; // -1 none, else 0 none marked, 1 attended, 2 booked
    QList<int> appointments; // each one's Attended
    // Whether person 2 exists in Person at all; when false, every count of the case is expected to
    // be zero.
    bool held;
    // Expected totals on the single occurrence row; person 1 is never linked, so they are person
    // 2's alone.
    int attended, booked, registered;
};

TEST_F(QueryTest, SessionSelectCountsEachMixOfRowsOnce)
{
    // Read together, the sums say attended counts an attended attendance or any attended
    // appointment, booked counts a booked attendance or any appointment, and registered counts a
    // linked person who did not attend; two appointments with one attended give 1, 1, 0.
    const QList<LinkedBy> cases = {
        { "place only", true, -1, {}, true, 0, 0, 1 },
        { "attendance only, attended", false, 1, {}, true, 1, 0, 0 },
        { "attendance only, booked", false, 2, {}, true, 0, 1, 1 },
        { "place and attendance", true, 0, {}, true, 0, 0, 1 },
        { "appointment only", false, -1, { 0 }, true, 0, 1, 1 },
        { "two appointments only, one attended", false, -1, { 0, 1 }, true, 1, 1, 0 },
        { "place and appointment", true, -1, { 1 }, true, 1, 1, 0 },
        { "attendance and appointment", false, 0, { 0 }, true, 0, 1, 1 },
        { "all three, booked", true, 2, { 1, 1 }, true, 1, 1, 0 },
        { "place only, not held", true, -1, {}, false, 0, 0, 0 },
        { "attendance only, not held", false, 1, {}, false, 0, 0, 0 },
        { "appointment only, not held", false, -1, { 1 }, false, 0, 0, 0 },
        { "all three, not held", true, 1, { 1 }, false, 0, 0, 0 },
    };
    person(1, "Bob", "Brown"); // someone on the device, so the occurrence is listed
    occurrence(200, kDate, "10:00 - 11:00");
    // Appointment ids count down from -1 over all cases, so each inserted appointment gets its own
    // negative id.
    qint64 appointmentId = -1;
    for (const LinkedBy &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears person 2 and every link table first so it sees only its own rows, while
        // person 1 and occurrence 200 stay for the whole loop.
        exec("DELETE FROM Person WHERE PersonId = 2");
        exec("DELETE FROM SessionPerson");
        exec("DELETE FROM Attendance");
        exec("DELETE FROM Appointment");
        if (c.held)
            person(2, "Ada", "Lovelace");
        if (c.place)
            sessionPerson(200, 2);
        if (c.attendance >= 0)
            attendance(2, 200, kDate, c.attendance == 1, c.attendance == 2);
        for (const int attended : c.appointments)
            appointment(appointmentId--, 2, 200, kDate, attended);
        const auto rows = performQrySessionSelect(db(), 0, 0, kDate);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].attended(), c.attended);
        EXPECT_EQ(rows[0].booked(), c.booked);
        EXPECT_EQ(rows[0].registered(), c.registered);
    }
}

TEST_F(QueryTest, SessionSelectFiltersOrdersAndNeedsPeople)
{
    // With no Person row the occurrence is not listed, even though it is on kDate.
    occurrence(100, kDate, "10:00 - 11:00", "B", 1, 1);
    EXPECT_TRUE(performQrySessionSelect(db(), 0, 0, kDate).isEmpty()); // no person on the device
    person(1, "Ada", "Lovelace");
    occurrence(101, kDate, "09:00 - 10:00", "Z", 2, 5);
    occurrence(102, kDate, "10:00 - 11:00", "A", 1, 2);
    // This occurrence is on another date and is never listed for kDate, so three of the four come
    // back.
    occurrence(103, "2026-03-13", "10:00 - 11:00", "Tomorrow", 1, 1);
    // Location 2 exists for both schools, but only school 1's name is used for occurrence 102 of
    // school 1, so it still gives a single row.
    exec("INSERT INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (2, 1, 'Annex'), (2, 2, 'Other')");
    // Z starts at 09:00 and comes first; the two 10:00 occurrences then sort by name, A before B.
    const auto all = performQrySessionSelect(db(), 0, 0, kDate);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].sessionName(), "Z");
    EXPECT_EQ(all[0].locationName(), std::nullopt); // location 5 is unknown
    EXPECT_EQ(all[0].attended(), 0);
    EXPECT_EQ(all[1].sessionName(), "A");
    EXPECT_EQ(all[1].locationName(), "Annex"); // its own school's name, one row
    EXPECT_EQ(all[2].sessionName(), "B");
    // School 1 keeps A and B, and adding location 2 keeps only A.
    EXPECT_EQ(performQrySessionSelect(db(), 1, 0, kDate).size(), 2);
    EXPECT_EQ(performQrySessionSelect(db(), 1, 2, kDate).size(), 1);
}

// ---- qryAdminAttendance ---------------------------------------------------

class AdminAttendance : public QueryTest
{
protected:
    // Seeds occurrence 100 on kDate and seven people, six of them linked to it in different ways,
    // which the flag, search and order tests below all read.
    void SetUp() override
    {
        QueryTest::SetUp();
        occurrence(100, kDate, "10:00 - 11:00");
        // 1 active DD student, booked, with a medical condition and photo consent
        person(1, "Ada", "Lovelace", QVariant(), 14, 1, qint64(1234));
        attendance(1, 100, kDate, 0, 1);
        exec("INSERT INTO MedicalCondition (PersonId, MedicalId, SyncComplete) VALUES (1, 3, 1)");
        exec("UPDATE Person SET PhotoConsent = 1 WHERE PersonId = 1");
        // 2 active student without DD, regular place, missed a payment
        person(2, "Bob", "Brown", QVariant(), 14, 1, QString());
        sessionPerson(100, 2);
        exec("UPDATE Person SET MissedPayment = 1 WHERE PersonId = 2");
        // 3 prospect with an appointment
        person(3, "Cy", "Prospect", QVariant(), 16);
        appointment(-1, 3, 100, kDate, 0);
        // 4 cancelled, 5 suspended
        person(4, "Di", "Cancelled", QVariant(), 14, 2);
        sessionPerson(100, 4);
        person(5, "Ed", "Suspended", QVariant(), 14, 3);
        sessionPerson(100, 5);
        // 6 has a birthday today (UTC), 7 is not linked
        person(6, "Fay", "Birthday", QDateTime::currentDateTimeUtc().date().addYears(-10).toString("yyyy-MM-dd"));
        sessionPerson(100, 6);
        person(7, "Gus", "Elsewhere");
    }

    // Runs the query for occurrence 100 on kDate with the twelve flags in order and returns the
    // person ids sorted, so callers compare who is kept and not the query's order.
    QList<qint64> ids(const std::array<bool, 12> &f, const QString &search = {})
    {
        QList<qint64> out;
        for (const auto &r : performQryAdminAttendance(db(), search, kDate, 100, f[0], f[1], f[2], f[3], f[4], f[5],
                                                       f[6], f[7], f[8], f[9], f[10], f[11]))
            out << r.personId();
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(AdminAttendance, AllFlagsTrueListEveryLinkedPersonInOrder)
{
    const auto rows = performQryAdminAttendance(db(), "", kDate, 100, true, true, true, true, true, true, true, true,
                                                true, true, true, true);
    QList<qint64> order;
    for (const auto &r : rows)
        order << r.personId();
    // prospects first, then registered, then active before cancelled/suspended, then by name
    EXPECT_EQ(order, QList<qint64>({3, 1, 2, 6, 4, 5}));
    // studentName joins first name and surname with a single space.
    EXPECT_EQ(rows[1].studentName(), "Ada Lovelace");
    EXPECT_EQ(rows[1].isDD(), 1);
    EXPECT_EQ(rows[1].hasMedical(), 1);
    EXPECT_EQ(rows[1].hasPhotoConsent(), 1);
    EXPECT_EQ(rows[1].isRegistered(), 1);
    // Cy is registered through his unattended appointment alone.
    EXPECT_EQ(rows[0].isRegistered(), 1);
    EXPECT_EQ(rows[0].isAttended(), 0);
    EXPECT_EQ(rows[0].isProspect(), 1);
    EXPECT_EQ(rows[2].failedPayment(), 1);
    EXPECT_EQ(rows[2].isDD(), 0);
    EXPECT_EQ(rows[3].isBirthday(), 1);
    EXPECT_EQ(rows[4].isCancelled(), 1);
    EXPECT_EQ(rows[5].isSuspended(), 1);
}

struct FlagCase
{
    const char *label;
    int flag; // 1-based, set false
    QList<qint64> expected;
};

class AdminAttendanceFlag : public AdminAttendance, public ::testing::WithParamInterface<FlagCase>
{
};

TEST_P(AdminAttendanceFlag, AFalseFlagKeepsOnlyTheRowsMeetingItsCondition)
{
    std::array<bool, 12> flags;
    flags.fill(true);
    // Exactly one flag is cleared per instance, so each expected list shows that flag's effect on
    // its own.
    flags[size_t(GetParam().flag - 1)] = false;
    EXPECT_EQ(ids(flags), GetParam().expected);
}

// Clearing flag 2 leaves Ada, booked by her attendance, and Cy, linked by an appointment; clearing
// flag 8 leaves nobody, as no one here has package rows, which OvertrainingComesFromTheView adds.
INSTANTIATE_TEST_SUITE_P(Cases, AdminAttendanceFlag,
                         ::testing::Values(FlagCase{"Birthday", 1, {6}}, FlagCase{"Booked", 2, {1, 3}},
                                           FlagCase{"NoCancelled", 3, {1, 2, 3, 5, 6}},
                                           FlagCase{"NoDD", 4, {2, 3, 4, 5, 6}}, FlagCase{"FailedPayment", 5, {2}},
                                           FlagCase{"Medical", 6, {1}}, FlagCase{"PhotoConsent", 7, {1}},
                                           FlagCase{"Overtraining", 8, {}},
                                           FlagCase{"NoPhotoConsent", 9, {2, 3, 4, 5, 6}},
                                           FlagCase{"NoProspects", 10, {1, 2, 4, 5, 6}},
                                           FlagCase{"NoStudents", 11, {1, 3, 4, 5}},
                                           FlagCase{"NoSuspended", 12, {1, 2, 3, 4, 6}}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(AdminAttendance, SearchIsACaseInsensitiveContainsOnTheName)
{
    std::array<bool, 12> all;
    all.fill(true);
    EXPECT_EQ(ids(all, "LOVE"), QList<qint64>({1}));
    // The search runs on the joined name, so a blank in it matches the space between first name
    // and surname.
    EXPECT_EQ(ids(all, "a l"), QList<qint64>({1}));
    EXPECT_EQ(ids(all, "nobody"), QList<qint64>());
    // Typed wildcards act as wildcards; a quote is only a character.
    EXPECT_EQ(ids(all, "a_l"), QList<qint64>({1}));
    // A lone % matches all six linked people, while Gus, who is not linked, stays out.
    EXPECT_EQ(ids(all, "%").size(), 6);
    EXPECT_EQ(ids(all, "' OR '1'='1"), QList<qint64>());
}

TEST_F(AdminAttendance, OvertrainingComesFromTheView)
{
    // Two attended lessons this (UTC) month of a package allowing one a month.
    exec("INSERT INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (5, 'P', 0, 1)");
    exec("INSERT INTO PackagePerson (PersonId, PackageId) VALUES (2, 5)");
    exec("INSERT INTO PackageSession (SessionId, PackageId) VALUES (100, 5), (101, 5)");
    const QDate today = QDateTime::currentDateTimeUtc().date();
    // Days 01 and 02 of the current UTC month, on sessions 100 and 101, are both in package 5, so
    // Bob has two attended lessons against a monthly allowance of one.
    attendance(2, 101, today.toString("yyyy-MM-01"), 1, 0);
    attendance(2, 100, today.toString("yyyy-MM-02"), 1, 0);
    std::array<bool, 12> flags;
    flags.fill(true);
    // Index 7 is flag 8, the one the Overtraining case clears; only Bob is over his allowance.
    flags[7] = false;
    EXPECT_EQ(ids(flags), QList<qint64>({2}));
}

struct AttendedCase
{
    const char *label;
    std::optional<qint64> appointmentAttended;
    std::optional<qint64> attendanceAttended;
    qint64 isAttended;
};

class AdminIsAttended : public QueryParamTest<AttendedCase>
{
};

TEST_P(AdminIsAttended, TheAppointmentIsAskedFirst)
{
    const AttendedCase &c = GetParam();
    person(1, "Ada", "Lovelace");
    sessionPerson(100, 1);
    // Each row is inserted only when its optional is set, so a case has neither row, one of them,
    // or both.
    if (c.appointmentAttended)
        appointment(-1, 1, 100, kDate, *c.appointmentAttended);
    if (c.attendanceAttended)
        attendance(1, 100, kDate, *c.attendanceAttended, 0);
    const auto rows = performQryAdminAttendance(db(), "", kDate, 100, true, true, true, true, true, true, true, true,
                                                true, true, true, true);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].isAttended(), c.isAttended);
}

// The appointment decides whenever it exists, even against an attendance saying the opposite; the
// attendance is read only when there is no appointment.
INSTANTIATE_TEST_SUITE_P(Cases, AdminIsAttended,
                         ::testing::Values(AttendedCase{"Neither", std::nullopt, std::nullopt, 0},
                                           AttendedCase{"AppointmentOneAttendanceZero", 1, 0, 1},
                                           AttendedCase{"AppointmentZeroAttendanceOne", 0, 1, 0},
                                           AttendedCase{"AttendanceOnly", std::nullopt, 1, 1}),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- qryCrossTraining -----------------------------------------------------

TEST_F(QueryTest, CrossTrainingListsStudentsNotYetLinked)
{
    person(1, "Ada", "Lovelace", QVariant(), 14, 1, qint64(55));
    person(2, "Bob", "Prospect", QVariant(), 16);
    person(3, "Cy", "Both", QVariant(), 16);
    person(4, "Di", "Member");
    person(5, "Ed", "Attended");
    person(6, "Fay", "Appointment");
    person(7, "Gus", "Staff");
    person(8, "Al", "Zed", QVariant(), 14, 3);
    // These ClientPerson rows decide who can be listed: Gus with only role 11 never is, Bob with
    // only role 16 appears only when prospects is 1, and Cy has role 16 in one school and 15 in
    // another.
    exec("INSERT INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (1, 1, 2), (1, 2, 16), (1, 3, 16), (2, 3, 15), "
         "(1, 4, 14), (1, 5, 14), (1, 6, 14), (1, 7, 11), (2, 8, 14)");
    // People 4, 5 and 6 are already linked to occurrence 100 on kDate by a place, an attendance
    // and an appointment, so none of them is listed.
    sessionPerson(100, 4);
    attendance(5, 100, kDate, 0, 0);
    appointment(-1, 6, 100, kDate, 0);
    auto ids = [&](qint64 prospects, const QString &search) {
        QList<qint64> out;
        for (const auto &r : performQryCrossTraining(db(), prospects, search, kDate, 100))
            out << r.personId();
        return out;
    };
    EXPECT_EQ(ids(0, ""), QList<qint64>({1, 8, 3})); // by first name, then surname
    // With prospects, Bob joins between Al and Cy in the same first-name order.
    EXPECT_EQ(ids(1, ""), QList<qint64>({1, 8, 2, 3}));
    EXPECT_EQ(ids(1, "pros"), QList<qint64>({2}));
    EXPECT_EQ(ids(1, "D_ l"), QList<qint64>({1})); // "_" is a wildcard, case is ignored
    EXPECT_EQ(ids(1, "mem"), QList<qint64>()); // Di Member is linked by her session place
    EXPECT_EQ(ids(1, "' OR 1=1 --"), QList<qint64>());
    // Rows here are Ada, Al, Bob and Cy; the person data behind the checks below is set above.
    const auto rows = performQryCrossTraining(db(), 1, "", kDate, 100);
    EXPECT_EQ(rows[0].isDD(), 1);
    EXPECT_EQ(rows[1].isSuspended(), 1);
    EXPECT_EQ(rows[2].isProspect(), 1);
    EXPECT_EQ(rows[3].isProspect(), 0); // a student role as well
    // Another date of the session: the attendance and appointment no longer link.
    EXPECT_EQ(performQryCrossTraining(db(), 0, "", "2026-03-19", 100).size(), 5);
}

// ---- qryAppointmentList and nextAppointmentId ------------------------------

TEST_F(QueryTest, AppointmentListNamesAndOrder)
{
    person(1, "Ada", "Lovelace", QVariant(), 16);
    person(2, "Bob", "Brown", QVariant(), 16);
    occurrence(100, kDate, "10:00 - 11:00", "Juniors");
    // Appointment -1 is linked to occurrence 100, so its row shows the occurrence's name Juniors,
    // not its own Trial.
    appointment(-1, 1, 100, kDate, 0, "Trial", "10:00 - 11:00");
    appointment(-2, 2, QVariant(), kDate, 0, "Consultation", "09:00 - 09:30");
    // Blank name and time, in school 2 given by the last argument.
    appointment(-3, 2, QVariant(), kDate, 0, "", "", 2);
    // Person 99 has no Person row and is dropped, and -5 is on another date, leaving three rows.
    appointment(-4, 99, QVariant(), kDate, 0, "Missing person", "08:00 - 09:00");
    appointment(-5, 1, QVariant(), "2026-03-13", 0);
    const auto rows = performQryAppointmentList(db(), kDate, 0);
    ASSERT_EQ(rows.size(), 3);
    // Rows come in time order: the blank time sorts first, then 09:00, then 10:00.
    EXPECT_EQ(rows[0].sessionName(), " - ");
    EXPECT_EQ(rows[0].sessionTime(), "");
    EXPECT_EQ(rows[1].sessionName(), "Consultation");
    EXPECT_EQ(rows[1].prospectName(), "Bob Brown");
    EXPECT_EQ(rows[2].sessionName(), "Juniors");
    EXPECT_EQ(rows[2].value("ClientId").toLongLong(), 1);
    // Filtering on school 2 keeps only appointment -3.
    EXPECT_EQ(performQryAppointmentList(db(), kDate, 2).size(), 1);
}

struct NextIdCase
{
    const char *label;
    QList<qint64> ids;
    qint64 next;
};

class NextAppointmentId : public QueryParamTest<NextIdCase>
{
};

TEST_P(NextAppointmentId, MinusOneOrLowestMinusOne)
{
    for (qint64 id : GetParam().ids)
        appointment(id, 1, 100, kDate, 0);
    // With no negative id the answer is -1, otherwise one below the lowest: -1, -4 and 27 give -5,
    // and positive ids and zero are ignored.
    const auto rows = performNextAppointmentId(db());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].nextAppointmentId(), GetParam().next);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextAppointmentId,
                         ::testing::Values(NextIdCase{"Empty", {}, -1}, NextIdCase{"OnlyPositive", {5, 27}, -1},
                                           NextIdCase{"Mixed", {-1, -4, 27}, -5}, NextIdCase{"Zero", {0}, -1}),
                         [](const auto &info) { return std::string(info.param.label); });

class CrossTrainingNames : public QueryTest
{
protected:
    // Same names in both schools, a prospect among them, one who is also a student.
    void SetUp() override
    {
        QueryTest::SetUp();
        // Ids 1 to 12 give Ava for odd ids and Ali for even ones, Ng for multiples of 3 and Shaw
        // otherwise, so several people share each full name.
        for (qint64 id = 1; id <= 12; ++id)
            person(id, id % 2 ? "Ava" : "Ali", id % 3 ? "Shaw" : "Ng", QVariant(), id % 4 ? 14 : 16, 1 + id % 3);
        // Person 8 has only role 11 and person 5 is linked by a place below, so neither is listed;
        // people 2, 4, 7 and 12 have role 16 in some school, so the lists differ between prospects
        // 0 and 1.
        exec("INSERT INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (1, 1, 14), (2, 2, 16), (1, 3, 2), "
             "(2, 4, 16), (1, 4, 15), (1, 5, 14), (2, 6, 14), (1, 7, 16), (1, 8, 11), (2, 9, 14), (1, 10, 14), "
             "(2, 11, 14), (1, 12, 14), (2, 12, 16)");
        sessionPerson(100, 5);
    }
    // Renders each row as id, name and isProspect so that a failed comparison prints readable
    // lists.
    static QStringList text(const QList<QryCrossTrainingRow> &rows)
    {
        QStringList out;
        for (const auto &r : rows)
            out << QStringLiteral("%1 %2 %3").arg(r.personId()).arg(r.studentName()).arg(r.isProspect());
        return out;
    }
};

TEST_F(CrossTrainingNames, PagesOneAfterAnotherAreTheWholeList)
{
    for (qint64 prospects : { 0, 1 }) {
        for (const QString &search : { QString(), QStringLiteral("Shaw"), QStringLiteral("nobody") }) {
            const auto all = performQryCrossTraining(db(), prospects, search, kDate, 100);
            for (qint64 size : { 1, 2, 5, 100 }) {
                QList<QryCrossTrainingRow> paged;
                // Empty before the first page; afterwards it holds the key of the last row
                // received, and the next page continues after it.
                std::optional<CrossTrainingKey> after;
                // Twenty pages bound the loop; with at most twelve people, even size 1 ends well
                // before that.
                for (int pages = 0; pages < 20; ++pages) {
                    const auto page = performQryCrossTraining(db(), prospects, search, kDate, 100, after, size);
                    EXPECT_LE(page.size(), size);
                    paged.append(page);
                    // A page shorter than size is the last one; when the list length is a multiple
                    // of size, one more empty page ends the loop.
                    if (page.size() < size)
                        break;
                    after = CrossTrainingKey::of(page.last());
                }
                // The pages joined in turn must equal the unpaged list exactly, in content and in
                // order.
                EXPECT_EQ(text(paged), text(all)) << prospects << " " << search.toStdString() << " " << size;
            }
        }
    }
}

// The last check searches the full name Ava Shaw: ids 1, 5, 7 and 11 bear it, 5 is linked by a
// place, and 7's only school row has role 16, hence its 1.
TEST_F(CrossTrainingNames, TheSameRowsWithASearchAsWithout)
{
    for (qint64 prospects : { 0, 1 }) {
        const auto all = performQryCrossTraining(db(), prospects, "", kDate, 100);
        // "a" is in every name: the searched list is the whole list, in the same order.
        EXPECT_EQ(text(performQryCrossTraining(db(), prospects, "a", kDate, 100)), text(all)) << prospects;
    }
    // People of the same name in id order.
    EXPECT_EQ(text(performQryCrossTraining(db(), 1, "Ava Shaw", kDate, 100)),
        QStringList({ "1 Ava Shaw 0", "7 Ava Shaw 1", "11 Ava Shaw 0" }));
}
