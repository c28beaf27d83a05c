/*
 * Checks that the single check-in jobs, performCheckInOpening for a scanned code and
 * performCheckInSubmission for a tapped selection, reach the same outcome and leave the same rows
 * as the separate queries run one at a time by stepByStep and stepByStepCheckIn. Each
 * parameterized case builds its school twice, in two fixture databases, so both paths start from
 * identical data and their Outcome values or rowsOf listings can be compared directly. Further
 * tests pin the order inside the opening job: the found callback fires before anything is written,
 * the listed callback fires before the write, and an abandoned flag set at either point stops the
 * write. The SQLiteManager tests run the same jobs through the process-wide manager, checking its
 * found and listed futures, that a failed write keeps its DatabaseError, and that a damaged table
 * reaches the damage listener exactly once.
 */
#include "query_fixture.h"

#include "db/database_error.h"
#include "db/queries/checkin_queries.h"
#include "db/queries/kiosk_check_in.h"
#include "db/queries/local_writes.h"
#include "db/sqlite_manager.h"
#include "support/damaged_file.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {
// A fixed instant, so every query that reads today gets the same day; its date, formatted
// yyyy-MM-dd, is the session date each write receives.
const QDateTime kNow(QDate(2026, 3, 12), QTime(9, 30)); // a Thursday
// Earlier in kNow's week, so an attendance on this day counts against a weekly allowance.
const QString kMonday = QStringLiteral("2026-03-09");
// Passed to every query and matches the ClientId 1 row that each school inserts.
constexpr qint64 kClient = 1;

// What a check-in came to, as a person would tell it, with the rows it left.
struct Outcome
{
    QString lookup; // "failed", "nobody" or "person N[, prospect]"
    QString sessions; // "failed", or the listed ids
    QString checkIn; // "none", "written N", "refused: ...", "failed"
    QString rows; // the person's attendance and appointment rows afterwards

    // The defaulted comparison checks all four strings, so a difference at any step fails the
    // EXPECT_EQ, and PrintTo then shows every field.
    bool operator==(const Outcome &) const = default;
};

// Google Test uses this overload to print an Outcome in a failure message instead of its raw
// bytes.
void PrintTo(const Outcome &o, std::ostream *os)
{
    *os << "{lookup " << o.lookup.toStdString() << "; sessions " << o.sessions.toStdString() << "; check-in "
        << o.checkIn.toStdString() << "; rows " << o.rows.toStdString() << "}";
}

// Joins the session ids in list order with commas; for example, sessions 10 and 11 give "10,11".
QString idsOf(const QList<QryProfileRow> &rows)
{
    QStringList ids;
    for (const QryProfileRow &r : rows)
        ids << QString::number(r.sessionId());
    return ids.join(QLatin1Char(','));
}

// Lists every Attendance row, then every Appointment row, in a fixed order, each with its flags,
// joined by "; ". Two databases compare equal only if they hold the same rows with the same
// values.
QString rowsOf(SqliteDatabase &db)
{
    QStringList out;
    for (const SqliteRow &r : db.query("SELECT 'attendance', PersonId, SessionId, SessionDate, Attended, Booked, "
                                       "SyncComplete FROM Attendance ORDER BY PersonId, SessionId, SessionDate"))
        out << r.value("PersonId").toString() + QLatin1Char('/') + r.value("SessionId").toString() + QLatin1Char('/')
                + r.value("SessionDate").toString() + QStringLiteral(" attended ") + r.value("Attended").toString()
                + QStringLiteral(" booked ") + r.value("Booked").toString() + QStringLiteral(" sync ")
                + r.value("SyncComplete").toString();
    // Appointments follow the attendance rows and are ordered by their id, so the two paths must
    // write them in the same order.
    for (const SqliteRow &r : db.query("SELECT AppointmentId, PersonId, SessionId, SessionDate, AppointmentName, "
                                       "Attended, SyncComplete FROM Appointment ORDER BY AppointmentId"))
        out << QStringLiteral("appointment ") + r.value("AppointmentId").toString() + QLatin1Char(' ')
                + r.value("PersonId").toString() + QLatin1Char('/') + r.value("SessionId").toString() + QLatin1Char('/')
                + r.value("SessionDate").toString() + QLatin1Char(' ') + r.value("AppointmentName").toString()
                + QStringLiteral(" attended ") + r.value("Attended").toString() + QStringLiteral(" sync ")
                + r.value("SyncComplete").toString();
    return out.join(QStringLiteral("; "));
}

// Gives both paths the same wording for a refusal. none maps to an empty QString and is never
// passed by the callers in this file.
QString refusalText(AllowanceRefusal r)
{
    switch (r) {
    case AllowanceRefusal::sessionPackage:
        return QStringLiteral("refused: no room in the session's packages");
    case AllowanceRefusal::openPackages:
        return QStringLiteral("refused: no room in the open packages");
    case AllowanceRefusal::none:
        break;
    }
    return QString();
}

