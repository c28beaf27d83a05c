#pragma once

#include "api_test_fixture.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/run_sync.h"

#include <QTemporaryDir>

// The stand-in server plus the process's database manager on a fresh file.
class ApiDbTest : public ApiServerTest
{
protected:
    void SetUp() override
    {
        ApiServerTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath("db/varnrosteladb.db");
        runSync(SQLiteManager::instance().initialize(m_path));
        runSync(SQLiteManager::instance().setupDatabase());
    }
    void TearDown() override
    {
        runSync(SQLiteManager::instance().close());
        ApiServerTest::TearDown();
    }

    // A second connection of the test's own, for checks.
    QList<SqliteRow> rows(const char *sql) { return SqliteDatabase::open(m_path)->query(sql); }

    QTemporaryDir m_dir;
    QString m_path;
};
