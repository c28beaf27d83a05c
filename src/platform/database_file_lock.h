#pragma once

#include <QString>
#include <memory>

// Holds, while it lives, every byte SQLite locks on a database file, so no
// other process is inside a transaction on it or can begin one. Moving a
// file aside while another program still works in it would break that
// program's commit and split its journal from the file.
class DatabaseFileLock
{
public:
    // Null, with `why` set, when another process holds a lock on the file or
    // the file cannot be opened. A file that does not exist needs no lock and
    // also gives null, with `why` empty.
    static std::unique_ptr<DatabaseFileLock> tryAcquire(const QString &path, QString *why);
    ~DatabaseFileLock();
    DatabaseFileLock(const DatabaseFileLock &) = delete;
    DatabaseFileLock &operator=(const DatabaseFileLock &) = delete;

private:
    DatabaseFileLock() = default;
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};
