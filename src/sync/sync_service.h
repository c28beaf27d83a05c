#pragma once

#include <QCoroTask>

// The one way to ask for a sync. Track 1 uploads check-ins and people only;
// 2 and 3 upload everything and import; 4 is the start-up sync.
QCoro::Task<void> backgroundSync(int track);

// Start-up hooks: the start-up sync request (returns at once) and the push hub
// (returns when its first connection attempt has ended).
QCoro::Task<void> setupDataUpdate();
QCoro::Task<void> setupSignalr();