// A value below 1 is what the allowance steps in stepByStepCheckIn treat as no room left.
qint64 availability(const SqliteRow &row)
{
    return row.value(QStringLiteral("Availability")).toLongLong();
}

// The rules one step at a time, each a statement of its own, as the pages
// ran them before: the code looked up; the first person's open sessions;
// with exactly one row, not full and booked or needing no booking, the
// school's overtraining switch, then for a session of type 2 the packages
// covering it or, without one, the open packages; then the write.
QString stepByStepCheckIn(SqliteDatabase &db, qint64 personId, bool prospect, const QList<QryProfileRow> &sessions,
    qint64 id)
{
    // Both allowance queries and the write receive this date string.
    const QString today = kNow.date().toString(QStringLiteral("yyyy-MM-dd"));
    try {
        // With no client row, overtraining stays false, so the package checks still apply.
        const QList<GetClientsRow> clients = performGetClients(db, kClient);
        // Only a value of exactly 1 switches the checks off; 0 or NULL keeps them.
        const bool overtraining
            = !clients.isEmpty() && clients.first().value(QStringLiteral("AllowOvertraining")).toLongLong() == 1;
        // Takes the first row with the chosen id. If the id is not in the list, row stays null,
        // counted is false, and the write goes ahead unchecked.
        const QryProfileRow *row = nullptr;
        for (const QryProfileRow &r : sessions)
            if (!row && r.sessionId() == id)
                row = &r;
        // Only type 2 is checked against packages. NotCountedAgainstPackages uses type 1 and is
        // written despite a used-up package.
        const bool counted = row && row->value(QStringLiteral("SessionType")).toLongLong() == 2;
        // Overtraining skips both package checks; OvertrainingAllowed is written with its package
        // used up.
        if (!overtraining && counted) {
            const auto covering = performPackagesLogicSessionAllowed(db, personId, today, id);
            // Only the first covering row decides. In SessionPackageUsedUp, the one weekly lesson
            // was used on Monday, so that row's availability is below 1 and the check-in is
            // refused.
            if (!covering.isEmpty() && availability(covering.first()) < 1)
                return refusalText(AllowanceRefusal::sessionPackage);
            // Open packages are consulted only when no package covers the session. A covering
            // package with room never falls through to them.
            if (covering.isEmpty()) {
                const auto open = performPackagesLogicNonSessionAllowed(db, personId, today);
                if (!open.isEmpty() && availability(open.first()) < 1)
                    return refusalText(AllowanceRefusal::openPackages);
            }
        }
        // A prospect gets an Appointment row and anyone else an Attendance row; rowsOf shows both
        // tables.
        if (prospect)
            performMarkAppointment(db, 1, personId, today, id);
        else
            performMarkAttendance(db, 1, personId, today, id);
        // Reported as written as soon as the write returns without throwing.
        return QStringLiteral("written %1").arg(id);
    } catch (const std::exception &) {
        // Any exception, from the client read, an allowance read or the write, becomes "failed".
        // Rows written by earlier calls stay.
        return QStringLiteral("failed");
    }
}

// Runs lookup, sessions and the automatic check-in in that order. Each failure or empty result
// ends early with only the fields reached so far set, and always with the rows.
Outcome stepByStep(SqliteDatabase &db, const QString &code)
{
    Outcome o;
    QList<QryScanBarcodeRow> found;
    try {
        found = performQryScanBarcode(db, code);
    } catch (const std::exception &) {
        o.lookup = QStringLiteral("failed");
        o.rows = rowsOf(db);
        return o;
    }
    // An unknown code leaves sessions and checkIn empty; UnknownCode expects checkIn "" for this
    // reason.
    if (found.isEmpty()) {
        o.lookup = QStringLiteral("nobody");
        o.rows = rowsOf(db);
        return o;
    }
    // Only the first found row is used, so TwoPeopleOneCode depends on both paths picking the same
    // first person.
    const qint64 personId = found.first().personId();
    const bool prospect = found.first().isProspect() == 1;
    o.lookup = QStringLiteral("person %1").arg(personId) + (prospect ? QStringLiteral(", prospect") : QString());
    QList<QryProfileRow> sessions;
    try {
        // Location 0 and kNow match what scanOf gives the job, so both paths list the same
        // sessions.
        sessions = performQryProfile(db, kClient, 0, personId, kNow);
    } catch (const std::exception &) {
        o.sessions = QStringLiteral("failed");
        o.rows = rowsOf(db);
        return o;
    }
    o.sessions = idsOf(sessions);
    // Check-in is automatic only for exactly one session that is not full and is either registered
    // or has bookingCondition 1. In OneOpenNotBooked, bookingCondition is 0 with no booking, so
    // the result is "none".
    const bool one = sessions.size() == 1 && sessions.first().isFull() == 0
        && (sessions.first().isRegistered() == 1 || sessions.first().bookingCondition() == 1);
    o.checkIn = one ? stepByStepCheckIn(db, personId, prospect, sessions, sessions.first().sessionId())
                    : QStringLiteral("none");
    o.rows = rowsOf(db);
    return o;
}

