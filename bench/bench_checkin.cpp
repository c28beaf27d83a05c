// Times one barcode check-in at the kiosk on a generated school of 10,000
// people: from Enter in the code field of "BarcodeScan" to the success sheet
// being shown (the lookup, "Profile" opening, its query, the allowance
// checks and the write, through the database worker and the real widgets),
// beside the bare time of the same queries and write run directly on a
// connection. Prints; asserts nothing.
// Usage: bench_checkin [people] [check-ins]

#include "app/app_routes.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "data/school_data.h"
#include "db/queries/checkin_queries.h"
#include "db/queries/local_writes.h"
#include "db/schema.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "ui/components/result_sheet.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/profile_model.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/tessel/tessel_theme.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
struct Candidate
{
    qint64 personId;
    QString code;
    qint64 sessionId;
    qint64 sessionType;
};

// Waits on the event loop until done() or the timeout.
bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void runSync(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

// Whether the check-in would pass the allowance rules (so the success sheet shows).
bool allowed(SqliteDatabase &db, const Candidate &c, const QString &today)
{
    if (c.sessionType != 2)
        return true;
    const auto rows = performPackagesLogicSessionAllowed(db, c.personId, today, c.sessionId);
    if (!rows.isEmpty())
        return rows.first().value("Availability").toLongLong() >= 1;
    const auto open = performPackagesLogicNonSessionAllowed(db, c.personId, today);
    return open.isEmpty() || open.first().value("Availability").toLongLong() >= 1;
}

struct Stats
{
    double median, p90, max;
};

Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return { v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 9 / 10)], v.back() };
}
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.*=false");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int people = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    const int wanted = argc > 2 ? std::max(3, atoi(argv[2])) : 40;

    QTemporaryDir dir;
    const QString path = dir.filePath("assets/sqlite_db_files/varnrosteladb.db");
    auto raw = SqliteDatabase::open(path);
    performSetupDatabase(*raw);
    SchoolDataOptions options;
    options.people = people;
    const SchoolData data = generateSchoolData(options);
    writeSchoolData(*raw, data);
    FixedClock clock(data.options.now);
    Clock::setInstance(&clock);
    const QString today = data.options.now.date().toString("yyyy-MM-dd");
    const qint64 clientId = 1;

    // People of school 1 with a barcode and exactly one session to check in to, which the rules allow.
    QList<Candidate> candidates;
    for (const SqliteRow &r : raw->query("SELECT b.PersonId, MIN(b.Barcode) AS Code FROM Barcode b "
                                         "JOIN ClientPerson cp ON cp.PersonId = b.PersonId AND cp.ClientId = ? "
                                         "GROUP BY b.PersonId ORDER BY b.PersonId",
             { clientId })) {
        const qint64 id = r.value("PersonId").toLongLong();
        const QString code = r.value("Code").toString();
        if (performQryScanBarcode(*raw, code).first().value("PersonId").toLongLong() != id)
            continue;
        const auto sessions = performQryProfile(*raw, clientId, 0, id, data.options.now);
        if (sessions.size() != 1 || !isEligible(sessions.first()))
            continue;
        const Candidate c { id, code, sessions.first().value("SessionId").toLongLong(),
            sessions.first().value("SessionType").toLongLong() };
        if (allowed(*raw, c, today))
            candidates.append(c);
        if (candidates.size() >= 2 * wanted)
            break;
    }
    if (candidates.size() < 6) {
        std::printf("too few people to check in (%lld)\n", qlonglong(candidates.size()));
        return 1;
    }
    const int n = int(candidates.size() / 2);

    runSync(SQLiteManager::instance().initialize(path));
    FFAppState &state = FFAppState::instance();
    state.setClientId(int(clientId));
    state.updateSettingsStruct([](SettingsStruct &s) {
        s.MessageDisplayTime = "0 seconds";
        s.SoundOptionsEnabled = false;
        s.PersonImage = false;
    });
    (void)TesselFonts::ensureLoaded();
    ProfileModel::setSyncRequestHook([](int) {});
    bool sheetShown = false;
    setResultSheetObserver([&](ResultSheet *) { sheetShown = true; });

    QWidget window;
    window.resize(1280, 900);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    FFRouter *router = createRouter(&window);
    layout->addWidget(router);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);

    // The kiosk path: the first half of the candidates.
    std::vector<double> kiosk, toProfile;
    QElapsedTimer sample;
    double profileAt = 0;
    QObject::connect(router, &FFRouter::locationChanged, router, [&](const QString &location) {
        if (location.startsWith("/profile"))
            profileAt = double(sample.nsecsElapsed()) / 1e6;
    });
    for (int i = 0; i < n; ++i) {
        // Earlier check-ins may have filled this person's session meanwhile.
        const auto still = performQryProfile(*raw, clientId, 0, candidates[i].personId, data.options.now);
        if (still.size() != 1 || !isEligible(still.first()))
            continue;
        router->go("BarcodeScan", { { "locationId", "0" } });
        waitFor([&] { return qobject_cast<BarcodeScanWidget *>(router->currentPage()) != nullptr; });
        auto *scan = qobject_cast<BarcodeScanWidget *>(router->currentPage());
        QApplication::processEvents();
        scan->codeField()->setText(candidates[i].code);
        sheetShown = false;
        QElapsedTimer &t = sample;
        t.start();
        QTest::keyClick(scan->codeField(), Qt::Key_Return);
        if (!waitFor([&] { return sheetShown; })) {
            const QList<KioskAlert *> alerts = openKioskAlerts(&window);
            std::printf("no success sheet for person %lld (%s; %s)\n", candidates[i].personId,
                qPrintable(router->currentRouteName()),
                alerts.isEmpty() ? "no alert" : qPrintable(alerts.last()->text()));
            return 1;
        }
        kiosk.push_back(double(t.nsecsElapsed()) / 1e6);
        toProfile.push_back(profileAt);
        waitFor([&] { return router->currentRouteName() == "BarcodeScan" && openResultSheets(&window).isEmpty(); });
    }

    // The bare path: the same statements for the other half, directly on a connection.
    std::vector<double> bare;
    for (int i = n; i < 2 * n; ++i) {
        const Candidate &c = candidates[i];
        QElapsedTimer t;
        t.start();
        const auto found = performQryScanBarcode(*raw, c.code);
        const auto sessions = performQryProfile(*raw, clientId, 0, found.first().value("PersonId").toLongLong());
        const auto clients = performGetClients(*raw, clientId);
        if (clients.first().value("AllowOvertraining").toLongLong() != 1 && c.sessionType == 2) {
            if (performPackagesLogicSessionAllowed(*raw, c.personId, today, c.sessionId).isEmpty())
                (void)performPackagesLogicNonSessionAllowed(*raw, c.personId, today);
        }
        performMarkAttendance(*raw, 1, c.personId, today, sessions.first().value("SessionId").toLongLong());
        bare.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    const qint64 written = raw->scalar("SELECT COUNT(*) FROM Attendance WHERE SessionDate = ? AND Attended = 1 "
                                       "AND SyncComplete = 0",
                                  { today })
                               .toLongLong();
    const Stats k = stats(kiosk), b = stats(bare), p = stats(toProfile);
    std::printf("school of %d people; %d check-ins at the kiosk, %d bare; %lld attendance rows written\n", people,
        int(kiosk.size()), n, written);
    std::printf(
        "Enter -> success sheet shown (kiosk): median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", k.median, k.p90, k.max);
    std::printf("  of which Enter -> \"Profile\" built:   median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", p.median,
        p.p90, p.max);
    std::printf(
        "bare queries + write (same steps):    median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", b.median, b.p90, b.max);
    std::printf("ratio kiosk / bare (medians): %.2f; target <= 100 ms in all: %s\n", k.median / b.median,
        k.max <= 100 ? "met" : (k.p90 <= 100 ? "met at p90, not at max" : "NOT met"));

    setResultSheetObserver({});
    ProfileModel::setSyncRequestHook({});
    delete router;
    runSync(SQLiteManager::instance().close());
    Clock::setInstance(nullptr);
    return 0;
}
