#pragma once

#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "db/sqlite_manager.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"

#include <QString>
#include <QTemporaryDir>

// The application's database file inside `dir`, opened and migrated by the
// process's manager.
inline QString openAppDatabase(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("assets/sqlite_db_files/varnrosteladb.db"));
    runSync(SQLiteManager::instance().initialize(path));
    runSync(SQLiteManager::instance().setupDatabase());
    return path;
}

// The stand-in server listening with one account whose token runs far into
// the future, as the application's "ApiRoot".
inline bool serveAccount(StandInServer &server, const QString &user, const QString &password, const QString &token,
    int httpTimeoutSeconds)
{
    if (!server.listen())
        return false;
    server.setAccount(user, password, token, QStringLiteral("2099-01-01T00:00:00Z"));
    FFDevEnvironmentValues::instance().ApiRoot = server.root();
    InstallationSettings::instance().httpTimeoutSeconds = httpTimeoutSeconds;
    return true;
}
