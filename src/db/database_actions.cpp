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
    QCoro::Task<QList<GuardOutcome>> t = SQLiteManager::instance().clearDatabase(DestructiveStep::LogOutClear);
    const QList<GuardOutcome> outcomes = co_await t;
    QStringList kept;
    for (const GuardOutcome &outcome : outcomes)
        kept << outcome.keptPath;
    co_return kept;
}

QCoro::Task<FFUploadedFile> getDatabaseBackupFile()
{
    QCoro::Task<FFUploadedFile> t = SQLiteManager::instance().getDatabaseBackupFile();
    co_return co_await t;
}
