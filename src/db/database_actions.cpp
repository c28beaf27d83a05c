#include "db/database_actions.h"

#include "db/sqlite_manager.h"

QCoro::Task<void> setupDatabase()
{
    // The query indexes come with it: they change no table and no version,
    // so they follow every migration (and come back after one that rebuilt a table).
    QCoro::Task<GuardOutcome> t = SQLiteManager::instance().setupDatabase();
    co_await t;
}

QCoro::Task<bool> anyDataToUpload()
{
    QCoro::Task<bool> t = SQLiteManager::instance().anyDataToUpload();
    co_return co_await t;
}

QCoro::Task<QStringList> clearDatabase()
{
    QCoro::Task<QStringList> t = SQLiteManager::instance().clearDatabase(DestructiveStep::LogOutClear);
    co_return co_await t;
}

QCoro::Task<FFUploadedFile> getDatabaseBackupFile()
{
    QCoro::Task<FFUploadedFile> t = SQLiteManager::instance().getDatabaseBackupFile();
    co_return co_await t;
}
