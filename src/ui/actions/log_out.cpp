/*
 * Logs the user out. It first asks for confirmation, with a stronger warning when data still waits
 * for upload. It then drops the credentials, stops sync, empties the database, resets the app
 * state and opens the Login page. The database hooks come from whatever setLogOutDatabase
 * installed, filled in from the SQLiteManager defaults. A failed clearing is kept until
 * takeLogOutClearFailure collects it.
 */
#include "ui/actions/log_out.h"

#include "core/app_state.h"
#include "core/error_reporting.h"
#include "db/sqlite_manager.h"
#include "sync/sync_service.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/components/kept_copy_texts.h"
#include "ui/components/snack_bar.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QPointer>
#include <utility>

namespace {
// A function-local static, empty until setLogOutDatabase fills it.
LogOutDatabase &installed()
{
    static LogOutDatabase db;
    return db;
}

std::optional<EmptyingFailure> &lastClearFailure()
{
    static std::optional<EmptyingFailure> failure;
    return failure;
}

// If either of the first two hooks is missing, the whole default set is used. A missing stopSync
// alone is filled from the default.
LogOutDatabase database()
{
    LogOutDatabase db = installed();
    const LogOutDatabase manager = LogOutDatabase::fromManager();
    if (!db.anyDataToUpload || !db.clearDatabase)
        db = manager;
    if (!db.stopSync)
        db.stopSync = manager.stopSync;
    return db;
}
}

LogOutDatabase LogOutDatabase::fromManager()
{
    return { []() { return SQLiteManager::instance().anyDataWaitingInTables(); },
        []() { return SQLiteManager::instance().clearDatabase(DestructiveStep::LogOutClear); },
        []() -> QCoro::Task<std::shared_ptr<void>> {
            // The unique_ptr turns into shared_ptr<void>, which still runs SyncPause's own
            // destructor when the last holder lets go.
            QCoro::Task<std::unique_ptr<SyncPause>> stopping = stopSyncForLogOut();
            std::shared_ptr<SyncPause> pause = co_await stopping;
            co_return pause;
        } };
}

void setLogOutDatabase(LogOutDatabase db)
{
    installed() = std::move(db);
}

EmptyingFailure EmptyingFailure::of(const std::exception &e)
{
    EmptyingFailure failure;
    failure.trouble = troubleOf(e);
    // Another program's lock is met before the copy: that is no failed copy.
    failure.copyFailed = dynamic_cast<const NothingDestroyed *>(&e) && failure.trouble != DatabaseTrouble::inUse;
    failure.why = QString::fromUtf8(e.what());
    return failure;
}

std::optional<EmptyingFailure> takeLogOutClearFailure()
{
    // Returns the stored failure and empties the slot, so a second call gets nullopt.
    return std::exchange(lastClearFailure(), std::nullopt);
}

QCoro::Task<void> logOut(QWidget *context)
{
    // The widget may be destroyed during any await below, and the QPointer then reads null.
    QPointer<QWidget> ctx(context);
    const LogOutDatabase db = database();

    bool pending = true;
    try {
        pending = co_await db.anyDataToUpload();
    } catch (...) {
        // Unknown is treated as pending: the stronger warning is the safe one.
        reportError(reportFromCurrentException({ QStringLiteral("Production") }, QStringLiteral("logOut")));
    }
    // A context destroyed during the check ends the log-out before any dialog opens.
    if (!ctx)
        co_return;

    const bool confirmed = pending
        ? co_await ConfirmDialog::ask(ctx, QStringLiteral("LogOutDialog"), QStringLiteral("Pending Data Uploads"),
            QStringLiteral("Logging out will lose the pending upload data. You may "
                           "want to connect to the internet and sync before "
                           "proceeding. Do you want to continue?"),
            QStringLiteral("Cancel"), QStringLiteral("Log Out"))
        : co_await ConfirmDialog::ask(ctx, QStringLiteral("LogOutDialog"), QStringLiteral("About to Log Out"),
            QStringLiteral("Logging out will delete all current data. Do you wish "
                           "to proceed?"),
            QStringLiteral("Cancel"), QStringLiteral("Log Out"));
    if (!confirmed)
        co_return;

    FFAppState &state = FFAppState::instance();
    state.deleteToken();
    state.setToken(QString());
    state.deleteExpires();
    state.setExpires(QString());
    state.updateLoginDetailsStruct([](LoginDetailsStruct &d) {
        d.Password.reset();
        d.Username.reset();
    });
    state.shouldStopSync = true;

    // The credentials are gone already; stopping at a failure below would
    // strand the device signed out but not on the sign-in page, which clears
    // the database again when no user name is stored.
    std::shared_ptr<void> syncHeld;
    try {
        // Nothing of the old account may be written after the clear.
        syncHeld = co_await db.stopSync();
    } catch (...) {
        reportError(reportFromCurrentException({ QStringLiteral("Production") }, QStringLiteral("logOut stopSync")));
    }
    QList<GuardOutcome> kept;
    bool cleared = false;
    // Reset before the attempt, so an earlier run's failure is not reported for this one.
    lastClearFailure().reset();
    // The database is cleared only when stopSync returned a holder. A throw or a null holder skips
    // the clearing.
    if (syncHeld) {
        try {
            kept = co_await db.clearDatabase();
            cleared = true;
        } catch (const std::exception &e) {
            lastClearFailure() = EmptyingFailure::of(e);
            reportError(
                reportFromCurrentException({ QStringLiteral("Production") }, QStringLiteral("logOut clearDatabase")));
        } catch (...) {
            reportError(
                reportFromCurrentException({ QStringLiteral("Production") }, QStringLiteral("logOut clearDatabase")));
        }
    }
    // A clearing that failed resets nothing: the sign-in page, which finds
    // the device signed out, empties it (and only then resets the app state),
    // and lets nobody sign in until that is done.
    if (cleared)
        co_await clearAppState();
    // The sync pause ends only after the clearing and the app-state reset.
    syncHeld.reset();

    // The router is found from the context if it still lives, otherwise from the global instance.
    FFRouter *router = ctx ? FFRouter::of(ctx) : FFRouter::instance();
    if (!router) {
        qCWarning(lcUi) << "No router to open the sign-in page after log-out";
        co_return;
    }
    router->push(QStringLiteral("Login"));
    // The snack bar shows the first kept outcome only.
    if (!kept.isEmpty())
        showSnackBar(router->currentPage(), KeptCopyTexts::kept(kept.constFirst()), 8000,
            TesselTheme::of(router).primaryText(), TesselTheme::of(router).secondaryBackground());
}

QCoro::Task<void> clearAppState()
{
    FFAppState &s = FFAppState::instance();
    // The app state is set back to fixed values inside one update, including clearing the token
    // and the client id and re-enabling sync.
    s.update([&s] {
        s.setCrossAxisCount(6);
        s.setDay(1);
        s.setMonth(1);
        s.crossTrainingSessionOnly = true;
        s.setScannedCodeV2(QString());
        s.setClientId(0);
        s.setCompanyLogo(QString());
        s.setClientName(QString());
        s.setToken(QString());
        s.shouldStopSync = false;
        s.setInitialUploadFinished(false);
    });
    s.update();
    co_return;
}