// Tested in this order: no automatic check-in, a fault, a refusal, then the count. id must be set
// whenever written is 1. Any count other than 1 gives "nothing written", which stepByStep never
// produces, so such a count fails the comparison.
QString checkInOf(const std::optional<CheckInSubmitted> &done, std::optional<qint64> id)
{
    if (!done)
        return QStringLiteral("none");
    if (done->fault)
        return QStringLiteral("failed");
    if (done->refusal != AllowanceRefusal::none)
        return refusalText(done->refusal);
    return done->written == 1 ? QStringLiteral("written %1").arg(*id) : QStringLiteral("nothing written");
}

// Rows are read before any early return, so every Outcome carries them, as in stepByStep.
Outcome outcomeOf(SqliteDatabase &db, const CheckInOpened &opened)
{
    Outcome o;
    o.rows = rowsOf(db);
    if (opened.lookupFault) {
        o.lookup = QStringLiteral("failed");
        return o;
    }
    if (!opened.personFound()) {
        o.lookup = QStringLiteral("nobody");
        return o;
    }
    const bool prospect = opened.found.first().isProspect() == 1;
    o.lookup = QStringLiteral("person %1").arg(opened.found.first().personId())
        + (prospect ? QStringLiteral(", prospect") : QString());
    // A missing session list and a sessions fault both read as "failed", as stepByStep reports a
    // throwing sessions read.
    if (opened.sessionsFault || !opened.sessions) {
        o.sessions = QStringLiteral("failed");
        return o;
    }
    o.sessions = idsOf(*opened.sessions);
    o.checkIn = checkInOf(opened.automatic, opened.automaticSessionId);
    return o;
}

// Builds the scan the way a kiosk sends it: barcode, client, location 0 and kNow. It sets no
// personId, unlike AnOpeningForAKnownPersonSkipsTheLookup.
CheckInOpening scanOf(const QString &code)
{
    CheckInOpening opening;
    opening.barcode = code;
    opening.clientId = kClient;
    opening.locationId = 0;
    opening.nowLocal = kNow;
    return opening;
}

// ---- the school of each case, made twice

void amyWithCode(QueryFixture &f)
{
    // Overtraining is off, so package checks apply unless a case turns them on. The barcode match
    // is exact, so UnknownCode's "a1" finds nobody.
    f.exec("INSERT INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (1, 'North', 0)");
    f.person(1, "Amy", "Pond");
    f.exec("INSERT INTO Barcode (PersonId, Barcode) VALUES (1, 'A1')");
}

// Session 10 on kDate for person 1. By default it needs no booking, has an empty capacity and is
// of type 2, which is counted against packages; cases override these positionally.
void oneOpen(QueryFixture &f, qint64 bookingCondition = 1, const QVariant &capacity = QVariant(), qint64 type = 2)
{
    f.occurrence(10, kDate, "10:00 - 11:00", "Juniors", 1, 1, capacity, 1, type, bookingCondition);
    f.sessionPerson(10, 1);
}

// Amy holds a package of one lesson a week, used on Monday.
void usedUpPackage(QueryFixture &f, bool coversTheSession)
{
    // One lesson a week and no monthly allowance.
    f.exec("INSERT INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (1, 'Pack', 1, 0)");
    f.exec("INSERT INTO PackagePerson (PersonId, PackageId) VALUES (1, 1)");
    // Without these rows the package covers no session, so it is reached only through the
    // open-packages query, as OpenPackagesUsedUp expects.
    if (coversTheSession) {
        f.exec("INSERT INTO PackageSession (SessionId, PackageId) VALUES (10, 1)");
        f.exec("INSERT INTO PackageSession (SessionId, PackageId) VALUES (20, 1)");
    }
    f.occurrence(20, kMonday, "10:00 - 11:00", "Monday class");
    // An attended row on Monday uses up the one weekly lesson before Thursday's scan.
    f.attendance(1, 20, kMonday, 1, 0);
}

struct ScanCase
{
    const char *label;
    // Called once for each of the two databases, so it must build the same rows each time.
    std::function<void(QueryFixture &)> school;
    const char *code;
    const char *checkIn; // what the check-in comes to, as a check on the table itself
};

void PrintTo(const ScanCase &c, std::ostream *os)
{
    *os << c.label;
}

