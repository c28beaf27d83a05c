// The database worker against bare SQLite, side by side in one run:
//  1. a 10,000-row REPLACE batch through SQLiteManager against bare prepared
//     sqlite3 inserts of the same rows (target: within 1.5x);
//  2. setupDatabase on a file already at version 20 (target: under 20 ms).
#include "bench_figures.h"
#include "db/schema.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kRows = 10000;
constexpr int kRounds = 7;
constexpr const char *kReplace
    = "REPLACE INTO Person (PersonId, RoleId, GenderId, FirstName, Surname, Email, Status, EmailOptIn, PhoneOptIn, "
      "SyncComplete) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

struct PersonRow
{
    qint64 id;
    std::string first, surname, email;
};

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

QCoro::Task<void> awaitVoid(QFuture<void> f)
{
    co_await f;
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Bare C API: one transaction, one prepared statement, values bound from plain strings.
double bareInserts(const QString &path, const std::vector<PersonRow> &rows)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr), db);
    const auto start = Clock::now();
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    sqlite3_stmt *st = nullptr;
    check(sqlite3_prepare_v2(db, kReplace, -1, &st, nullptr), db);
    for (const PersonRow &r : rows) {
        sqlite3_bind_int64(st, 1, r.id);
        sqlite3_bind_int64(st, 2, 14);
        sqlite3_bind_int64(st, 3, 1);
        sqlite3_bind_text(st, 4, r.first.data(), int(r.first.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 5, r.surname.data(), int(r.surname.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 6, r.email.data(), int(r.email.size()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 7, 1);
        sqlite3_bind_int64(st, 8, 0);
        sqlite3_bind_int64(st, 9, 1);
        sqlite3_bind_int64(st, 10, 1);
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const auto elapsed = Clock::now() - start;
    sqlite3_close_v2(db);
    return ms(elapsed);
}

// Through the manager: the rows as the application holds them (Qt values),
// one batch job on the worker, awaited.
double managerBatch(SQLiteManager &manager, const std::vector<PersonRow> &rows)
{
    QList<QVariantList> values;
    values.reserve(kRows);
    for (const PersonRow &r : rows)
        values << QVariantList { r.id, 14, 1, QString::fromStdString(r.first), QString::fromStdString(r.surname),
            QString::fromStdString(r.email), 1, 0, 1, 1 };
    const auto start = Clock::now();
    runSync(awaitVoid(manager.executeBatch(kReplace, std::move(values))));
    return ms(Clock::now() - start);
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString managed = dir.filePath("managed.db");
    const QString bare = dir.filePath("bare.db");

    SQLiteManager manager;
    runSync(manager.initialize(bare));
    runSync(manager.setupDatabase());
    runSync(manager.initialize(managed));
    runSync(manager.setupDatabase());

    std::vector<PersonRow> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back({ i + 1, "First" + std::to_string(i), "Surname O'Neil " + std::to_string(i),
            "person" + std::to_string(i) + "@example.org" });

    std::vector<double> bareTimes, managerTimes;
    for (int round = 0; round < kRounds; ++round) {
        // Alternating, so both see the same machine state; each round replaces the rows of the last.
        bareTimes.push_back(bareInserts(bare, rows));
        managerTimes.push_back(managerBatch(manager, rows));
    }
    const double b = median(bareTimes), m = median(managerTimes);
    std::printf("REPLACE batch of %d rows (median of %d): bare sqlite3 %.2f ms, SQLiteManager %.2f ms, ratio %.2fx "
                "(target <= 1.50x)\n",
        kRows, kRounds, b, m, m / b);

    std::vector<double> setupTimes;
    for (int i = 0; i < 21; ++i) {
        const auto start = Clock::now();
        runSync(manager.setupDatabase());
        setupTimes.push_back(ms(Clock::now() - start));
    }
    std::printf("setupDatabase on a version-20 file (median of 21): %.3f ms (target < 20 ms)\n", median(setupTimes));
    return 0;
}
