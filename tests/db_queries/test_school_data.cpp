#include "query_fixture.h"

#include "core/clock.h"
#include "data/school_data.h"
#include "db/queries/admin_queries.h"
#include "db/queries/checkin_queries.h"

#include <QJsonArray>

namespace {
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
    ASSERT_EQ(a.tables.size(), b.tables.size());
    for (int i = 0; i < a.tables.size(); ++i)
        EXPECT_EQ(a.tables[i].rows, b.tables[i].rows) << a.tables[i].name.toStdString();
    EXPECT_EQ(a.table("Person").rows.size(), 300);
    EXPECT_EQ(a.lastDay, QDate(2026, 4, 30)); // the first of the month after next, minus a day
    const QJsonObject json = a.toJson();
    EXPECT_EQ(json.value("Person").toArray().size(), 300);
    EXPECT_TRUE(json.value("Person").toArray().at(0).toObject().contains("FirstName"));
}

TEST_F(QueryTest, GeneratedSchoolLoadsAndTheKioskFindsOpenSessions)
{
    const SchoolData data = generateSchoolData(smallSchool());
    writeSchoolData(db(), data, 1000);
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
    for (const QVariantList &b : data.table("Barcode").rows) {
        const auto people = performQryScanBarcode(db(), b.at(1).toString());
        ASSERT_FALSE(people.isEmpty());
        if (!performQryProfile(db(), 0, 0, people[0].personId(), now).isEmpty()) {
            someProfile = true;
            break;
        }
    }
    EXPECT_TRUE(someProfile);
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
    for (const auto &occ : db().query("SELECT DISTINCT SessionId, SessionDate FROM Attendance "
                                      "WHERE SessionDate BETWEEN date('now', '-7 days') AND date('now')")) {
        const auto rows = performQryAdminAttendance(db(), "", occ.textValue("SessionDate").value(),
                                                    occ.intValue("SessionId").value(), true, true, true, true, true,
                                                    true, true, true, true, true, true, true);
        for (const auto &r : rows) {
            const qint64 inView = count("SELECT count(*) > 0 FROM vwPeopleOvertraining WHERE PersonId = ?", {r.personId()});
            EXPECT_EQ(r.isOvertraining(), inView) << r.personId();
            ++compared;
            over += int(inView);
        }
    }
    EXPECT_GT(compared, 0);
    EXPECT_GT(over, 0);
}
