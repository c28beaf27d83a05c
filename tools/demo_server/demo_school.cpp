#include "demo_school.h"

#include "data/school_data.h"
#include "data/server_answers.h"
#include "db/queries/checkin_queries.h"
#include "db/schema.h"
#include "db/sqlite_database.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

namespace {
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
    const SchoolData generated = generateSchoolData(options);
    s.data = serverAnswers(generated);

    // The kiosk's own queries on a copy of the school pick the codes to print.
    QTemporaryDir dir;
    if (!dir.isValid())
        return s;
    const std::unique_ptr<SqliteDatabase> db = SqliteDatabase::open(dir.filePath(QStringLiteral("demo.db")));
    db->execute("PRAGMA synchronous=OFF"); // a throwaway copy
    performSetupDatabase(*db);
    writeSchoolData(*db, generated);
    const QList<QrySchoolSelectRow> schools = performQrySchoolSelect(*db);
    if (schools.isEmpty())
        return s;
    const qint64 clientId = schools.first().clientId(); // the school a new kiosk opens with
    for (const QJsonValue &v : s.data.value(QStringLiteral("/api/person")).toArray()) {
        if (s.barcodes.size() >= 5)
            break;
        const QJsonArray codes = v[QStringLiteral("barcodes")].toArray();
        if (codes.isEmpty() || !checkedInAtOnce(*db, clientId, v[QStringLiteral("personId")].toInteger(), now))
            continue;
        s.barcodes << codes.first().toString() + QStringLiteral(": ") + v[QStringLiteral("firstName")].toString()
                + QLatin1Char(' ') + v[QStringLiteral("lastName")].toString();
    }
    return s;
}
