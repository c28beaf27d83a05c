#pragma once

#include "db/rows/upload_rows.h"

#include <QList>

class SqliteDatabase;

// What the upload steps read back after moving waiting rows to state 2.
// Rows of people without a server id (PersonId <= 0) wait, except the new
// people themselves, whose upload gives them that id.

QList<LocalStudentsRow> performLocalStudents(SqliteDatabase &db);
QList<LocalAttendancesRow> performLocalAttendances(SqliteDatabase &db);
QList<LocalAppointmentsRow> performLocalAppointments(SqliteDatabase &db);
QList<LocalSessionPersonRow> performLocalSessionPerson(SqliteDatabase &db);
QList<LocalEmergencyContactRow> performLocalEmergencyContact(SqliteDatabase &db);
QList<LocalMedicalConditionRow> performLocalMedicalCondition(SqliteDatabase &db);
QList<LocalSessionNotesRow> performLocalSessionNotes(SqliteDatabase &db);
QList<LocalStudentNotesRow> performLocalStudentNotes(SqliteDatabase &db);
