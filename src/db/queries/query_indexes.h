#pragma once

class SqliteDatabase;

// Indexes that keep the kiosk and register queries fast on a school-sized
// database, and the device's own table of unanswered creates. Idempotent;
// they change no table of the schema and no schema version, so they may run
// after every migration.
void performCreateQueryIndexes(SqliteDatabase &db);

// The creates whose last attempt got no answer at all, one row each: its
// kind, the row's key, when the attempt was sent and the ids the device
// held then that could be taken for it (sync/uploads/lost_creates.h). Made
// beside the schema like the indexes, so a file of a version this code does
// not know may lack it; without it nothing is noted.
inline constexpr const char *kUnansweredCreateTable = "UnansweredCreate";
bool holdsUnansweredCreates(SqliteDatabase &db);
