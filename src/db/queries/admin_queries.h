#pragma once

#include "db/queries/bound_query.h"
#include "db/rows/admin_rows.h"

#include <QList>
#include <QString>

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
QList<QryCrossTrainingRow> performQryCrossTraining(
    SqliteDatabase &db, qint64 includeProspects, QString search, QString sessionDate, qint64 sessionId);
QList<QryAppointmentListRow> performQryAppointmentList(SqliteDatabase &db, QString date, qint64 clientId);
QList<NextAppointmentIdRow> performNextAppointmentId(SqliteDatabase &db);

// The text and values that the first three reads run, for measuring them bare.
BoundQuery qrySessionSelectQuery(qint64 clientId, qint64 locationId, const QString &sessionDate);
BoundQuery qryAdminAttendanceQuery(const QString &search, const QString &sessionDate, qint64 sessionId, bool birthday,
    bool registered, bool cancelled, bool ddStudents, bool failedPayment, bool medical, bool photoConsent,
    bool overtraining, bool noPhotoConsent, bool prospects, bool students, bool suspended);
BoundQuery qryCrossTrainingQuery(
    qint64 includeProspects, const QString &search, const QString &sessionDate, qint64 sessionId);
