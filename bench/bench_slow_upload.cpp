// A large note sent to a server that reads it slowly: how many whole copies
// the server received over a few sync runs, and how long each run took.
//
// The stand-in server sits behind a relay on 127.0.0.1 that takes the
// kiosk's bytes at a set pace through small buffers (tests/support
// SlowReader), so what the kiosk has written waits in its own socket buffers
// as on a slow link. The device holds one student note of the given size;
// each run is a track-2 sync. After the runs, whatever is still on its way
// is let through and the copies are counted. Prints; asserts nothing.
//
//     bench_slow_upload [note KB] [pace KB/s] [HttpTimeoutSeconds] [runs]
//     (defaults: 600 20 5 3)
#include "bench_load.h"
#include "core/app_state.h"
#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "support/app_database.h"
#include "support/run_sync.h"
#include "support/signed_in_device.h"
#include "support/slow_reader.h"
#include "support/stand_in_server.h"
#include "sync/sync_service.h"
#include "sync/sync_singleton.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

constexpr const char *kUser = "bench";
constexpr const char *kPassword = "bench-pw";
constexpr const char *kToken = "bench-token";

qsizetype copiesOf(const StandInServer &server, const QByteArray &note)
{
    qsizetype copies = 0;
    for (const RecordedRequest &r : server.requestsTo("POST", QStringLiteral("/api/person/5/note")))
        copies += r.body.contains(note) ? 1 : 0;
    return copies;
}

qint64 noteState()
{
    QFuture<QVariant> state = SQLiteManager::instance().run(
        [](SqliteDatabase &db) { return db.scalar("SELECT SyncComplete FROM StudentNote"); });
    while (!state.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return state.result().toLongLong();
}

int argOr(int index, int fallback)
{
    const QStringList args = QCoreApplication::arguments();
    bool ok = false;
    const int v = index < args.size() ? args.at(index).toInt(&ok) : 0;
    return ok && v > 0 ? v : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int noteKb = argOr(1, 600);
    const int paceKb = argOr(2, 20);
    const int timeoutSeconds = argOr(3, 5);
    const int runs = argOr(4, 3);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    openAppDatabase(dir);
    StandInServer server;
    if (!serveAccount(server, kUser, kPassword, kToken, timeoutSeconds))
        return 1;
    signInDevice(kUser, kPassword, kToken);
    FFAppState &state = FFAppState::instance();
    state.shouldStopSync = false;
    SyncSingleton::instance().setOnlineCheck([] { return true; });

    SlowReader reader(server.port(), qint64(paceKb) * 1024);
    if (!reader.listen())
        return 1;
    FFDevEnvironmentValues::instance().ApiRoot = reader.root();
    const QString note(noteKb * 1024, QLatin1Char('n'));
    QFuture<void> seeded = SQLiteManager::instance().run([note](SqliteDatabase &db) {
        db.execute("INSERT INTO StudentNote VALUES (5, 3, '2026-12-15T10:00:00', ?, 'kiosk', 0)", { note });
    });
    while (!seeded.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    std::printf("note %d KB, read at %d KB/s, HttpTimeoutSeconds %d, %d runs; load average before: %s\n", noteKb,
        paceKb, timeoutSeconds, runs, qPrintable(loadAverage()));
    const QByteArray body = note.toUtf8();
    for (int run = 1; run <= runs; ++run) {
        QElapsedTimer took;
        took.start();
        runSync(backgroundSync(2));
        std::printf("run %d: %.1f s, note state %lld, whole copies at the server so far %lld, bytes read %lld\n", run,
            double(took.elapsed()) / 1000.0, static_cast<long long>(noteState()),
            static_cast<long long>(copiesOf(server, body)), static_cast<long long>(reader.bytesRead()));
        std::fflush(stdout);
    }
    // Whatever is still on its way reaches the server before the copies are counted.
    reader.takeEverything();
    QDeadlineTimer bound(60000);
    while (!reader.settled() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    std::printf("whole copies the server received: %lld (requests %lld); load average after: %s\n",
        static_cast<long long>(copiesOf(server, body)),
        static_cast<long long>(server.requestsTo("POST", QStringLiteral("/api/person/5/note")).size()),
        qPrintable(loadAverage()));
    SyncSingleton::instance().setOnlineCheck({});
    runSync(SyncSingleton::instance().pause()).reset();
    runSync(SQLiteManager::instance().close());
    return 0;
}