// The same school in two files: one for the steps one by one, one for the one job.
template <typename Case> class SideBySide : public ::testing::TestWithParam<Case>
{
protected:
    // Two separate databases, so the writes of one path can never be seen by the other.
    QueryFixture stepwise, oneJob;
    void SetUp() override
    {
        stepwise.openDatabase();
        oneJob.openDatabase();
        // The same builder is run on both databases, so ids and row order match.
        this->GetParam().school(stepwise);
        this->GetParam().school(oneJob);
    }
};

class OneJobOpening : public SideBySide<ScanCase> {};

TEST_P(OneJobOpening, ComesToWhatTheStepsOneByOneComeTo)
{
    const ScanCase &c = GetParam();
    // The stepwise result is taken first from its own database; it does not affect the other.
    const Outcome expected = stepByStep(stepwise.db(), QString::fromLatin1(c.code));
    const CheckInOpened opened = performCheckInOpening(oneJob.db(), scanOf(QString::fromLatin1(c.code)));
    EXPECT_EQ(outcomeOf(oneJob.db(), opened), expected);
    // Compares against the table too, so both paths agreeing on a wrong result still fails.
    EXPECT_EQ(expected.checkIn, QString::fromLatin1(c.checkIn));
    // The job must leave no transaction open, including in the cases where a step fails.
    EXPECT_FALSE(oneJob.db().inTransaction());
}

INSTANTIATE_TEST_SUITE_P(Cases, OneJobOpening,
    ::testing::Values(
        ScanCase { "OneOpenNeedingNoBooking", [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f);
            }, "A1",
            "written 10" },
        ScanCase { "OneOpenBooked",
            [](QueryFixture &f) {
                amyWithCode(f);
                // This session needs booking (last argument 0), and the Attendance row for person
                // 1 stands for the booking.
                f.occurrence(10, kDate, "10:00 - 11:00", "Juniors", 1, 1, QVariant(), 1, 2, 0);
                f.attendance(1, 10, kDate, 0, 1, 1);
            },
            "A1", "written 10" },
        ScanCase { "OneOpenNotBooked", [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f, 0);
            }, "A1", "none" },
        ScanCase { "SeveralOpen",
            [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f);
                // A second open session makes two rows, so nothing is checked in automatically.
                f.occurrence(11, kDate, "11:00 - 12:00", "Seniors");
                f.sessionPerson(11, 1);
            },
            "A1", "none" },
        ScanCase { "OneFull",
            [](QueryFixture &f) {
                amyWithCode(f);
                // Capacity 1 is taken by person 2's attendance, so session 10 is full.
                oneOpen(f, 1, 1);
                f.person(2, "Rory", "Williams");
                f.attendance(2, 10, kDate, 1, 0);
            },
            "A1", "none" },
        ScanCase { "SessionPackageUsedUp",
            [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f);
                usedUpPackage(f, true);
            },
            "A1", "refused: no room in the session's packages" },
        ScanCase { "OpenPackagesUsedUp",
            [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f);
                usedUpPackage(f, false);
            },
            "A1", "refused: no room in the open packages" },
        ScanCase { "OvertrainingAllowed",
            [](QueryFixture &f) {
                amyWithCode(f);
                f.exec("UPDATE Client SET AllowOvertraining = 1");
                oneOpen(f);
                usedUpPackage(f, true);
            },
            "A1", "written 10" },
        ScanCase { "NotCountedAgainstPackages",
            [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f, 1, QVariant(), 1);
                usedUpPackage(f, false);
            },
            "A1", "written 10" },
        ScanCase { "AProspect",
            [](QueryFixture &f) {
                f.exec("INSERT INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (1, 'North', 0)");
                f.person(1, "Clara", "Oswald", QVariant(), 16);
                f.exec("INSERT INTO Barcode (PersonId, Barcode) VALUES (1, 'A1')");
                oneOpen(f);
            },
            "A1", "written 10" },
        ScanCase { "NoSessionOpen", [](QueryFixture &f) { amyWithCode(f); }, "A1", "none" },
        ScanCase { "UnknownCode", [](QueryFixture &f) {
                amyWithCode(f);
                // Differs from the stored 'A1' only in case, so the lookup finds nobody.
                oneOpen(f);
            }, "a1", "" },
        ScanCase { "TwoPeopleOneCode",
            [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f);
                f.person(2, "Rory", "Williams");
                // The same code for a second person; the first row found decides.
                f.exec("INSERT INTO Barcode (PersonId, Barcode) VALUES (2, 'A1')");
            },
            "A1", "written 10" },
        ScanCase { "TheWriteFails",
            [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f);
                // Every insert into Attendance aborts, so the write throws after the checks pass.
                f.exec("CREATE TRIGGER NoWrites BEFORE INSERT ON Attendance BEGIN "
                       "SELECT RAISE(ABORT, 'database or disk is full'); END");
            },
            "A1", "failed" },
        ScanCase { "TheAllowanceReadFails",
            [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f);
                // With Package gone, the allowance read throws before any write.
                f.exec("DROP TABLE Package");
            },
            "A1", "failed" },
        ScanCase { "TheSessionsReadFails",
            [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f);
                // The sessions read throws, so checkIn is never reached and stays empty.
                f.exec("DROP TABLE SessionPerson");
            },
            "A1", "" },
        ScanCase { "TheLookupFails",
            [](QueryFixture &f) {
                amyWithCode(f);
                oneOpen(f);
                // The lookup itself throws, so neither sessions nor checkIn are set.
                f.exec("DROP TABLE Barcode");
            },
            "A1", "" }),
    [](const auto &info) { return std::string(info.param.label); });

