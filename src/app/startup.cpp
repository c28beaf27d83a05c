#include "app/startup.h"

#include "app/app_logging.h"
#include "app/root_window.h"
#include "app/startup_timing.h"
#include "core/app_scope.h"
#include "core/app_state.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/crash_reporting.h"
#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "db/database_actions.h"
#include "db/sqlite_manager.h"
#include "platform/background_scheduler.h"
#include "platform/keep_awake.h"
#include "platform/secure_store.h"
#include "sync/sync_service.h"
#include "ui/actions/log_out.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_theme.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>

std::shared_ptr<SecureStore> createSecureStore()
{
    const InstallationSettings &s = InstallationSettings::instance();
    if (s.secureStore == InstallationSettings::SecureStoreBackend::File) {
        QString path = s.secureStoreFile;
        if (path.isEmpty())
            path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/secure_store.json");
        return makeFileSecureStore(path);
    }
    return makeKeychainSecureStore(QStringLiteral("Rostela"));
}

QCoro::Task<void> openDatabase()
{
    co_await SQLiteManager::instance().initialize();
}

namespace {
QCoro::Task<void> setupScreenSleep()
{
    co_await screenSleep(FFAppState::instance().Settings().screenAwake());
}

QCoro::Task<void> registerBackgroundTask()
{
    BackgroundScheduler &scheduler = BackgroundScheduler::instance();
    scheduler.initialize(QCoreApplication::applicationFilePath());
    BackgroundScheduler::PeriodicTask task;
    task.uniqueName = QStringLiteral("com-varn-attendanceSync");
    task.taskName = QStringLiteral("com-varn-attendanceSync");
    task.frequency = std::chrono::hours(1);
    task.initialDelay = std::chrono::hours(1);
    task.inputData = QJsonObject{{QStringLiteral("track"), 3}};
    scheduler.registerPeriodicTask(task);
    co_return;
}

QPointer<RootWindow> s_rootWindow;
}

QCoro::Task<void> runStartup()
{
    FFRouter::setOptionURLReflectsImperativeAPIs(true);
    InstallationSettings::instance().load();
    co_await FFDevEnvironmentValues::instance().initialize();
    startup_timing::mark("settings read");
    // A database that cannot be opened or set up stops no start: the window
    // then says so and offers to start again with a new one.
    std::optional<QString> databaseProblem;
    try {
        co_await openDatabase();
        startup_timing::mark("database opened");
    } catch (const std::exception &e) {
        databaseProblem = QString::fromUtf8(e.what());
    }
    co_await TesselTheme::initialize();
    startup_timing::mark("theme");
    co_await FFAppState::instance().initializePersistedState(createSecureStore());
    startup_timing::mark("app state read");
    co_await setupRaygunReport();
    startup_timing::mark("crash reporting");
    if (!databaseProblem) {
        try {
            co_await setupDatabase();
            startup_timing::mark("database set up");
        } catch (const std::exception &e) {
            databaseProblem = QString::fromUtf8(e.what());
        }
    }
    co_await setupScreenSleep();
    startup_timing::mark("screen sleep");
    if (!databaseProblem) {
        co_await setupDataUpdate();
        startup_timing::mark("data update");
        co_await setupSignalr();
        startup_timing::mark("push hub");
    }
    // A platform without a scheduler must not stop the start.
    fireAndForget(registerBackgroundTask(), QStringLiteral("background task registration"));
    if (databaseProblem) {
        qCWarning(lcApp).noquote() << QStringLiteral("The local database could not be opened: ") + *databaseProblem;
        s_rootWindow = new RootWindow(RootWindow::DatabaseProblem { *databaseProblem, startAgainWithNewDatabase });
    } else {
        s_rootWindow = new RootWindow;
    }
    // The window and its pages end with the application's scope, while the
    // application and its event machinery still exist.
    if (QObject *scope = AppScope::object())
        QObject::connect(scope, &QObject::destroyed, s_rootWindow, [] { delete s_rootWindow; });
    startup_timing::mark("root window built");
    s_rootWindow->show();
    startup_timing::mark("root window shown");
}

QCoro::Task<void> startAgainWithNewDatabase()
{
    SQLiteManager &db = SQLiteManager::instance();
    co_await db.close();
    const QString path = SQLiteManager::defaultDatabasePath();
    if (QFileInfo::exists(path)) {
        const QString kept = keptAsidePath(path, Clock::instance().nowLocal());
        if (!QFile::rename(path, kept))
            throw std::runtime_error(("the file could not be moved to " + kept).toStdString());
        qCWarning(lcApp).noquote() << QStringLiteral("The damaged database was kept as ") + kept;
        // A journal left beside it belongs to the damaged file.
        QFile::rename(path + QStringLiteral("-journal"), kept + QStringLiteral("-journal"));
    }
    co_await db.initialize();
    co_await setupDatabase();
    co_await clearAppState();
    co_await setupDataUpdate();
    co_await setupSignalr();
}
