#include "demo_school.h"

#include <QJsonArray>
#include <QRandomGenerator>

namespace {

QJsonObject session(qint64 clientId, qint64 sessionId, const QString &name, qint64 location, const QDate &day,
    const QTime &start, int minutes, int capacity)
{
    return QJsonObject { { "clientId", clientId }, { "sessionId", sessionId }, { "sessionType", 1 },
        { "sessionName", name }, { "sessionLocationId", location }, { "sessionDate", day.toString("yyyy-MM-dd") },
        { "startTime", start.toString("HH:mm:ss") }, { "endTime", start.addSecs(minutes * 60).toString("HH:mm:ss") },
        { "capacity", capacity }, { "isOpen", true }, { "bookingCondition", 0 } };
}

} // namespace

DemoSchool makeDemoSchool(const QDateTime &now)
{
    DemoSchool s;
    s.username = QStringLiteral("demo@rostela.test");
    // A fresh password each start: nothing usable is built in.
    s.password = QStringLiteral("demo-%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    s.token = QStringLiteral("demo-token-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    s.expires = now.toUTC().addDays(1).toString("yyyy-MM-ddTHH:mm:ss");

    const QJsonArray clients { QJsonObject { { "clientId", 1 }, { "groupId", 1 }, { "clientName", "Rostela Demo Dojo" },
                                   { "allowOvertraining", false } },
        QJsonObject { { "clientId", 2 }, { "groupId", 1 }, { "clientName", "Rostela Riverside" },
            { "allowOvertraining", true } } };
    s.data.insert("/api/client", clients);

    QJsonArray settings;
    for (int id : { 1, 2 }) {
        settings.append(
            QJsonObject { { "applicationType", 3 }, { "clientId", id }, { "key", "CompanyLogo" }, { "value", "" } });
        settings.append(QJsonObject {
            { "applicationType", 3 }, { "clientId", id }, { "key", "AppVersion" }, { "value", "1.5.5.12" } });
    }
    settings.append(QJsonObject {
        { "applicationType", 3 }, { "clientId", 10000 }, { "key", "DownloadSize" }, { "value", "1000" } });
    s.data.insert("/api/applicationsetting", settings);

    s.data.insert("/api/sessionlocation",
        QJsonArray { QJsonObject {
                         { "id", 11 }, { "clientId", 1 }, { "businessName", "Main Hall" }, { "lineOne", "1 High St" } },
            QJsonObject {
                { "id", 21 }, { "clientId", 2 }, { "businessName", "River Room" }, { "lineOne", "2 Quay" } } });
    s.data.insert("/api/lookup/gender",
        QJsonArray { QJsonObject { { "key", 1 }, { "value", "Male" } },
            QJsonObject { { "key", 2 }, { "value", "Female" } }, QJsonObject { { "key", 3 }, { "value", "Other" } } });

    const QStringList first { "Amy", "Ben", "Chloe", "Dev", "Ella", "Finn", "Grace", "Hari", "Isla", "Jack", "Kira",
        "Leo" };
    const QStringList last { "Archer", "Baker", "Carter", "Dalton", "Evans", "Fisher" };
    QJsonArray people;
    QJsonArray clientPersons;
    for (int i = 0; i < first.size(); ++i) {
        const qint64 id = 1001 + i;
        const qint64 school = i % 3 == 2 ? 2 : 1;
        const bool prospect = i == first.size() - 1;
        const QString code = QStringLiteral("DEMO%1").arg(id);
        people.append(QJsonObject { { "personId", id }, { "firstName", first[i] },
            { "lastName", last[i % last.size()] }, { "personRoles", QJsonArray { prospect ? 16 : 14 } },
            { "personStatus", 1 }, { "startDate", "2024-09-01" },
            { "dateOfBirth",
                QStringLiteral("2012-%1-%2").arg(1 + i % 12, 2, 10, QChar('0')).arg(3 + i, 2, 10, QChar('0')) },
            { "emailAddress", first[i].toLower() + "@example.org" },
            { "phoneNumber", QStringLiteral("07700900%1").arg(100 + i) }, { "genderId", 1 + i % 2 },
            { "photoConsent", i % 4 != 0 }, { "hasOutstandingPayment", i == 3 }, { "barcodes", QJsonArray { code } } });
        clientPersons.append(QJsonObject {
            { "clientId", school }, { "personId", id }, { "role", prospect ? 16 : 14 }, { "status", 1 } });
        s.barcodes << code + QStringLiteral(": ") + first[i] + QLatin1Char(' ') + last[i % last.size()];
    }
    s.data.insert("/api/person", people);
    s.data.insert("/api/clientperson", clientPersons);

    // Sessions of today: one running now, one just before, one after, per school.
    const QDate today = now.date();
    const QTime hour(now.time().hour(), 0);
    QJsonArray sessions;
    QJsonArray packageSessions;
    qint64 sid = 501;
    for (qint64 school : { 1, 2 }) {
        const qint64 location = school == 1 ? 11 : 21;
        for (int offset : { -1, 0, 1 }) {
            const QTime start = hour.addSecs(offset * 3600);
            sessions.append(session(school, sid,
                offset == 0      ? "Juniors"
                    : offset < 0 ? "Little Dragons"
                                 : "Seniors",
                location, today, start, 60, 20));
            packageSessions.append(QJsonObject { { "packageId", school == 1 ? 1 : 2 }, { "sessionId", sid } });
            ++sid;
        }
    }
    s.data.insert("/api/session/instances", sessions);
    s.data.insert("/api/package",
        QJsonArray { QJsonObject { { "id", 1 }, { "clientId", 1 }, { "name", "Unlimited" }, { "weeklyLimit", 0 },
                         { "monthlyLimit", 0 } },
            QJsonObject { { "id", 2 }, { "clientId", 2 }, { "name", "Twice weekly" }, { "weeklyLimit", 2 },
                { "monthlyLimit", 8 } } });
    s.data.insert("/api/packagesession", packageSessions);
    QJsonArray packagePeople;
    for (const QJsonValue &p : clientPersons) {
        const QJsonObject o = p.toObject();
        packagePeople.append(QJsonObject {
            { "packageId", o.value("clientId") }, { "personId", o.value("personId") }, { "isActive", true } });
    }
    s.data.insert("/api/packageperson", packagePeople);
    return s;
}