// ---- a selection submitted by a tap

struct SubmitCase
{
    const char *label;
    std::function<void(QueryFixture &)> school;
    // Tried in this order; the job stops at the first one that is refused or fails.
    QList<qint64> selected;
    bool prospect;
    // How many selected sessions end with a row written.
    qsizetype written;
    AllowanceRefusal refusal;
    bool fault;
};

void PrintTo(const SubmitCase &c, std::ostream *os)
{
    *os << c.label;
}

// Three sessions today; an open allowance of one lesson a week not yet used.
void threeToday(QueryFixture &f)
{
    // Sessions 10 and 11 are of type 2 and count against the package; session 12 is of type 1 and
    // does not. The package links to no session, so it is the open allowance with room for one
    // counted lesson.
    amyWithCode(f);
    f.occurrence(10, kDate, "10:00 - 11:00", "Juniors");
    f.occurrence(11, kDate, "11:00 - 12:00", "Seniors");
    f.occurrence(12, kDate, "12:00 - 13:00", "Kids", 1, 1, QVariant(), 1, 1);
    for (qint64 s : { 10, 11, 12 })
        f.sessionPerson(s, 1);
    f.exec("INSERT INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (1, 'Pack', 1, 0)");
    f.exec("INSERT INTO PackagePerson (PersonId, PackageId) VALUES (1, 1)");
}

class OneJobSubmission : public SideBySide<SubmitCase> {};

