#include "app/background_entry.h"
#include "app/rostela_application.h"
#include "app/startup.h"
#include "app/startup_timing.h"
#include "core/app_scope.h"
#include "core/async.h"
#include "core/constants.h"
#include "platform/termination_request.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    startup_timing::mark("main");
    // The background task runs in a process of its own, without any window.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--background-task") == 0) {
            QCoreApplication app(argc, argv);
            return runBackgroundEntry(QCoreApplication::arguments());
        }
    }

    RostelaApplication app(argc, argv);
    startup_timing::mark("application made");
    startup_timing::watchFirstFrame();
    // Goes before the application object: players, sockets and replies end while it still exists.
    AppScope scope;
    // Stopped by the system (a shutdown, a service manager): end the ordinary way.
    // exit(), not quit(): quit() first asks the windows to close, and a kiosk
    // page answers a close request with the PIN lock.
    installTerminationRequestHandler([] { QCoreApplication::exit(0); });
    QApplication::setApplicationName(QStringLiteral("Rostela"));
    QApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
    bool failed = false;
    auto start = [](bool &failed) -> QCoro::Task<void> {
        try {
            co_await runStartup();
        } catch (const std::exception &e) {
            QTextStream(stderr) << "Start-up failed: " << e.what() << Qt::endl;
            failed = true;
            QCoreApplication::exit(1);
        }
    };
    start(failed);
    if (failed)
        return 1;
    return app.exec();
}
