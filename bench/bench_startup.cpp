// Start to first frame of the kiosk beside a bare Qt window (bench_startup_bare)
// shown the same way, in turns in one run. Each start is a process of its
// own, timed from its start until it prints that a frame has been painted
// (ROSTELA_STARTUP_TIMING=exit, which also makes the kiosk print each
// start-up step, shown here as medians). Two frames are timed: the first
// frame on screen, and the first frame once the interface has started (after
// the last awaited start-up step); a kiosk that prints only the first took
// them as one. Cold: the first start in a new folder (no database yet);
// warm: the next start in the same folder. Prints; asserts nothing.
// Usage: bench_startup [runs] [another kiosk executable, timed in the same turns]

#include "bench_figures.h"
#include "bench_load.h"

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
    double interfaceFrameMs = -1;
    QList<QPair<QByteArray, double>> steps;
};

// Starts `program` in `folder` and waits until it ends after its frames.
Run start(const QString &program, const QString &folder, const QString &assets)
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
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (run.firstFrameMs < 0 && out.contains(" first frame\n"))
            run.firstFrameMs = now;
        if (run.interfaceFrameMs < 0 && out.contains(" interface frame\n"))
            run.interfaceFrameMs = now;
    });
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, [&] {
        child.kill();
        loop.quit();
    });
    clock.start();
    child.start(program, {});
    loop.exec();
    out += child.readAllStandardOutput();
    if (run.interfaceFrameMs < 0)
        run.interfaceFrameMs = run.firstFrameMs;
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

// One kiosk's rounds.
struct Kiosk
{
    QString program;
    QByteArray name;
    std::vector<double> coldFirst, coldInterface, warmFirst, warmInterface;
    QMap<QByteArray, std::vector<double>> coldSteps, warmSteps;
    QList<QByteArray> order;

    // False when a start showed no frame.
    bool startTwice(const QString &folder, const QString &assets, bool counted)
    {
        const Run cold = start(program, folder, assets);
        const Run warm = start(program, folder, assets);
        if (cold.firstFrameMs < 0 || warm.firstFrameMs < 0) {
            std::printf("%s showed no frame within 30 s\n", name.constData());
            return false;
        }
        if (!counted)
            return true;
        coldFirst.push_back(cold.firstFrameMs);
        coldInterface.push_back(cold.interfaceFrameMs);
        warmFirst.push_back(warm.firstFrameMs);
        warmInterface.push_back(warm.interfaceFrameMs);
        for (const auto &[what, ms] : cold.steps) {
            if (!order.contains(what))
                order.append(what);
            coldSteps[what].push_back(ms);
        }
        for (const auto &[what, ms] : warm.steps)
            warmSteps[what].push_back(ms);
        return true;
    }

    void print(double bare) const
    {
        const auto row = [bare](const char *what, const std::vector<double> &v) {
            std::printf("  %-28s %6.0f ms (p90 %4.0f)  %.2fx bare\n", what, median(v), percentile(v, 90),
                median(v) / bare);
        };
        std::printf("%s:\n", name.constData());
        row("cold, first frame", coldFirst);
        row("cold, interface's frame", coldInterface);
        row("warm, first frame", warmFirst);
        row("warm, interface's frame", warmInterface);
        std::printf("  its steps, ms from its main() (medians, cold / warm):\n");
        for (const QByteArray &what : order)
            std::printf("    %8.1f %8.1f  %s\n", median(coldSteps[what]),
                warmSteps.contains(what) ? median(warmSteps[what]) : -1.0, what.constData());
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 9;
    const QString bareWindow = QStringLiteral(BARE_WINDOW_EXECUTABLE);
    std::vector<Kiosk> kiosks(argc >= 3 ? 2 : 1);
    kiosks[0].program = QStringLiteral(ROSTELA_EXECUTABLE);
    kiosks[0].name = "this kiosk";
    if (argc >= 3) {
        kiosks[1].program = QString::fromLocal8Bit(argv[2]);
        kiosks[1].name = "the other kiosk (" + QByteArray(argv[2]) + ")";
    }

    QTemporaryDir dir;
    const QString assets = installationAssets(dir);
    if (assets.isEmpty())
        return 1;

    const QString loadBefore = loadAverage();
    std::vector<double> bareTimes;
    for (int i = 0; i <= runs; ++i) {
        const bool counted = i > 0; // the first round warms the disk caches
        const QString bareFolder = dir.filePath(QStringLiteral("bare%1").arg(i));
        QDir().mkpath(bareFolder);
        const Run bare = start(bareWindow, bareFolder, assets);
        if (counted && bare.firstFrameMs >= 0)
            bareTimes.push_back(bare.firstFrameMs);
        // The kiosks in turns, the first of them alternating, each in a new folder.
        for (size_t k = 0; k < kiosks.size(); ++k) {
            Kiosk &kiosk = kiosks[(k + size_t(i)) % kiosks.size()];
            const QString folder = dir.filePath(QStringLiteral("start%1-%2").arg(i).arg(k));
            QDir().mkpath(folder);
            if (!kiosk.startTwice(folder, assets, counted))
                return 1;
        }
    }
    const double bare = median(bareTimes);
    std::printf("Start to frame (median of %d rounds, p90), load average %s before, %s after\n", runs,
        qPrintable(loadBefore), qPrintable(loadAverage()));
    std::printf("bare Qt window: %.0f ms (p90 %.0f)\n", bare, percentile(bareTimes, 90));
    for (const Kiosk &kiosk : kiosks)
        kiosk.print(bare);
    std::printf("target: kiosk cold first frame <= 2x bare, <= 500 ms\n");
    return 0;
}
