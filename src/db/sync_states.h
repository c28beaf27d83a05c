#pragma once

// SyncComplete of a row in an upload table: 0 changed on the device and not
// sent yet, 1 sent (or downloaded), 2 taken by a running upload, which moves
// it to 1 once the server has it.
//
// The states of a row still waiting for upload, as the SQL list that follows
// "SyncComplete IN". A literal so that statements can be joined at compile
// time; every statement that counts, keeps or guards waiting rows uses it.
#define ROSTELA_SYNC_WAITING_STATES "(0, 2)"
