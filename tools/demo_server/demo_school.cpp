#include "demo_school.h"

#include "data/school_data.h"
#include "data/server_answers.h"
#include "db/queries/checkin_queries.h"
#include "db/schema.h"
#include "db/sqlite_database.h"

#include <QJsonArray>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace {
// The people whose codes the demo prints: at every school, each checks in
// once a day to the school's all-day practice, whatever the hour.
struct DemoPerson
{
    const char *first;
    const char *last;
    const char *born;
};
const DemoPerson kDemoPeople[] = { { "Alex", "Morgan", "2012-03-14" }, { "Sam", "Bennett", "2011-07-02" },
    { "Jo", "Foster", "2013-11-21" }, { "Robin", "Clarke", "2010-05-09" }, { "Kim", "Ashby", "2014-01-30" } };

// A row of `t` with the given columns set and the others null.
void addRow(GeneratedTable &t, const QList<std::pair<QString, QVariant>> &values)
{
    QVariantList row(t.columns.size());
    for (const auto &[column, value] : values)
        row[t.column(column)] = value;
    t.rows.append(row);
}

// Each school's first location, by school id.
QMap<qint64, qint64> firstLocations(const SchoolData &data)
{
    QMap<qint64, qint64> first;
    const GeneratedTable &locations = data.table(QStringLiteral("SessionLocation"));
    for (const QVariantList &r : locations.rows) {
        const qint64 school = r.at(locations.column(QStringLiteral("ClientId"))).toLongLong();
        const qint64 location = r.at(locations.column(QStringLiteral("LocationId"))).toLongLong();
        if (!first.contains(school) || location < first.value(school))
            first.insert(school, location);
    }
    return first;
}

// At every school, a practice open all day on every day of the data (not a
// lesson, no booking, no limit), for which the demo people hold a place.
// Returns the session ids.
QList<qint64> addAllDayPractice(SchoolData &data)
{
    GeneratedTable &instances = data.table(QStringLiteral("SessionInstance"));
    QList<qint64> sessions;
    const QMap<qint64, qint64> locations = firstLocations(data);
    for (auto it = locations.cbegin(); it != locations.cend(); ++it) {
        const qint64 session = 900000 + it.key();
        sessions << session;
        for (QDate d = data.firstDay; d <= data.lastDay; d = d.addDays(1))
            addRow(instances,
                { { "SessionId", session }, { "SessionDate", d.toString(QStringLiteral("yyyy-MM-dd")) },
                    { "SessionType", qint64(1) }, { "LocationId", it.value() }, { "Time", "00:00 - 23:59" },
                    { "Name", "Open Practice" }, { "ClientId", it.key() }, { "IsOpen", qint64(1) },
                    { "SyncComplete", qint64(1) }, { "BookingCondition", qint64(1) } });
    }
    return sessions;
}

