#include "demo_school.h"

#include "data/school_data.h"
#include "data/server_answers.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>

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

    // Students booked on a session of today, so a scan finds something to check in to.
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    QSet<qint64> todays;
    for (const QJsonValue &v : s.data.value(QStringLiteral("/api/session/instances")).toArray())
        if (v[QStringLiteral("sessionDate")].toString() == today && v[QStringLiteral("isOpen")].toBool())
            todays.insert(v[QStringLiteral("sessionId")].toInteger());
    QSet<qint64> booked;
    for (const QJsonValue &v : s.data.value(QStringLiteral("/api/sessionperson")).toArray())
        if (todays.contains(v[QStringLiteral("sessionId")].toInteger()))
            booked.insert(v[QStringLiteral("personId")].toInteger());
    for (const QJsonValue &v : s.data.value(QStringLiteral("/api/person")).toArray()) {
        if (s.barcodes.size() >= 5)
            break;
        const QJsonArray codes = v[QStringLiteral("barcodes")].toArray();
        if (!booked.contains(v[QStringLiteral("personId")].toInteger()) || codes.isEmpty())
            continue;
        s.barcodes << codes.first().toString() + QStringLiteral(": ") + v[QStringLiteral("firstName")].toString()
                + QLatin1Char(' ') + v[QStringLiteral("lastName")].toString();
    }
    return s;
}
