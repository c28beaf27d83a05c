#pragma once

// SyncComplete of a row in an upload table: 0 changed on the device and not
// sent yet, 1 sent (or downloaded), 2 taken by a running upload, which moves
// it to 1 once the server has it.
//
// The states of a row still waiting for upload, as the SQL list that follows
// "SyncComplete IN". A literal so that statements can be joined at compile
// time; every statement that counts, keeps or guards waiting rows uses it.
#define ROSTELA_SYNC_WAITING_STATES "(0, 2)"
// The same as a whole term. The upload tables' partial indexes of waiting rows
// hold these rows; a statement that asks for one waiting state names this term
// beside it (SyncComplete = 2), since SQLite uses such an index only for a
// query that states the index's own condition.
#define ROSTELA_SYNC_WAITING "SyncComplete IN " ROSTELA_SYNC_WAITING_STATES

// The name of an upload table's partial index of its waiting rows. The upload
// reads through it for speed; whatever decides what may be destroyed counts in
// the table itself, and an index that disagrees with its table is damage.
#define ROSTELA_WAITING_INDEX(table) "ixWaiting" table

// The eight tables whose rows go up to the server, as X("Table") for each:
// every statement that counts or guards their waiting rows takes this list.
#define ROSTELA_FOR_EACH_UPLOAD_TABLE(X)                                                                               \
    X("Attendance") X("Appointment") X("EmergencyContact") X("MedicalCondition") X("Person") X("SessionNote")         \
        X("SessionPerson") X("StudentNote")
