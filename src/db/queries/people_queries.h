/*
 * Declares the reads behind a person's record, a prospect's record and the new-person form, each
 * returning a QList of its row class from people_rows.h. Most take one person's id; three take a
 * client id, and the genders and the two next-id reads take no key.
 */
#pragma once

#include "db/rows/people_rows.h"

#include <QList>

// Only declared here: the functions take it by reference, so its full type is not needed.
class SqliteDatabase;

// The person and prospect records, the new-person form's lookups and the
// next local ids.

QList<GetStudentRow> performGetStudent(SqliteDatabase &db, qint64 personId);
QList<GetStudentPackagesRow> performGetStudentPackages(SqliteDatabase &db, qint64 personId);
QList<GetStudentLessonsRow> performGetStudentLessons(SqliteDatabase &db, qint64 personId);
QList<GetStudentGradesRow> performGetStudentGrades(SqliteDatabase &db, qint64 personId);
QList<GetStudentTagsRow> performGetStudentTags(SqliteDatabase &db, qint64 personId);
QList<GetMedicalRow> performGetMedical(SqliteDatabase &db, qint64 personId);
QList<GetLicencesRow> performGetLicences(SqliteDatabase &db, qint64 personId);
QList<GetEmergencyContactRow> performGetEmergencyContact(SqliteDatabase &db, qint64 personId);
QList<QryProspectRecordRow> performQryProspectRecord(SqliteDatabase &db, qint64 personId);
QList<GetProspectPastAppointmentsRow> performGetProspectPastAppointments(SqliteDatabase &db, qint64 personId);
QList<GetProspectUpcomingAppointmentsRow> performGetProspectUpcomingAppointments(SqliteDatabase &db, qint64 personId);
QList<GetInterestsRow> performGetInterests(SqliteDatabase &db, qint64 personId);
QList<GetMedicalConditionsRow> performGetMedicalConditions(SqliteDatabase &db, qint64 clientId);
QList<GetProspectStageRow> performGetProspectStage(SqliteDatabase &db, qint64 clientId);
QList<GetProspectSourceRow> performGetProspectSource(SqliteDatabase &db, qint64 clientId);
QList<GetGendersRow> performGetGenders(SqliteDatabase &db);
// Gives a list like every read here, read through NextPersonIdRow, which throws if its column is
// NULL.
QList<NextPersonIdRow> performNextPersonId(SqliteDatabase &db);
QList<NextContactIdRow> performNextContactId(SqliteDatabase &db);
