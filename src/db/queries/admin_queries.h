#pragma once

#include "db/queries/bound_query.h"
#include "db/rows/admin_rows.h"

#include <QList>
#include <QString>
#include <optional>

class SqliteDatabase;

// The staff side of attendance: the day's sessions with their counts, the
// register of one occurrence, cross training, appointments, the next local
// appointment id.

QList<QrySessionSelectRow> performQrySessionSelect(
    SqliteDatabase &db, qint64 clientId, qint64 locationId, QString sessionDate);
// Each flag, when true, lifts its filter (the register passes true unless
// the matching choice of its filter panel is made).
QList<QryAdminAttendanceRow> performQryAdminAttendance(SqliteDatabase &db, QString search, QString sessionDate,
    qint64 sessionId, bool birthday, bool registered, bool cancelled, bool ddStudents, bool failedPayment, bool medical,
    bool photoConsent, bool overtraining, bool noPhotoConsent, bool prospects, bool students, bool suspended);
// Where a page of the cross-training list ends: the last row's name parts and id.
struct CrossTrainingKey
{
    QString firstName;
    QString surname;
    qint64 personId = 0;
    static CrossTrainingKey of(const QryCrossTrainingRow &row);
};
// Rows of a page of the cross-training list as the page reads it.
constexpr qint64 kCrossTrainingPageSize = 100;
// At most `limit` rows (-1: all), those after `after` (from the start when
// none): the pages one after another are the whole list.
QList<QryCrossTrainingRow> performQryCrossTraining(SqliteDatabase &db, qint64 includeProspects, QString search,
    QString sessionDate, qint64 sessionId, std::optional<CrossTrainingKey> after = std::nullopt, qint64 limit = -1);
QList<QryAppointmentListRow> performQryAppointmentList(SqliteDatabase &db, QString date, qint64 clientId);
QList<NextAppointmentIdRow> performNextAppointmentId(SqliteDatabase &db);

// The text and values that the first three reads run, for measuring them bare.
BoundQuery qrySessionSelectQuery(qint64 clientId, qint64 locationId, const QString &sessionDate);
BoundQuery qryAdminAttendanceQuery(const QString &search, const QString &sessionDate, qint64 sessionId, bool birthday,
    bool registered, bool cancelled, bool ddStudents, bool failedPayment, bool medical, bool photoConsent,
    bool overtraining, bool noPhotoConsent, bool prospects, bool students, bool suspended);
BoundQuery qryCrossTrainingQuery(qint64 includeProspects, const QString &search, const QString &sessionDate,
    qint64 sessionId, const std::optional<CrossTrainingKey> &after = std::nullopt, qint64 limit = -1);
