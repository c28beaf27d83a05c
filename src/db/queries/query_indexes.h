#pragma once

class SqliteDatabase;

// Indexes that keep the kiosk and register queries fast on a school-sized
// database. Idempotent; they change no table and no schema version, so they
// may run after every migration.
void performCreateQueryIndexes(SqliteDatabase &db);