// The demo people, students of every school with a place on each school's
// practice; their barcodes are "DEMO1" to "DEMO5". Returns the "code: name" lines.
QStringList addDemoPeople(SchoolData &data, const QList<qint64> &practices)
{
    GeneratedTable &people = data.table(QStringLiteral("Person"));
    GeneratedTable &members = data.table(QStringLiteral("ClientPerson"));
    GeneratedTable &barcodes = data.table(QStringLiteral("Barcode"));
    GeneratedTable &places = data.table(QStringLiteral("SessionPerson"));
    const GeneratedTable &sessions = data.table(QStringLiteral("SessionInstance"));
    QStringList lines;
    qint64 id = data.options.people;
    for (const DemoPerson &p : kDemoPeople) {
        ++id;
        const QString code = QStringLiteral("DEMO%1").arg(lines.size() + 1);
        addRow(people,
            { { "PersonId", id }, { "RoleId", qint64(14) }, { "GenderId", qint64(4) }, { "FirstName", p.first },
                { "Surname", p.last }, { "DateOfBirth", p.born }, { "DateAdded", data.firstDay.toString(Qt::ISODate) },
                { "Email", QStringLiteral("%1.%2@example.test").arg(p.first, p.last).toLower() },
                { "Status", qint64(1) }, { "EmailOptIn", qint64(0) }, { "PhoneOptIn", qint64(0) },
                { "PhotoConsent", qint64(1) }, { "SyncComplete", qint64(1) }, { "MissedPayment", qint64(0) },
                { "DateLeft", QString() } });
        addRow(barcodes, { { "PersonId", id }, { "Barcode", code } });
        for (const qint64 practice : practices) {
            const QVariantList &any = *std::find_if(sessions.rows.cbegin(), sessions.rows.cend(),
                [&](const QVariantList &r) { return r.at(sessions.column("SessionId")).toLongLong() == practice; });
            addRow(members, { { "ClientId", any.at(sessions.column("ClientId")) }, { "PersonId", id },
                                { "RoleId", qint64(14) } });
            addRow(places, { { "SessionId", practice }, { "PersonId", id }, { "SyncComplete", qint64(1) } });
        }
        lines << code + QStringLiteral(": ") + QString::fromLatin1(p.first) + QLatin1Char(' ')
                + QString::fromLatin1(p.last);
    }
    return lines;
}

// A scan of this person at the school's kiosk (all locations) checks in at
// once: exactly one session open now, with room, booked or needing no
// booking; a lesson also needs allowance left in a package that covers it.
bool checkedInAtOnce(SqliteDatabase &db, qint64 clientId, qint64 personId, const QDateTime &now)
{
    const QList<QryProfileRow> rows = performQryProfile(db, clientId, 0, personId, now);
    if (rows.size() != 1 || rows.first().isFull() != 0
        || (rows.first().isRegistered() != 1 && rows.first().bookingCondition() != 1))
        return false;
    if (rows.first().value(QStringLiteral("SessionType")).toLongLong() != 2)
        return true;
    const QList<PackagesLogicSessionAllowedRow> allowed = performPackagesLogicSessionAllowed(
        db, personId, now.date().toString(QStringLiteral("yyyy-MM-dd")), rows.first().sessionId());
    return !allowed.isEmpty() && allowed.first().value(QStringLiteral("Availability")).toLongLong() >= 1;
}

// The lines whose person the kiosk's own queries check in at once now at
// every school, on a throwaway copy of the school.
QStringList checkedAtEverySchool(const SchoolData &school, const QStringList &lines, const QDateTime &now)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(dir.filePath(QStringLiteral("demo.db")));
    db->execute("PRAGMA synchronous=OFF"); // a throwaway copy
    performSetupDatabase(*db);
    writeSchoolData(*db, school);
    QStringList checked;
    for (const QString &line : lines) {
        const QList<QryScanBarcodeRow> found = performQryScanBarcode(*db, line.section(QStringLiteral(": "), 0, 0));
        if (found.size() != 1)
            continue;
        bool everywhere = true;
        for (const QrySchoolSelectRow &s : performQrySchoolSelect(*db))
            everywhere = everywhere && checkedInAtOnce(*db, s.clientId(), found.first().personId(), now);
        if (everywhere)
            checked << line;
    }
    return checked;
}
}

DemoSchool makeDemoSchool(const QDateTime &now, int people)
{
    DemoSchool s;
    s.username = QStringLiteral("demo@rostela.test");
    // A fresh password and token each start: nothing usable is built in.
    s.password = QStringLiteral("demo-%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    s.token = QStringLiteral("demo-token-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    s.expires = now.toUTC().addDays(1).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));

    SchoolDataOptions options;
    options.people = qMax(1, people);
    options.now = now;
    SchoolData generated = generateSchoolData(options);
    const QStringList lines = addDemoPeople(generated, addAllDayPractice(generated));
    s.data = serverAnswers(generated);
    s.barcodes = checkedAtEverySchool(generated, lines, now);
    return s;
}
