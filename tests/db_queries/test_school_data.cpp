/*
 * Checks the generated school data set and the queries that run over it. Generating twice from the
 * same options must give the same rows, every table must have rows, and today's sessions must lie
 * around the chosen moment. The data is then loaded into the fixture's database, where kiosk,
 * allowance and register queries must find something. smallSchool fixes the options so the rows do
 * not depend on the clock. The overtraining test uses the current UTC time instead, because the
 * view it checks compares against SQLite's date('now').
 */
#include "query_fixture.h"

#include "core/clock.h"
#include "data/school_data.h"
#include "db/queries/admin_queries.h"
#include "db/queries/checkin_queries.h"

#include <QJsonArray>

namespace {
// Fixed options of 300 people and a fixed mid-afternoon "now", so that two calls produce equal
// options and their rows can be compared.
SchoolDataOptions smallSchool()
{
    SchoolDataOptions o;
    o.people = 300;
    o.now = QDateTime(QDate(2026, 3, 12), QTime(15, 10));
    return o;
}
}

TEST(SchoolData, TheSameSeedGivesTheSameRows)
{
    const SchoolData a = generateSchoolData(smallSchool());
    const SchoolData b = generateSchoolData(smallSchool());
    // Tables are compared by index, so the generator must also emit its tables in the same order
    // each time.
    ASSERT_EQ(a.tables.size(), b.tables.size());
    for (int i = 0; i < a.tables.size(); ++i)
        EXPECT_EQ(a.tables[i].rows, b.tables[i].rows) << a.tables[i].name.toStdString();
    EXPECT_EQ(a.table("Person").rows.size(), 300);
    EXPECT_EQ(a.lastDay, QDate(2026, 4, 30)); // the first of the month after next, minus a day
    const QJsonObject json = a.toJson();
    EXPECT_EQ(json.value("Person").toArray().size(), 300);
    // toJson keys by table name, and each value is an array of row objects keyed by column name.
    EXPECT_TRUE(json.value("Person").toArray().at(0).toObject().contains("FirstName"));
}

TEST(SchoolData, HoldsEveryKindOfRowWithTodaysSessionsAroundNow)
{
    const SchoolData data = generateSchoolData(smallSchool());
    for (const char *name : {"Client", "SessionLocation", "SessionInstance", "Person", "Barcode", "ClientPerson",
                             "Package", "PackageSession", "PackagePerson", "SessionPerson", "Attendance", "Appointment",
                             "Tag", "Grade", "EmergencyContact", "Agreement", "StudentNote", "SessionNote"})
        EXPECT_FALSE(data.table(name).rows.isEmpty()) << name;
    // Some of today's sessions have ended, some run now, some are still to come.
    const GeneratedTable &si = data.table("SessionInstance");
    // Dates are compared as yyyy-MM-dd text, the form the SessionDate column holds.
    const QString today = data.options.now.date().toString("yyyy-MM-dd");
    const int hour = data.options.now.time().hour();
    int ended = 0, running = 0, later = 0;
    for (const QVariantList &r : si.rows) {
        if (r.at(si.column("SessionDate")).toString() != today)
            continue;
        // Time is text such as "14:00 - 16:00": the first two characters give the start hour and
        // characters 8-9 the end hour. An end of "00" is midnight and is taken as 24. At 15:10
        // that example gives start 14 and end 16, so it counts as running.
        const QString time = r.at(si.column("Time")).toString();
        const int start = time.left(2).toInt();
        const int end = time.mid(8, 2) == "00" ? 24 : time.mid(8, 2).toInt();
        // Only whole hours are compared, so a session ending at 15:00 still counts as running at
        // 15:10. With end < hour, start <= hour <= end and start > hour, each session falls into
        // exactly one count.
        ended += end < hour;
        running += start <= hour && hour <= end;
        later += start > hour;
    }
    EXPECT_GT(ended, 0);
    EXPECT_GT(running, 0);
    EXPECT_GT(later, 0);
    // Bookings to come and lessons attended.
    const GeneratedTable &a = data.table("Attendance");
    int booked = 0, attended = 0;
    for (const QVariantList &r : a.rows) {
        // Booked counts only bookings dated today or later; the text comparison works because ISO
        // dates sort as text.
        booked += r.at(a.column("Booked")).toLongLong() == 1 && r.at(a.column("SessionDate")).toString() >= today;
        attended += r.at(a.column("Attended")).toLongLong() == 1;
    }
    EXPECT_GT(booked, 0);
    EXPECT_GT(attended, 0);
}

