#pragma once

#include "core/app_state.h"
#include "support/memory_secure_store.h"
#include "support/run_sync.h"

#include <memory>

// The process's app state as a new process has it: every field at the value
// a new FFAppState holds, over an empty in-memory store (so nothing is
// written to a store of an earlier test), nothing notified.
inline void resetAppState()
{
    FFAppState &s = FFAppState::instance();
    runSync(s.waitForWrites());
    runSync(s.initializePersistedState(std::make_shared<MemorySecureStore>()));
    const FFAppState fresh;
    s.setCompanyLogo(fresh.companyLogo());
    s.setCrossAxisCount(fresh.crossAxisCount());
    s.setDay(fresh.day());
    s.setExpires(fresh.expires());
    s.setLessonNameFilters(fresh.lessonNameFilters());
    s.updateLoginDetailsStruct([&](LoginDetailsStruct &d) { d = fresh.LoginDetails(); });
    s.setMonth(fresh.month());
    s.setScannedCodeV2(fresh.scannedCodeV2());
    s.updateSettingsStruct([&](SettingsStruct &st) { st = fresh.Settings(); });
    s.setToken(fresh.token());
    s.setClientId(fresh.clientId());
    s.setClientName(fresh.clientName());
    s.setCameraFacingBack(fresh.cameraFacingBack());
    s.setInitialUploadFinished(fresh.initialUploadFinished());
    s.crossTrainingSessionOnly = fresh.crossTrainingSessionOnly;
    s.syncCompleted = fresh.syncCompleted;
    s.shouldStopSync = fresh.shouldStopSync.load();
    s.emailError = fresh.emailError;
    s.mobileError = fresh.mobileError;
    s.tokenRefreshFailed = fresh.tokenRefreshFailed;
    s.syncInProgress = fresh.syncInProgress;
    runSync(s.waitForWrites());
}
