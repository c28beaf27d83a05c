// Start to first frame of the kiosk in a new folder (no database yet), beside
// a bare Qt window (bench_startup_bare) shown the same way, in turns in one
// run. Each start is a process of its own; the time runs from its start until
// it prints that its first frame has been painted (ROSTELA_STARTUP_TIMING=exit,
// which also makes the kiosk print each start-up step, shown here as
// medians). Prints; asserts nothing.
// Usage: bench_startup [runs]

#include "bench_figures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Run
{
    double firstFrameMs = -1;
    QList<QPair<QByteArray, double>> steps;
};

// Starts `program` in `folder` and waits for its first frame.
Run start(const QString &program, const QStringList &arguments, const QString &folder, const QString &assets)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ROSTELA_STARTUP_TIMING", "exit");
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ROSTELA_ASSET_DIR", assets);
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(folder);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    Run run;
    QByteArray out;
    QEventLoop loop;
    QElapsedTimer clock;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &loop, [&] {
        out += child.readAllStandardOutput();
        if (run.firstFrameMs < 0 && out.contains(" first frame\n"))
            run.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    });
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, [&] {
        child.kill();
        loop.quit();
    });
    clock.start();
    child.start(program, arguments);
    loop.exec();
    out += child.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() >= 3 && parts[0] == "startup")
            run.steps.append({ line.mid(parts[0].size() + parts[1].size() + 2), parts[1].toDouble() });
    }
    return run;
}

// The installation's assets in `dir`: the environment of the build and a
// file secure store. Empty when they cannot be written.
QString installationAssets(const QTemporaryDir &dir)
{
    const QString assets = dir.filePath("assets");
    QDir().mkpath(assets + "/environment_values");
    QFile::copy(QStringLiteral(ROSTELA_ENVIRONMENT_FILE), assets + "/environment_values/environment.json");
    QFile settings(assets + "/environment_values/installation.json");
    if (!settings.open(QIODevice::WriteOnly))
        return {};
    settings.write(QStringLiteral("{ \"SecureStore\": \"file\", \"SecureStoreFile\": \"%1\" }")
                       .arg(dir.filePath("secure_store.json"))
                       .toUtf8());
    return assets;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 9;
    const QString kiosk = QStringLiteral(ROSTELA_EXECUTABLE);
    const QString bareWindow = QStringLiteral(BARE_WINDOW_EXECUTABLE);

    QTemporaryDir dir;
    const QString assets = installationAssets(dir);
    if (assets.isEmpty())
        return 1;

    std::vector<double> kioskTimes, bareTimes;
    QMap<QByteArray, std::vector<double>> steps;
    QList<QByteArray> order;
    for (int i = 0; i <= runs; ++i) {
        // A new folder for each start: no database, as on a new device.
        const QString folder = dir.filePath(QStringLiteral("start%1").arg(i));
        QDir().mkpath(folder);
        const Run bare = start(bareWindow, {}, folder, assets);
        const Run k = start(kiosk, {}, folder, assets);
        if (i == 0)
            continue; // the first of each warms the disk caches
        if (bare.firstFrameMs >= 0)
            bareTimes.push_back(bare.firstFrameMs);
        if (k.firstFrameMs < 0) {
            std::printf("the kiosk showed no frame within 30 s\n");
            return 1;
        }
        kioskTimes.push_back(k.firstFrameMs);
        for (const auto &[what, ms] : k.steps) {
            if (!steps.contains(what))
                order.append(what);
            steps[what].push_back(ms);
        }
    }
    std::printf(
        "Start to first frame in a new folder (median of %d, p90): kiosk %.0f ms (%.0f), bare Qt window %.0f ms "
        "(%.0f); ratio %.2f (target: kiosk <= 500 ms)\n",
        runs, median(kioskTimes), percentile(kioskTimes, 90), median(bareTimes), percentile(bareTimes, 90),
        median(kioskTimes) / median(bareTimes));
    std::printf("the kiosk's steps, ms from its main() (medians):\n");
    for (const QByteArray &what : order)
        std::printf("  %8.1f  %s\n", median(steps[what]), what.constData());
    return 0;
}
