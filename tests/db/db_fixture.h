#pragma once

#include "db/schema.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/run_sync.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Awaits a job's future in a nested event loop (rethrowing what the job threw).
template <typename T> QCoro::Task<T> awaitFuture(QFuture<T> f)
{
    co_return co_await f;
}
inline QCoro::Task<void> awaitFuture(QFuture<void> f)
{
    co_await f;
}
template <typename T> T runSync(QFuture<T> f)
{
    return runSync(awaitFuture(std::move(f)));
}
inline void runSync(QFuture<void> f)
{
    runSync(awaitFuture(std::move(f)));
}

// A real database file in a temporary folder, with a manager of its own
// (its own worker and connection) per test.
class DbFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("assets/sqlite_db_files/varnrosteladb.db"));
        m_manager = std::make_unique<SQLiteManager>();
    }

    void TearDown() override { m_manager.reset(); }

    void openAndSetUp()
    {
        runSync(m_manager->initialize(m_path));
        runSync(m_manager->setupDatabase());
    }

    // A second connection from the test thread, for fixtures and checks.
    std::unique_ptr<SqliteDatabase> raw() { return SqliteDatabase::open(m_path); }

    qint64 count(const char *sql) { return raw()->scalar(sql).toLongLong(); }

    SQLiteManager &db() { return *m_manager; }

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<SQLiteManager> m_manager;
};
