#pragma once

#include "sync/sync_run.h"

#include <QCoroTask>
#include <QString>

// The eight upload steps, in the runner's order. Each moves its table's rows
// from state 0 to 2, reads the rows at 2 back and sends one request per row,
// one at a time. A 2xx answer takes the row to 1, a 400 to 400; any other
// answer leaves it at 2 for the next run and marks the run as failed.
QCoro::Task<void> uploadPerson(SyncRun &run, QString token);
QCoro::Task<void> uploadAttendances(SyncRun &run, QString token);
QCoro::Task<void> uploadAppointments(SyncRun &run, QString token);
QCoro::Task<void> uploadSessionPerson(SyncRun &run, QString token);
// Tracks 2 to 4 only.
QCoro::Task<void> uploadEmergencyContacts(SyncRun &run, QString token);
// Reads the app state's token for each row.
QCoro::Task<void> uploadMedicalConditions(SyncRun &run);
QCoro::Task<void> uploadStudentNote(SyncRun &run, QString token);
QCoro::Task<void> uploadSessionNote(SyncRun &run, QString token);
