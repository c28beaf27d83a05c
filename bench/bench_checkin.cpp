// Times one barcode check-in at the kiosk on a generated school of 10,000
// people: from Enter in the code field of "BarcodeScan" to the success sheet
// having been painted (the lookup, "Profile" opening, its query, the
// allowance checks, the write and the painting, through the database worker
// and the real widgets, with the student's photo and the sounds on), beside
// the bare time of the same queries and write run directly on a connection,
// for another person, right after each kiosk check-in. Prints; asserts nothing.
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
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <optional>
#include <cstdio>
#include <vector>

namespace {
// Sees the end of each event's handling, so that the clock stops once the
// event that painted the sheet (and the rest of the window with it) is done.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;
    QPointer<QWidget> sheet;
    bool sheetPainted = false;
    std::optional<qint64> paintedAt; // ns on `clock`
    QElapsedTimer *clock = nullptr;

    // With ROSTELA_BENCH_BREAKDOWN set: the time of each outermost event
    // between Enter and the painted sheet, by receiver class and event type.
    bool breakdown = qEnvironmentVariableIsSet("ROSTELA_BENCH_BREAKDOWN");
    std::map<QByteArray, double> spent;
    std::map<QByteArray, int> times;

    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool window = breakdown && clock && clock->isValid() && !paintedAt;
        // Outermost events, and every paint event on its own.
        const bool timed = window && (m_depth == 0 || event->type() == QEvent::Paint);
        QByteArray key;
        if (timed)
            key = (m_depth == 0 ? "" : "  paint of ") + QByteArray(receiver->metaObject()->className()) + " "
                + QByteArray::number(int(event->type()));
        QElapsedTimer own;
        own.start();
        ++m_depth;
        if (event->type() == QEvent::Paint && sheet && receiver == sheet.data())
            sheetPainted = true;
        const bool handled = QApplication::notify(receiver, event);
        if (--m_depth == 0 && sheetPainted && !paintedAt && clock)
            paintedAt = clock->nsecsElapsed();
        if (timed) {
            spent[key] += double(own.nsecsElapsed()) / 1e6;
            ++times[key];
        }
        return handled;
    }

private:
    int m_depth = 0;
};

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
    BenchApplication app(argc, argv);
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
        // Long enough for the sheet to be painted before it closes.
        s.MessageDisplayTime = "1 seconds";
        // As a kiosk runs: the success sound and the student's photo on.
        s.SoundOptionsEnabled = true;
        s.PersonImage = true;
    });
    (void)TesselFonts::ensureLoaded();
    ProfileModel::setSyncRequestHook([](int) {});
    double shownAt = 0;
    QElapsedTimer sample;
    setResultSheetObserver([&](ResultSheet *sheet) {
        shownAt = double(sample.nsecsElapsed()) / 1e6;
        app.sheet = sheet;
    });

    QWidget window;
    window.resize(1280, 900);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    FFRouter *router = createRouter(&window);
    layout->addWidget(router);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);

    // The bare path: the same statements for a person of the other half,
    // directly on a connection. It runs right after each kiosk check-in, so
    // both writes meet the disk alike (about a sheet's time after the last).
    std::vector<double> bare;
    auto bareCheckIn = [&](const Candidate &c) {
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
    };

    // The kiosk path: the first half of the candidates.
    std::vector<double> kiosk, toProfile, toShown;
    double profileAt = 0;
    app.clock = &sample;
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
        app.sheet = nullptr;
        app.sheetPainted = false;
        app.paintedAt.reset();
        sample.start();
        QTest::keyClick(scan->codeField(), Qt::Key_Return);
        if (!waitFor([&] { return app.paintedAt.has_value(); })) {
            const QList<KioskAlert *> alerts = openKioskAlerts(&window);
            std::printf("no success sheet for person %lld (%s; %s)\n", candidates[i].personId,
                qPrintable(router->currentRouteName()),
                alerts.isEmpty() ? "no alert" : qPrintable(alerts.last()->text()));
            return 1;
        }
        kiosk.push_back(double(*app.paintedAt) / 1e6);
        toProfile.push_back(profileAt);
        toShown.push_back(shownAt);
        waitFor([&] { return router->currentRouteName() == "BarcodeScan" && openResultSheets(&window).isEmpty(); });
        bareCheckIn(candidates[n + i]);
    }

    const qint64 written = raw->scalar("SELECT COUNT(*) FROM Attendance WHERE SessionDate = ? AND Attended = 1 "
                                       "AND SyncComplete = 0",
                                  { today })
                               .toLongLong();
    const Stats k = stats(kiosk), b = stats(bare), p = stats(toProfile), sh = stats(toShown);
    std::printf("school of %d people; %d check-ins at the kiosk, %d bare; %lld attendance rows written\n", people,
        int(kiosk.size()), int(bare.size()), written);
    std::printf(
        "Enter -> success sheet painted (kiosk): median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", k.median, k.p90, k.max);
    std::printf("  of which Enter -> sheet shown:       median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", sh.median,
        sh.p90, sh.max);
    std::printf("  of which Enter -> \"Profile\" built:   median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", p.median,
        p.p90, p.max);
    std::printf(
        "bare queries + write (same steps):    median %7.2f ms  p90 %7.2f ms  max %7.2f ms\n", b.median, b.p90, b.max);
    std::printf("ratio kiosk / bare (medians): %.2f (target <= 5); target <= 100 ms in all: %s\n",
        k.median / b.median, k.max <= 100 ? "met" : (k.p90 <= 100 ? "met at p90, not at max" : "NOT met"));

    if (app.breakdown) {
        std::vector<std::pair<double, QByteArray>> rows;
        for (const auto &[key, ms] : app.spent)
            rows.emplace_back(ms / double(kiosk.size()), key);
        std::sort(rows.rbegin(), rows.rend());
        std::printf("where the kiosk's time went (ms and events per check-in; receiver class, event type):\n");
        for (size_t i = 0; i < std::min<size_t>(rows.size(), 25); ++i)
            std::printf("  %7.2f %5.1f  %s\n", rows[i].first, double(app.times[rows[i].second]) / double(kiosk.size()),
                rows[i].second.constData());
    }

    setResultSheetObserver({});
    ProfileModel::setSyncRequestHook({});
    delete router;
    runSync(SQLiteManager::instance().close());
    Clock::setInstance(nullptr);
    return 0;
}
