/*
 * Runs every download import of a sync, one after another in a fixed list. The shared arguments
 * are taken from the SyncRun once, each import is wrapped in a lambda that captures them by
 * reference, and each step is awaited and followed by a cancellation check. The order matters
 * where one import reads another's output: the medical-condition lookup reads the schools that
 * importClients writes.
 */
#include "sync/imports/import_steps.h"
#include "sync/imports_seam.h"

#include <functional>
#include <vector>

// The 23 imports in their fixed order. Each is awaited; a run that log-out
// ends stops between them.
QCoro::Task<void> runImports(SyncRun &run)
{
    const std::optional<QString> since = run.lastSync;
    // A missing token, window start or window end becomes an empty QString.
    const QString token = run.token.value_or(QString());
    const QString windowStart = run.windowStart.value_or(QString());
    const QString windowEnd = run.windowEnd.value_or(QString());
    // After the first download the timetable is revisited from the last sync's day on.
    const QString fromDate = run.lastSyncDay.value_or(windowStart);

    // The lambdas capture these locals by reference; every step is called and awaited inside this
    // coroutine, while they are still alive.
    std::vector<std::function<QCoro::Task<void>()>> steps;
    steps.emplace_back([&] { return importAgreement(run, since); });
    steps.emplace_back([&] { return importAppointments(run, windowStart, since); });
    steps.emplace_back([&] { return importAttendance(run, windowStart, since); });
    steps.emplace_back([&] { return importClientPerson(run, since); });
    steps.emplace_back([&] { return importClients(run); });
    steps.emplace_back([&] { return importEmergencyContacts(run, token, since); });
    steps.emplace_back([&] { return importGrades(run, since); });
    steps.emplace_back([&] { return importInterests(run, token, since); });
    steps.emplace_back([&] { return importLicences(run, token, since); });
    steps.emplace_back([&] { return importLookupGender(run); });
    steps.emplace_back([&] { return importLookupMedicalCondition(run); });
    steps.emplace_back([&] { return importMedicalConditions(run, token, since); });
    steps.emplace_back([&] { return importPackages(run, token, since); });
    steps.emplace_back([&] { return importPackagePerson(run, token, since); });
    steps.emplace_back([&] { return importPackageSession(run, token, since); });
    steps.emplace_back([&] { return importPersonCrossTraining(run, since); });
    steps.emplace_back([&] { return importPerson(run, since, run.track()); });
    steps.emplace_back([&] { return importProspectSource(run); });
    steps.emplace_back([&] { return importProspectStage(run); });
    steps.emplace_back([&] { return importSessionInstances(run, token, fromDate, windowEnd); });
    steps.emplace_back([&] { return importSessionLocations(run, token, since); });
    steps.emplace_back([&] { return importSessionPersons(run, token, windowStart, windowEnd); });
    steps.emplace_back([&] { return importTags(run, token, since); });

    for (const auto &step : steps) {
        QCoro::Task<void> imported = step();
        co_await imported;
        // A cancel during a step lets that step return first; the throw then keeps every later
        // step from starting.
        run.throwIfCancelled();
    }
}
