// Another process holding a database's sync lock, as a sync of its own
// would: it takes the lock, says "held", lets go of it when a line
// "release" comes on its input, says "released" and ends.
#include "platform/exclusive_file_lock.h"
#include "sync/sync_lock.h"

#include <QString>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sync_lock_holder DATABASE\n");
        return 2;
    }
    ExclusiveFileLock::Outcome outcome = ExclusiveFileLock::Outcome::Unavailable;
    QString why;
    std::unique_ptr<ExclusiveFileLock> lock
        = ExclusiveFileLock::tryAcquire(SyncLock::lockPathFor(QString::fromLocal8Bit(argv[1])), &outcome, &why);
    if (!lock) {
        std::fprintf(stderr, "the lock is not free: %s\n", qPrintable(why));
        return 1;
    }
    std::cout << "held" << std::endl;
    std::string line;
    while (std::getline(std::cin, line) && line != "release") { }
    lock.reset();
    std::cout << "released" << std::endl;
    return 0;
}
