#pragma once

#include "core/clock.h"
#include "db/queries/bound_query.h"
#include "db/rows/checkin_rows.h"

#include <QDateTime>
#include <QList>
#include <QString>

class SqliteDatabase;

// The kiosk's reads. The four that apply the open-now rule take "now" as a
// value (local date and hour), by default from the injectable clock, so a
// test can fix the hour; the manager reads the clock on the caller's thread.

QList<QryProfileRow> performQryProfile(SqliteDatabase &db, qint64 clientId, qint64 locationId, qint64 personId,
    const QDateTime &nowLocal = Clock::instance().nowLocal());
QList<QryMonthPageRow> performQryMonthPage(
    SqliteDatabase &db, qint64 clientId, qint64 locationId, const QDateTime &nowLocal = Clock::instance().nowLocal());
QList<QryDayPageRow> performQryDayPage(SqliteDatabase &db, qint64 clientId, qint64 locationId, qint64 monthNo,
    const QDateTime &nowLocal = Clock::instance().nowLocal());
QList<QrySelectProfileRow> performQrySelectProfile(SqliteDatabase &db, qint64 clientId, qint64 day, qint64 locationId,
    qint64 monthNo, const QDateTime &nowLocal = Clock::instance().nowLocal());

QList<QryScanBarcodeRow> performQryScanBarcode(SqliteDatabase &db, QString barcode);
QList<PackagesLogicSessionAllowedRow> performPackagesLogicSessionAllowed(
    SqliteDatabase &db, qint64 personId, QString date, qint64 sessionId);
QList<PackagesLogicNonSessionAllowedRow> performPackagesLogicNonSessionAllowed(
    SqliteDatabase &db, qint64 personId, QString date);
QList<GetClientsRow> performGetClients(SqliteDatabase &db, qint64 clientId);
QList<GetSessionLocationsRow> performGetSessionLocations(SqliteDatabase &db, qint64 clientId, QString sessionDate);
QList<QryQRCodeRow> performQryQRCode(SqliteDatabase &db, qint64 locationId);
QList<QrySchoolSelectRow> performQrySchoolSelect(SqliteDatabase &db);
QList<GetAppSettingRow> performGetAppSetting(SqliteDatabase &db, qint64 clientId, QString key);

// The text and values that the reads above run, for measuring them bare.
BoundQuery qryProfileQuery(qint64 clientId, qint64 locationId, qint64 personId, const QDateTime &nowLocal);
BoundQuery qryMonthPageQuery(qint64 clientId, qint64 locationId, const QDateTime &nowLocal);
BoundQuery qryDayPageQuery(qint64 clientId, qint64 locationId, qint64 monthNo, const QDateTime &nowLocal);
BoundQuery qrySelectProfileQuery(
    qint64 clientId, qint64 day, qint64 locationId, qint64 monthNo, const QDateTime &nowLocal);
BoundQuery qryScanBarcodeQuery(const QString &barcode);
BoundQuery packagesLogicSessionAllowedQuery(qint64 personId, const QString &date, qint64 sessionId);
BoundQuery packagesLogicNonSessionAllowedQuery(qint64 personId, const QString &date);
