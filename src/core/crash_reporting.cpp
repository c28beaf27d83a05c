#include "core/crash_reporting.h"

#include "core/app_scope.h"
#include "core/app_state.h"
#include "core/constants.h"
#include "core/error_reporting.h"
#include "core/installation_settings.h"
#include "core/crash_reporter.h"
#include "platform/network_reachability.h"

#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

namespace {
QPointer<CrashReporter> s_reporter;
}

CrashReporter *crashReporter()
{
    return s_reporter;
}

QCoro::Task<void> setupRaygunReport()
{
    const InstallationSettings &settings = InstallationSettings::instance();
    CrashReporter::Config config;
    config.apiKey = settings.crashReportingApiKey;
    config.endpoint = settings.crashReportingEndpoint;
    config.version = QString::fromLatin1(kAppVersion);
    config.storeDirectory =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/crash_reports");
    delete s_reporter;
    s_reporter = new CrashReporter(config, AppScope::object());

    s_reporter->setFilter([](const CrashReporter::Report &r) {
        return r.className != QLatin1String("NetworkImageLoadException");
    });
    // Set once, here: a later sign-in under another name keeps this one for the run.
    s_reporter->setUserIdentifier(FFAppState::instance().LoginDetails().username());

    // The network's state comes from a backend loaded for it (a plugin, a
    // bus): that load waits for the loop's next turn, where the start waits
    // for its database anyway, instead of holding up the steps after this one.
    QTimer::singleShot(0, s_reporter, [] {
        QObject::connect(&NetworkReachability::instance(), &NetworkReachability::becameOnline, s_reporter,
                         [] { s_reporter->sendStored(); });
        if (NetworkReachability::instance().isOnline())
            s_reporter->sendStored();
    });

    setErrorSink([](const ErrorReport &e) {
        if (s_reporter)
            s_reporter->send({e.className, e.message, e.stackTrace, e.tags, e.customData});
    });
    co_return;
}
