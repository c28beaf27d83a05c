#include "app/background_entry.h"

#include "core/app_scope.h"
#include "core/app_state.h"
#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "app/startup.h"
#include "sync/sync_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>
#include <stdexcept>

namespace {
const QStringList kTaskNames = {QStringLiteral("com-varn-attendanceSync"), QStringLiteral("com-varn-attendanceSyncNow"),
                                QStringLiteral("iOSPerformFetch")};

int trackFromInput(const std::optional<QJsonObject> &input)
{
    if (!input || !input->contains(QLatin1String("track")))
        return 1;
    const QJsonValue v = input->value(QLatin1String("track"));
    const double d = v.toDouble();
    if (!v.isDouble() || d != static_cast<int>(d))
        throw std::runtime_error("the input's \"track\" is not an integer");
    return static_cast<int>(d);
}

QCoro::Task<int> runAndExit(QString name, std::optional<QJsonObject> input)
{
    try {
        co_await callbackDispatcher(name, std::move(input));
        co_return 0;
    } catch (const std::exception &e) {
        QTextStream(stderr) << "Background task " << name << " failed: " << e.what() << Qt::endl;
        co_return 1;
    }
}
}

QCoro::Task<bool> callbackDispatcher(QString taskName, std::optional<QJsonObject> inputData)
{
    if (!kTaskNames.contains(taskName))
        co_return true;
    try {
        InstallationSettings::instance().load();
        co_await FFDevEnvironmentValues::instance().initialize();
        co_await openDatabase();
        co_await FFAppState::instance().initializePersistedState(createSecureStore());
        const int track = trackFromInput(inputData);
        // This process ends after its one run: a run refused by the lock is not tried again here.
        SyncSingleton::instance().setRetryWhenLockFrees(false);
        QTextStream(stdout) << "Background task " << taskName << ": sync of track " << track << Qt::endl;
        const int failedBefore = SyncSingleton::instance().failedRuns();
        co_await backgroundSync(track);
        co_await syncIdle(); // the clean-up it started ends before the process does
        // A run that ended in an error (a damaged file, a failed write) is no
        // success for the scheduler that started the task.
        if (SyncSingleton::instance().failedRuns() != failedBefore)
            throw std::runtime_error("the sync run failed");
    } catch (const std::exception &e) {
        throw std::runtime_error(std::string("Background task failed: ") + e.what());
    }
    co_return true;
}

int runBackgroundEntry(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--background-task"));
    if (at < 0 || at + 1 >= arguments.size()) {
        QTextStream(stderr) << "usage: rostela --background-task NAME [--input JSON]" << Qt::endl;
        return 2;
    }
    const QString name = arguments.at(at + 1);
    if (!kTaskNames.contains(name))
        return 0;
    // The entry owns its scope, so every caller of it (the application, a
    // test's child process) waits for the last store writes at its end.
    AppScope scope;
    std::optional<QJsonObject> input;
    const qsizetype inputAt = arguments.indexOf(QStringLiteral("--input"));
    if (inputAt >= 0) {
        if (inputAt + 1 >= arguments.size()) {
            QTextStream(stderr) << "--input needs a JSON object" << Qt::endl;
            return 2;
        }
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(arguments.at(inputAt + 1).toUtf8(), &err);
        if (!doc.isObject()) {
            QTextStream(stderr) << "--input is not a JSON object: "
                                << (err.error == QJsonParseError::NoError ? QStringLiteral("not an object") : err.errorString())
                                << Qt::endl;
            return 2;
        }
        input = doc.object();
    }
    int exitCode = 1;
    bool done = false;
    auto task = runAndExit(name, std::move(input));
    task.then([&](int code) {
        exitCode = code;
        done = true;
        QCoreApplication::exit(code);
    });
    if (!done)
        QCoreApplication::exec();
    return exitCode;
}
