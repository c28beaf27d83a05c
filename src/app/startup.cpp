#include "app/startup.h"

#include "app/app_logging.h"
#include "app/root_window.h"
#include "app/startup_timing.h"
#include "core/app_scope.h"
#include "core/app_state.h"
#include "core/async.h"
#include "core/crash_reporting.h"
#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "db/sqlite_manager.h"
#include "platform/background_scheduler.h"
#include "platform/keep_awake.h"
#include "platform/secure_store.h"
#include "sync/sync_service.h"
#include "ui/actions/log_out.h"
#include "ui/components/kept_copy_texts.h"
#include "ui/media/media_module.h"
#include "ui/pages/main/initial_page.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_theme.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include <QStandardPaths>
#include <optional>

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

namespace {
// How the local data came up: ready (with what the page says, if anything),
// held by another program, or unusable (with the reason and its kind).
struct DatabaseStart
{
    enum class State { Ready, InUse, Unusable } state = State::Ready;
    QString text;
    DatabaseTrouble trouble = DatabaseTrouble::other;
};

DatabaseStart classify(const std::exception &e)
{
    const DatabaseTrouble trouble = troubleOf(e);
    if (trouble == DatabaseTrouble::inUse)
        return { DatabaseStart::State::InUse, QString::fromUtf8(e.what()), trouble };
    // The entry check or a step would have destroyed rows it could not keep.
    if (dynamic_cast<const NothingDestroyed *>(&e))
        return { DatabaseStart::State::Unusable, KeptCopyTexts::notKeptReason(QString::fromUtf8(e.what())), trouble };
    return { DatabaseStart::State::Unusable, QString::fromUtf8(e.what()), trouble };
}

QCoro::Task<QString> setUpSchema()
{
    QCoro::Task<GuardOutcome> setting = SQLiteManager::instance().setupDatabase();
    const GuardOutcome outcome = co_await setting;
    co_return outcome.keptPath.isEmpty() ? QString() : KeptCopyTexts::kept(outcome);
}

QCoro::Task<void> startSyncing()
{
    co_await setupDataUpdate();
    startup_timing::mark("data update");
    co_await setupSignalr();
    startup_timing::mark("push hub");
}
}

QCoro::Task<void> runStartup()
{
    // Read beside the first steps, for the window shown after the theme's.
    prepareSplashImage();
    FFRouter::setOptionURLReflectsImperativeAPIs(true);
    InstallationSettings::instance().load();
    co_await FFDevEnvironmentValues::instance().initialize();
    startup_timing::mark("settings read");
    // A database that cannot be opened or set up stops no start: the window
    // then says so and offers to start again with a new one. One that another
    // program holds is waited for.
    DatabaseStart database;
    try {
        co_await openDatabase();
        startup_timing::mark("database opened");
    } catch (const std::exception &e) {
        database = classify(e);
    }
    co_await TesselTheme::initialize();
    startup_timing::mark("theme");
    // From here the window shows the splash, in the theme just read, while
    // the later steps run; the interface itself (the router, the splash's two
    // seconds) starts only after the last awaited step, below.
    s_rootWindow = new RootWindow(RootWindow::Launch {});
    // The window and its pages end with the application's scope, while the
    // application and its event machinery still exist.
    if (QObject *scope = AppScope::object())
        QObject::connect(scope, &QObject::destroyed, s_rootWindow, [] { delete s_rootWindow; });
    s_rootWindow->show();
    startup_timing::mark("splash shown");
    // The schema's set-up runs on the database's thread from now, beside the
    // splash's first frame, the app state and crash reporting; it is waited
    // for at its step.
    std::optional<QCoro::Task<QString>> schema;
    if (database.state == DatabaseStart::State::Ready)
        schema.emplace(setUpSchema());
    co_await FFAppState::instance().initializePersistedState(createSecureStore());
    startup_timing::mark("app state read");
    co_await setupRaygunReport();
    startup_timing::mark("crash reporting");
    if (schema) {
        try {
            QCoro::Task<QString> &pending = *schema;
            database.text = co_await pending;
            startup_timing::mark("database set up");
        } catch (const std::exception &e) {
            database = classify(e);
        }
    }
    co_await setupScreenSleep();
    startup_timing::mark("screen sleep");
    if (database.state == DatabaseStart::State::Ready)
        co_await startSyncing();
    // A platform without a scheduler must not stop the start.
    fireAndForget(registerBackgroundTask(), QStringLiteral("background task registration"));
    if (!s_rootWindow)
        co_return; // the application ended while the steps ran
    switch (database.state) {
    case DatabaseStart::State::Unusable:
        qCWarning(lcApp).noquote() << QStringLiteral("The local database could not be opened: ") + database.text;
        s_rootWindow->showDatabaseProblem(RootWindow::DatabaseProblem { database.text, database.trouble,
            [trouble = database.trouble] { return startAgainWithNewDatabase(trouble); } });
        break;
    case DatabaseStart::State::InUse:
        qCWarning(lcApp).noquote() << QStringLiteral("The local database is in use by another program: ")
                + database.text;
        s_rootWindow->showDatabaseProblem(RootWindow::DatabaseProblem { database.text, database.trouble,
            [] { return startAgainWithNewDatabase(DatabaseTrouble::other); }, continueWhenDatabaseFree });
        break;
    case DatabaseStart::State::Ready:
        s_rootWindow->startInterface();
        if (!database.text.isEmpty())
            s_rootWindow->showNotice(database.text);
        break;
    }
    // Damage found later (a query, a write, a sync step) is met as at start:
    // the staff see the page of a damaged file, which can keep it aside.
    SQLiteManager::instance().setDamageListener([](const QString &reason) {
        if (!s_rootWindow)
            return;
        qCWarning(lcApp).noquote() << QStringLiteral("The local database is damaged: ") + reason;
        s_rootWindow->showDatabaseProblem(RootWindow::DatabaseProblem { reason, DatabaseTrouble::damaged,
            [] { return startAgainWithNewDatabase(DatabaseTrouble::damaged); } });
    });
    startup_timing::interfaceStarted();
    // The sounds' and the camera's libraries, loaded while the kiosk waits for its first scan.
    media_module::loadAhead();
}

QCoro::Task<QString> continueWhenDatabaseFree()
{
    SQLiteManager &db = SQLiteManager::instance();
    QString notice;
    for (;;) {
        try {
            // Each try waits up to the busy timeout for the other program.
            if (!db.isInitialized())
                co_await openDatabase();
            notice = co_await setUpSchema();
            break;
        } catch (const DatabaseError &e) {
            if (!e.fileInUse())
                throw;
        }
        QCoro::Task<void> pause = delay(0.5);
        co_await pause;
    }
    qCInfo(lcApp) << "The local database is free again; the start goes on";
    co_await startSyncing();
    co_return notice;
}

QCoro::Task<QString> startAgainWithNewDatabase(DatabaseTrouble trouble)
{
    SQLiteManager &db = SQLiteManager::instance();
    // Nothing of a sync under way may write into the file as it goes, or into the new one.
    QCoro::Task<std::unique_ptr<SyncPause>> pausing = stopSyncForLogOut();
    std::unique_ptr<SyncPause> pause = co_await pausing;
    QCoro::Task<QString> moving = db.moveFileAside(SQLiteManager::defaultDatabasePath());
    const QString kept = co_await moving;
    co_await db.initialize();
    co_await setUpSchema();
    co_await clearAppState();
    pause.reset();
    co_await startSyncing();
    co_return kept.isEmpty() ? QString() : KeptCopyTexts::movedAside(kept, trouble);
}