TEST_P(OneJobSubmission, WritesWhatTheStepsOneByOneWrite)
{
    const SubmitCase &c = GetParam();
    // Read once before any write and reused for every step, as the submission carries one list
    // taken before its writes.
    const QList<QryProfileRow> sessions = performQryProfile(stepwise.db(), kClient, 0, 1, kNow);
    QStringList steps;
    // Stops at the first step that is not written, as the job does. With {10, 11, 12}, session 10
    // takes the lesson, 11 is refused and 12 is never tried.
    for (const qint64 id : c.selected) {
        const QString step = stepByStepCheckIn(stepwise.db(), 1, c.prospect, sessions, id);
        steps << step;
        if (!step.startsWith(QLatin1String("written")))
            break;
    }
    const CheckInSubmission submission { 1, c.prospect, kClient, kNow.date().toString(QStringLiteral("yyyy-MM-dd")),
        c.selected, performQryProfile(oneJob.db(), kClient, 0, 1, kNow), {} };
    const CheckInSubmitted done = performCheckInSubmission(oneJob.db(), submission);
    EXPECT_EQ(rowsOf(oneJob.db()), rowsOf(stepwise.db()));
    EXPECT_EQ(done.written, c.written);
    EXPECT_EQ(done.refusal, c.refusal);
    EXPECT_EQ(done.fault.has_value(), c.fault);
    // The steps stopped where the job stopped.
    EXPECT_EQ(steps.size(), std::min<qsizetype>(c.selected.size(), c.written + 1));
    EXPECT_EQ(steps.filter(QStringLiteral("written")).size(), c.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneJobSubmission,
    ::testing::Values(SubmitCase { "AllWritten", [](QueryFixture &f) { threeToday(f); }, { 12, 10 }, false, 2,
                          AllowanceRefusal::none, false },
        SubmitCase { "TheSecondRefusedLeavesTheFirstWritten", [](QueryFixture &f) { threeToday(f); }, { 10, 11, 12 },
            false, 1, AllowanceRefusal::openPackages, false },
        SubmitCase { "AProspectsAppointments",
            [](QueryFixture &f) {
                threeToday(f);
                // With prospect true, both paths write Appointment rows instead of Attendance
                // rows.
                f.exec("UPDATE Person SET RoleId = 16");
            },
            { 12, 10 }, true, 2, AllowanceRefusal::none, false },
        SubmitCase { "AFailedWriteLeavesTheOnesBeforeWritten",
            [](QueryFixture &f) {
                threeToday(f);
                // Only session 12's insert aborts, so session 10, written first, stays.
                f.exec("CREATE TRIGGER NoKids BEFORE INSERT ON Attendance WHEN NEW.SessionId = 12 BEGIN "
                       "SELECT RAISE(ABORT, 'database or disk is full'); END");
            },
            { 10, 12 }, false, 1, AllowanceRefusal::none, true },
        SubmitCase { "NothingSelected", [](QueryFixture &f) { threeToday(f); }, {}, false, 0, AllowanceRefusal::none,
            false }),
    [](const auto &info) { return std::string(info.param.label); });

// ---- order and ownership

class OneJobOrder : public QueryTest
{
};

TEST_F(OneJobOrder, ThePersonIsToldBeforeTheirSessionsAreReadAndWritten)
{
    amyWithCode(*this);
    oneOpen(*this);
    qint64 writtenWhenTold = -1;
    bool told = false;
    // The callback receives the found row while the job is still running.
    const CheckInOpened opened = performCheckInOpening(db(), scanOf(QStringLiteral("A1")), [&](const QryScanBarcodeRow &row) {
        told = row.personId() == 1;
        // Inside the job's transaction: its own write would show here.
        writtenWhenTold = count("SELECT COUNT(*) FROM Attendance WHERE PersonId = 1");
    });
    EXPECT_TRUE(told);
    // Zero rows while the person is being told shows the callback runs before the write.
    EXPECT_EQ(writtenWhenTold, 0);
    ASSERT_TRUE(opened.automatic);
    EXPECT_EQ(opened.automatic->written, 1);
    // After the job, exactly one row is attended and not yet synced.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE PersonId = 1 AND Attended = 1 AND SyncComplete = 0"), 1);
}

TEST_F(OneJobOrder, AnAbandonedOpeningWritesNothing)
{
    amyWithCode(*this);
    oneOpen(*this);
    CheckInOpening opening = scanOf(QStringLiteral("A1"));
    // Set before the job starts; the automatic check-in is still reported, but marked abandoned
    // with nothing written.
    opening.abandoned = std::make_shared<std::atomic_bool>(true);
    const CheckInOpened opened = performCheckInOpening(db(), opening);
    ASSERT_TRUE(opened.automatic);
    EXPECT_TRUE(opened.automatic->abandoned);
    EXPECT_EQ(opened.automatic->written, 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
}

// When the page that asked goes while the job runs (the flag is set as the
// job tells the person, or their sessions): the sessions are told before
// anything is written, and from then on nothing is.
enum class GoneAt { never, found, listed };

struct GoneCase
{
    const char *label;
    GoneAt goneAt;
    qsizetype written;
};

class OneJobGone : public QueryTest, public ::testing::WithParamInterface<GoneCase>
{
};

TEST_P(OneJobGone, TheSessionsAreToldBeforeTheWriteWhichStopsForAPageGone)
{
    const GoneCase &c = GetParam();
    amyWithCode(*this);
    oneOpen(*this);
    CheckInOpening opening = scanOf(QStringLiteral("A1"));
    // Starts false; the callbacks set it at the case's moment.
    opening.abandoned = std::make_shared<std::atomic_bool>(false);
    std::optional<CheckInListed> told;
    qint64 writtenWhenListed = -1;
    const CheckInOpened opened = performCheckInOpening(
        db(), opening,
        [&](const QryScanBarcodeRow &) {
            if (c.goneAt == GoneAt::found)
                opening.abandoned->store(true);
        },
        [&](const CheckInListed &listed) {
            told = listed;
            // Counted inside the listed callback; it must be 0 in every case, as the sessions are
            // told before the write.
            writtenWhenListed = count("SELECT COUNT(*) FROM Attendance");
            if (c.goneAt == GoneAt::listed)
                opening.abandoned->store(true);
        });
    ASSERT_TRUE(told);
    EXPECT_EQ(idsOf(told->sessions), "10");
    EXPECT_EQ(told->automaticSessionId, std::optional<qint64>(10));
    EXPECT_EQ(writtenWhenListed, 0);
    ASSERT_TRUE(opened.automatic);
    EXPECT_EQ(opened.automatic->written, c.written);
    // Abandoned is reported whenever the flag was set at either moment.
    EXPECT_EQ(opened.automatic->abandoned, c.goneAt != GoneAt::never);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), c.written);
}

