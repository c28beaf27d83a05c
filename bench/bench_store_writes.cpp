// How long the GUI thread stalls while the app state is written to the file
// secure store, on a disk as slow as the caller makes it. Run it under
//
//     strace -f -qq -o /dev/null -e trace=fdatasync -e inject=fdatasync:delay_exit=100000 bench_store_writes
//
// to make each fdatasync 100 ms slower (an SD card, an eMMC, a network home
// folder). A 5 ms heartbeat on the GUI thread, with a window shown, measures
// how late it came, during:
//   - a first download: WaitModel::download against the stand-in server
//     serving a generated school (the track-3 sync, then the school chosen);
//   - check-ins: for each, the app-state writes of the scan page opening and
//     of the sync run the check-in starts (backgroundSync(1));
//   - the same app-state writes alone, without the sync runs.
// Target: no stall over 50 ms. Prints; asserts nothing.
//
//     bench_store_writes [people] [check-ins]
#include "bench_figures.h"
#include "bench_heartbeat.h"
#include "core/app_state.h"
#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "data/school_data.h"
#include "data/server_answers.h"
#include "db/sqlite_manager.h"
#include "platform/secure_store.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "sync/sync_service.h"
#include "sync/sync_singleton.h"
#include "ui/pages/main/wait_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr const char *kToken = "bench-token";
constexpr int kBeatMs = 5;

// The longest stalls of the GUI thread during one phase.
void printStalls(const char *phase, qint64 ms, const std::vector<double> &late)
{
    const long over = long(late.end() - std::upper_bound(late.begin(), late.end(), 50.0));
    std::printf("%-16s %6lld ms: longest GUI stall %6.1f ms, p99 %5.1f ms, %ld stalls over 50 ms (target: none)\n",
        phase, static_cast<long long>(ms), late.back(), percentile(late, 99), over);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QApplication app(argc, argv);
    SchoolDataOptions options;
    options.people = argc >= 2 ? qMax(100, atoi(argv[1])) : 1000;
    const int checkIns = argc >= 3 ? qMax(1, atoi(argv[2])) : 50;

    StandInServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    server.setAccount("bench", "bench", kToken, "2099-01-01T00:00:00Z");
    server.loadData(serverAnswers(generateSchoolData(options)));
    FFDevEnvironmentValues::instance().ApiRoot = server.root();

    QTemporaryDir dir;
    runSync(SQLiteManager::instance().initialize(dir.filePath("assets/sqlite_db_files/varnrosteladb.db")));
    runSync(SQLiteManager::instance().setupDatabase());
    FFAppState &state = FFAppState::instance();
    runSync(state.initializePersistedState(makeFileSecureStore(dir.filePath("secure_store.json"))));
    state.setToken(QString::fromLatin1(kToken));
    state.setExpires(QStringLiteral("2099-01-01T00:00:00Z"));
    state.updateLoginDetailsStruct([](LoginDetailsStruct &d) {
        d.Username = QStringLiteral("bench");
        d.Password = QStringLiteral("bench");
    });
    runSync(state.waitForWrites());
    SyncSingleton::instance().setOnlineCheck([] { return true; });

    QWidget window;
    window.resize(800, 600);
    window.show();
    QCoreApplication::processEvents();
    Heartbeat heart(kBeatMs);
    QElapsedTimer clock;

    WaitModel model;
    clock.start();
    heart.start();
    runSync(model.download([] { return true; }));
    runSync(state.waitForWrites());
    printStalls("first download", clock.elapsed(), heart.stop());

    clock.start();
    heart.start();
    for (int i = 0; i < checkIns; ++i) {
        // The scan page forgets a camera's code on opening; the check-in's sync ends with its own write.
        state.deleteScannedCodeV2();
        state.setScannedCodeV2(QString());
        runSync(backgroundSync(1));
    }
    runSync(state.waitForWrites());
    printStalls(QString::asprintf("%d check-ins", checkIns).toLatin1().constData(), clock.elapsed(), heart.stop());

    clock.start();
    heart.start();
    for (int i = 0; i < checkIns; ++i) {
        state.deleteScannedCodeV2();
        state.setScannedCodeV2(QString());
        state.setInitialUploadFinished(true);
        // A while between check-ins, as at the kiosk, the event loop running.
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    }
    runSync(state.waitForWrites());
    printStalls("their writes only", clock.elapsed(), heart.stop());

    runSync(SyncSingleton::instance().pause()).reset();
    runSync(SQLiteManager::instance().close());
    return 0;
}