TEST_F(QueryTest, GeneratedSchoolLoadsAndTheKioskFindsOpenSessions)
{
    const SchoolData data = generateSchoolData(smallSchool());
    writeSchoolData(db(), data, 1000);
    // Every generated table must land in the database with exactly its generated row count.
    for (const GeneratedTable &t : data.tables)
        EXPECT_EQ(count(("SELECT count(*) FROM " + t.name.toStdString()).c_str()), t.rows.size())
            << t.name.toStdString();
    const QDateTime now = data.options.now;
    int enabledMonths = 0;
    for (const auto &m : performQryMonthPage(db(), 0, 0, now))
        enabledMonths += m.isDisabled() == 0;
    EXPECT_GT(enabledMonths, 0);
    EXPECT_FALSE(performQrySessionSelect(db(), 0, 0, now.date().toString("yyyy-MM-dd")).isEmpty());
    // Some barcode leads to a person with a session open now.
    bool someProfile = false;
    // Every barcode must resolve to at least one person. Column 1 of the row is used as the
    // scanned text. The loop stops at the first person whose profile for "now" is not empty.
    for (const QVariantList &b : data.table("Barcode").rows) {
        const auto people = performQryScanBarcode(db(), b.at(1).toString());
        ASSERT_FALSE(people.isEmpty());
        if (!performQryProfile(db(), 0, 0, people[0].personId(), now).isEmpty()) {
            someProfile = true;
            break;
        }
    }
    EXPECT_TRUE(someProfile);
    // The packages give the allowance queries something to count: session
    // packages for regular places, open packages for others.
    int sessionRows = 0, openRows = 0;
    const QString today = now.date().toString("yyyy-MM-dd");
    // Both allowance queries run for each regular place, and their result sizes are summed over
    // all SessionPerson rows.
    for (const auto &sp : db().query("SELECT PersonId, SessionId FROM SessionPerson")) {
        const qint64 person = sp.intValue("PersonId").value();
        sessionRows += performPackagesLogicSessionAllowed(db(), person, today, sp.intValue("SessionId").value()).size();
        openRows += performPackagesLogicNonSessionAllowed(db(), person, today).size();
    }
    EXPECT_GT(sessionRows, 0);
    EXPECT_GT(openRows, 0);
}

// The register computes overtraining for its own people only; it must agree
// with the view, which counts for everyone.
TEST_F(QueryTest, RegisterOvertrainingAgreesWithTheView)
{
    SchoolDataOptions o;
    o.people = 400;
    o.now = QDateTime::currentDateTimeUtc(); // the view's today is SQLite's UTC date
    writeSchoolData(db(), generateSchoolData(o));
    // Push some people over their allowance this week.
    exec("UPDATE Package SET WeeklySessions = 1 WHERE WeeklySessions > 0");
    exec("INSERT OR IGNORE INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
         "SELECT pp.PersonId, ps.SessionId, date('now'), 1, 0, 1 FROM PackagePerson pp "
         "JOIN PackageSession ps ON ps.PackageId = pp.PackageId WHERE pp.PersonId <= 60");
    int compared = 0, over = 0;
    // Each distinct occurrence from seven days ago through today is opened in the register.
    for (const auto &occ : db().query("SELECT DISTINCT SessionId, SessionDate FROM Attendance "
                                      "WHERE SessionDate BETWEEN date('now', '-7 days') AND date('now')")) {
        const auto rows = performQryAdminAttendance(db(), "", occ.textValue("SessionDate").value(),
                                                    occ.intValue("SessionId").value(), true, true, true, true, true,
                                                    true, true, true, true, true, true, true);
        for (const auto &r : rows) {
            // count(*) > 0 yields 0 or 1, which is compared directly with isOvertraining() for the
            // same person.
            const qint64 inView = count("SELECT count(*) > 0 FROM vwPeopleOvertraining WHERE PersonId = ?", {r.personId()});
            EXPECT_EQ(r.isOvertraining(), inView) << r.personId();
            ++compared;
            over += int(inView);
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_GT(over, 0);
}
