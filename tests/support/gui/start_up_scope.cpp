/*
 * Resets the process's shared state to that of a new process, both when a StartUpScope begins and
 * when it ends. The scope also puts back the working directory and the asset-folder variable a
 * test may change. The member initialisers record these before the constructor resets anything and
 * moves into the test's folder. The destructor resets again and then puts both back.
 */
#include "support/gui/start_up_scope.h"

#include "core/app_scope.h"
#include "core/clock.h"
#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "db/sqlite_manager.h"
#include "support/app_state_reset.h"
#include "support/run_sync.h"
#include "sync/push_hub.h"
#include "sync/sync_singleton.h"
#include "ui/actions/log_out.h"
#include "ui/tessel/nav/ff_router.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QWidget>

namespace {
const char *const kAssetDir = "ROSTELA_ASSET_DIR";
}

void deleteLeftoverWindows()
{
    // Only parentless top-level widgets are taken, because a widget with a parent is deleted along
    // with it.
    QList<QPointer<QWidget>> left;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parent())
            left.append(w);
    for (const QPointer<QWidget> &w : left)
        delete w.data(); // null when an earlier one took it along
    // Deleting widgets can post deferred deletes, and draining them here makes sure none of them
    // outlives this call.
    AppScope::drainDeferredDeletes();
}

StartUpScope::StartUpScope(const QString &workingDirectory)
    : m_workingDirectoryBefore(QDir::currentPath())
    , m_hadAssetDir(qEnvironmentVariableIsSet(kAssetDir))
    , m_assetDirBefore(qgetenv(kAssetDir))
{
    putProcessStateBack();
    QDir::setCurrent(workingDirectory);
}

StartUpScope::~StartUpScope()
{
    putProcessStateBack();
    QDir::setCurrent(m_workingDirectoryBefore);
    // If the variable was not set before, it is unset again rather than set to empty, so code that
    // checks whether it is set sees what it saw before.
    if (m_hadAssetDir)
        qputenv(kAssetDir, m_assetDirBefore);
    else
        qunsetenv(kAssetDir);
}

void putProcessStateBack()
{
    // Pages first: they may still ask for data while they go.
    deleteLeftoverWindows();
    // The pause is awaited to its end, and the handle it returns is dropped at once.
    runSync(SyncSingleton::instance().pause()).reset();
    // Only push hubs that are direct children of the app scope object are deleted here. Their
    // deferred deletes run on the next line.
    if (QObject *scope = AppScope::object())
        for (PushHub *hub : scope->findChildren<PushHub *>(QString(), Qt::FindDirectChildrenOnly))
            delete hub;
    AppScope::drainDeferredDeletes();
    resetAppState();
    // The database closes after the pages, the sync run and the hubs are gone, because each of
    // them may still queue work on it.
    runSync(SQLiteManager::instance().close());
    Clock::setInstance(nullptr);
    // A log-out's failed clearing is for the sign-in page it opened, not a later test's.
    takeLogOutClearFailure();
    InstallationSettings::instance() = InstallationSettings();
    FFDevEnvironmentValues::instance() = FFDevEnvironmentValues();
    FFRouter::setOptionURLReflectsImperativeAPIs(false);
}
