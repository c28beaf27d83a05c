#pragma once

#include "core/app_state.h"
#include "core/clock.h"
#include "db/sqlite_manager.h"
#include "db_queries/query_fixture.h"
#include "support/memory_secure_store.h"
#include "support/run_sync.h"

#include <memory>

// The fixture's file opened by the process's manager as well, the way the
// pages read and write it, under the fixture's clock.
class ManagedQueryFixture : public QueryFixture
{
protected:
    void openManagedDatabase(Clock &clock)
    {
        openDatabase();
        Clock::setInstance(&clock);
        runSync(SQLiteManager::instance().initialize(m_path));
    }

    // The app state restored from an empty store in memory, at school 1, no sync under way.
    FFAppState &restoreStateAtSchoolOne()
    {
        m_store = std::make_shared<MemorySecureStore>();
        FFAppState &s = FFAppState::instance();
        runSync(s.initializePersistedState(m_store));
        s.setClientId(1);
        s.syncCompleted = false;
        s.syncInProgress = false;
        return s;
    }

    // Closes the manager's connection once the app state's writes are done, and gives the clock back.
    void closeManagedDatabase()
    {
        runSync(SQLiteManager::instance().close());
        runSync(FFAppState::instance().waitForWrites());
        Clock::setInstance(nullptr);
    }

    std::shared_ptr<MemorySecureStore> m_store;
};
