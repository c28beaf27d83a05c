// Another program inside a write transaction on a database file, as a backup
// tool, a shell or the background sync can be: it writes, holds the
// transaction until told, then commits.
// Usage: db_lock_holder PATH [reserve]. Prints "held" once the transaction
// holds the file, reads one line from stdin, commits and prints "committed"
// (exit 0) or the error (exit 1). With "reserve" it holds the write lock
// before its first write: no journal beside the file, so its commit needs
// nothing of a folder that takes no changes meanwhile.
#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2 && !(argc == 3 && std::string(argv[2]) == "reserve")) {
        std::fprintf(stderr, "usage: db_lock_holder PATH [reserve]\n");
        return 2;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "open: %s\n", sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_busy_timeout(db, 5000);
    char *error = nullptr;
    // A real write (of the header, so any file will do, with tables of its own
    // or not): the journal is open and the reserved lock held.
    const char *begin = argc == 3 ? "BEGIN IMMEDIATE" : "BEGIN IMMEDIATE; PRAGMA user_version = 0";
    if (sqlite3_exec(db, begin, nullptr, nullptr, &error)
        != SQLITE_OK) {
        std::fprintf(stderr, "begin: %s\n", error ? error : sqlite3_errmsg(db));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, &error) != SQLITE_OK) {
        std::printf("%s\n", error ? error : sqlite3_errmsg(db));
        std::fflush(stdout);
        return 1;
    }
    std::printf("committed\n");
    std::fflush(stdout);
    sqlite3_close(db);
    return 0;
}
