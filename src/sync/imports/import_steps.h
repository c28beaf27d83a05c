#pragma once

#include "sync/sync_run.h"

#include <QCoroTask>
#include <QString>
#include <optional>

// The imports of a run of track 2 or higher, called by runImports in this
// order. Each completes normally when its request fails (the run is then
// marked incomplete) or the stop flag is raised; it throws only on an
// unexpected error: an answer that is not a JSON array, a database error.
// A last-sync time is "yyyy-MM-ddTHH:mm:ss" (UTC); dates are "yyyy-MM-dd".

QCoro::Task<void> importAgreement(SyncRun &run, std::optional<QString> lastSync);
QCoro::Task<void> importAppointments(SyncRun &run, QString windowStart, std::optional<QString> lastSync);
QCoro::Task<void> importAttendance(SyncRun &run, QString windowStart, std::optional<QString> lastSync);
QCoro::Task<void> importClientPerson(SyncRun &run, std::optional<QString> lastSync);
QCoro::Task<void> importClients(SyncRun &run);
QCoro::Task<void> importEmergencyContacts(SyncRun &run, QString token, std::optional<QString> lastSync);
QCoro::Task<void> importGrades(SyncRun &run, std::optional<QString> lastSync);
QCoro::Task<void> importInterests(SyncRun &run, QString token, std::optional<QString> lastSync);
QCoro::Task<void> importLicences(SyncRun &run, QString token, std::optional<QString> lastSync);
QCoro::Task<void> importLookupGender(SyncRun &run);
QCoro::Task<void> importLookupMedicalCondition(SyncRun &run);
QCoro::Task<void> importMedicalConditions(SyncRun &run, QString token, std::optional<QString> lastSync);
QCoro::Task<void> importPackages(SyncRun &run, QString token, std::optional<QString> lastSync);
QCoro::Task<void> importPackagePerson(SyncRun &run, QString token, std::optional<QString> lastSync);
QCoro::Task<void> importPackageSession(SyncRun &run, QString token, std::optional<QString> lastSync);
QCoro::Task<void> importPersonCrossTraining(SyncRun &run, std::optional<QString> lastSync);
QCoro::Task<void> importPerson(SyncRun &run, std::optional<QString> lastSync, int track);
QCoro::Task<void> importProspectSource(SyncRun &run);
QCoro::Task<void> importProspectStage(SyncRun &run);
QCoro::Task<void> importSessionInstances(SyncRun &run, QString token, QString fromDate, QString windowEnd);
QCoro::Task<void> importSessionLocations(SyncRun &run, QString token, std::optional<QString> lastSync);
QCoro::Task<void> importSessionPersons(SyncRun &run, QString token, QString windowStart, QString windowEnd);
QCoro::Task<void> importTags(SyncRun &run, QString token, std::optional<QString> lastSync);

// The query texts of the imports whose records the uploads look in too (for
// a create whose answer was lost), so that both read the same.
QString appointmentsQuery(const QString &windowStart, const std::optional<QString> &lastSync);
QString personPageQuery(int page, const std::optional<QString> &lastSync, int track);
QString sessionPersonsQuery(const QString &windowStart, const QString &windowEnd);
// "?editedSince=" (this endpoint's spelling) and the time, or nothing when none is logged.
QString clientPersonQuery(const std::optional<QString> &lastSync);
// "?editedsince=" and the time, or nothing when none is logged.
QString changedSinceQuery(const std::optional<QString> &lastSync);

// People come in pages of this many; a full page asks for the next.
constexpr int kPersonPageSize = 1000;
// The attendance import commits after every this many records.
constexpr int kAttendanceCommitEvery = 100;