INSTANTIATE_TEST_SUITE_P(Moments, OneJobGone,
    ::testing::Values(GoneCase { "Stayed", GoneAt::never, 1 }, GoneCase { "GoneWhenFound", GoneAt::found, 0 },
        GoneCase { "GoneWhenListed", GoneAt::listed, 0 }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(OneJobOrder, AnOpeningForAKnownPersonSkipsTheLookup)
{
    amyWithCode(*this);
    oneOpen(*this);
    // A lookup would fail here.
    exec("DROP TABLE Barcode"); // a lookup would fail
    CheckInOpening opening;
    opening.personId = 1;
    opening.clientId = kClient;
    opening.nowLocal = kNow;
    const CheckInOpened opened = performCheckInOpening(db(), opening);
    // No lookup fault even though Barcode is gone, so the job never looked the code up.
    EXPECT_FALSE(opened.lookupFault);
    ASSERT_TRUE(opened.sessions);
    EXPECT_EQ(idsOf(*opened.sessions), "10");
    ASSERT_TRUE(opened.automatic);
    EXPECT_EQ(opened.automatic->written, 1);
}

// ---- through the process's manager: one job, answering once

class CheckInManager : public QueryTest
{
protected:
    // Opens the manager on this fixture's file after QueryTest has set it up; runSync waits until
    // initialization finishes.
    void SetUp() override
    {
        QueryTest::SetUp();
        runSync(SQLiteManager::instance().initialize(m_path));
    }
    // Closes the process-wide manager so the next test can initialize it again.
    void TearDown() override { runSync(SQLiteManager::instance().close()); }
};

// Awaits the job's answer future as a task that runSync can wait on.
QCoro::Task<CheckInOpened> answerOf(SQLiteManager::CheckInOpeningJob job)
{
    CheckInOpened opened = co_await job.answer;
    co_return opened;
}

TEST_F(CheckInManager, AScanIsOneJobWhosePersonIsKnownFirst)
{
    amyWithCode(*this);
    oneOpen(*this);
    SQLiteManager::CheckInOpeningJob job = SQLiteManager::instance().openCheckIn(scanOf(QStringLiteral("A1")));
    // Copied before waiting for the answer, so it can be checked once the answer is in.
    const QFuture<QryScanBarcodeRow> found = job.found;
    const CheckInOpened opened = runSync(answerOf(job));
    // By the answer the person had been told, and the write is on disk.
    ASSERT_TRUE(found.isFinished());
    ASSERT_EQ(found.resultCount(), 1);
    EXPECT_EQ(found.result().personId(), 1);
    ASSERT_TRUE(opened.automatic);
    EXPECT_EQ(opened.automatic->written, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE PersonId = 1 AND Attended = 1 AND SyncComplete = 0"), 1);
}

TEST_F(CheckInManager, NobodyFoundEndsTheFoundFutureWithoutAPerson)
{
    amyWithCode(*this);
    // No person has this code, so the found future finishes with no result.
    SQLiteManager::CheckInOpeningJob job = SQLiteManager::instance().openCheckIn(scanOf(QStringLiteral("nobody")));
    const QFuture<QryScanBarcodeRow> found = job.found;
    const CheckInOpened opened = runSync(answerOf(job));
    EXPECT_FALSE(opened.personFound());
    EXPECT_TRUE(found.isFinished());
    EXPECT_EQ(found.resultCount(), 0);
}

// The sessions' future ends by the answer: with them when the person was
// found, without a result when nobody was or the job failed whole.
TEST_F(CheckInManager, TheSessionsFutureEndsByTheAnswer)
{
    amyWithCode(*this);
    oneOpen(*this);
    SQLiteManager::CheckInOpeningJob job = SQLiteManager::instance().openCheckIn(scanOf(QStringLiteral("A1")));
    const QFuture<CheckInListed> listed = job.listed;
    (void)runSync(answerOf(job));
    ASSERT_TRUE(listed.isFinished());
    ASSERT_EQ(listed.resultCount(), 1);
    EXPECT_EQ(idsOf(listed.result().sessions), "10");

    // A second job on the same manager, for a code that finds nobody.
    SQLiteManager::CheckInOpeningJob nobody = SQLiteManager::instance().openCheckIn(scanOf(QStringLiteral("nobody")));
    const QFuture<CheckInListed> none = nobody.listed;
    (void)runSync(answerOf(nobody));
    EXPECT_TRUE(none.isFinished());
    EXPECT_EQ(none.resultCount(), 0);
}

TEST_F(CheckInManager, AFailedWriteIsKeptInTheAnswerWithItsError)
{
    amyWithCode(*this);
    oneOpen(*this);
    exec("CREATE TRIGGER NoWrites BEFORE INSERT ON Attendance BEGIN SELECT RAISE(ABORT, 'database or disk is full'); "
         "END");
    // The trigger aborts the write inside the job; the error is caught and kept in the answer
    // instead of being thrown.
    const CheckInOpened opened = runSync(answerOf(SQLiteManager::instance().openCheckIn(scanOf(QStringLiteral("A1")))));
    ASSERT_TRUE(opened.automatic);
    ASSERT_TRUE(opened.automatic->fault);
    EXPECT_TRUE(opened.automatic->fault->what.contains("database or disk is full"));
    // The stored exception_ptr rethrows as DatabaseError, so a caller can still tell the error's
    // type.
    EXPECT_THROW(std::rethrow_exception(opened.automatic->fault->error), DatabaseError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
}

TEST_F(CheckInManager, ASubmissionIsOneJob)
{
    threeToday(*this);
    const QList<QryProfileRow> sessions = performQryProfile(db(), kClient, 0, 1, kNow);
    const CheckInSubmission submission { 1, false, kClient, kNow.date().toString(QStringLiteral("yyyy-MM-dd")),
        { 12, 10, 11 }, sessions, {} };
    const CheckInSubmitted done = runSync(SQLiteManager::instance().submitCheckIn(submission));
    EXPECT_EQ(done.written, 2);
    EXPECT_EQ(done.refusal, AllowanceRefusal::openPackages);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance WHERE Attended = 1 AND SyncComplete = 0"), 2);
}

// ---- damage met inside a check-in's job

// A step that meets a damaged file keeps the failure in its answer, and the
// damage listener hears of it once, though the job caught the error itself.
struct DamageCase
{
    const char *label;
    const char *table; // damaged with its indexes
    bool tapped; // a selection submitted by a tap rather than the scan's opening
    const char *failedStep; // "lookup", "sessions" or "check-in"
};

void PrintTo(const DamageCase &c, std::ostream *os)
{
    *os << c.label;
}

// Queues an empty job behind the check-in and waits for it, giving anything posted before its
// answer the chance to be delivered.
QCoro::Task<void> jobAfter()
{
    QFuture<void> done = SQLiteManager::instance().run([](SqliteDatabase &) {});
    co_await done;
}

class CheckInDamage : public CheckInManager, public ::testing::WithParamInterface<DamageCase>
{
protected:
    // The listener captures the test's list by reference, so it is cleared before that list goes
    // away.
    void TearDown() override
    {
        SQLiteManager::instance().setDamageListener({});
        CheckInManager::TearDown();
    }
    // Finds the table and its indexes: rootpage > 1 keeps only entries with their own b-tree,
    // leaving out page 1 and entries without a root page. Each one is then handed to
    // overwriteFirstPage.
    void damage(const char *table)
    {
        QStringList trees;
        for (const SqliteRow &r : db().query(
                 "SELECT name FROM sqlite_master WHERE tbl_name = ? AND rootpage > 1", { QString::fromLatin1(table) }))
            trees << r.value(QStringLiteral("name")).toString();
        // An empty list would mean the table name matched nothing and no damage was done.
        ASSERT_FALSE(trees.isEmpty()) << table;
        for (const QString &name : trees)
            ASSERT_NO_FATAL_FAILURE(overwriteFirstPage(m_path, name.toUtf8().constData()));
    }
};

TEST_P(CheckInDamage, IsKeptInTheAnswerAndToldToTheListenerOnce)
{
    const DamageCase &c = GetParam();
    amyWithCode(*this);
    oneOpen(*this);
    // A covering package makes the allowance check read Package for session 10.
    usedUpPackage(*this, true);
    // Read before the damage, so the tapped submission has its list even when a table it reads is
    // damaged.
    const QList<QryProfileRow> sessions = performQryProfile(db(), kClient, 0, 1, kNow);
    ASSERT_NO_FATAL_FAILURE(damage(c.table));
    QStringList told;
    SQLiteManager::instance().setDamageListener([&told](const QString &reason) { told << reason; });

    QString failedStep;
    if (c.tapped) {
        const CheckInSubmission submission { 1, false, kClient, kNow.date().toString(QStringLiteral("yyyy-MM-dd")),
            { 10 }, sessions, {} };
        const CheckInSubmitted done = runSync(SQLiteManager::instance().submitCheckIn(submission));
        failedStep = done.fault ? QStringLiteral("check-in") : QString();
    } else {
        const CheckInOpened opened
            = runSync(answerOf(SQLiteManager::instance().openCheckIn(scanOf(QStringLiteral("A1")))));
        // The first fault in the job's order is the one reported: lookup, then sessions, then the
        // check-in.
        failedStep = opened.lookupFault ? QStringLiteral("lookup")
            : opened.sessionsFault      ? QStringLiteral("sessions")
            : opened.automatic && opened.automatic->fault ? QStringLiteral("check-in")
                                                          : QString();
    }
    EXPECT_EQ(failedStep, QString::fromLatin1(c.failedStep));
    // The listener is told through the event loop: an answer queued after it comes after it.
    runSync(jobAfter());
    QCoreApplication::processEvents();
    // Exactly one report, even though the job caught the error itself.
    ASSERT_EQ(told.size(), 1) << told.join(", ").toStdString();
    EXPECT_TRUE(told.first().contains("malformed")) << told.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Steps, CheckInDamage,
    ::testing::Values(DamageCase { "TheLookup", "Barcode", false, "lookup" },
        DamageCase { "TheSessions", "SessionPerson", false, "sessions" },
        DamageCase { "TheAllowanceOfTheScannedSession", "Package", false, "check-in" },
        DamageCase { "TheAllowanceOfATappedSelection", "Package", true, "check-in" }),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
