// A second process on the same database file, as the background task is:
// its own manager and connection, opened without migrating.
// Usage: db_writer_process PATH FIRST_ID COUNT
#include "db/sqlite_manager.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: db_writer_process PATH FIRST_ID COUNT\n");
        return 2;
    }
    const qint64 first = args[2].toLongLong();
    const qint64 count = args[3].toLongLong();
    try {
        SQLiteManager &db = SQLiteManager::instance();
        runSync(db.initialize(args[1]));
        QList<QFuture<void>> writes;
        for (qint64 id = first; id < first + count; ++id)
            writes << db.run([id](SqliteDatabase &d) {
                d.execute("INSERT INTO LookupGender (GenderId, Description) VALUES (?, 'child')", { id });
            });
        for (QFuture<void> &w : writes) {
            auto wait = [](QFuture<void> f) -> QCoro::Task<void> { co_await f; };
            runSync(wait(std::move(w)));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("done\n");
    return 0;
}
