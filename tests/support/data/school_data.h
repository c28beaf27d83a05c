#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

class SqliteDatabase;

// A realistic school database, generated from a seed: the same options give
// the same rows. Times of today's sessions are spread around the given now,
// so the kiosk finds sessions open for check-in.
struct SchoolDataOptions
{
    int people = 10000;
    int schools = 2;
    int locationsPerSchool = 3;
    // Recurring weekly sessions per school.
    int sessionsPerSchool = 42;
    quint32 seed = 20240901;
    // Defaults to Clock::instance().nowLocal() when invalid.
    QDateTime now;
    // The data window: four weeks back to the last day of the month after next.
    int daysBack = 28;
};

// One table's rows, columns in the table's order. Plain values only (qint64,
// QString, null), so the same data can be served as JSON.
struct GeneratedTable
{
    QString name;
    QStringList columns;
    QList<QVariantList> rows;

    int column(const QString &name) const { return int(columns.indexOf(name)); }
};

struct SchoolData
{
    SchoolDataOptions options;
    QDate firstDay;
    QDate lastDay;
    QList<GeneratedTable> tables;

    const GeneratedTable &table(const QString &name) const;
    GeneratedTable &table(const QString &name)
    {
        return const_cast<GeneratedTable &>(std::as_const(*this).table(name));
    }
    // Each table as an array of objects keyed by column name.
    QJsonObject toJson() const;
};

SchoolData generateSchoolData(SchoolDataOptions options = {});
// Inserts every table in batches (one transaction per batch) on an open,
// migrated database; the query indexes are created too.
void writeSchoolData(SqliteDatabase &db, const SchoolData &data, int batchSize = 5000);
