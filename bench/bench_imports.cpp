// A full first download against bare SQLite, side by side in one run.
//
// The generated school (10,000 people by default, with its sessions, bookings
// and attendance) is served by the stand-in server on loopback. A child
// process of this program starts the kiosk as its main() does (offscreen, a
// 1280x800 window), signs in on its "Login" page and taps "Proceed" on
// "Wait": the track-3 sync into an empty database, then Home. It reports the
// time and processor time from the tap to Home opened, its peak resident
// memory, and how late a 5 ms heartbeat timer on its GUI thread came (the
// longest stall and the 99th percentile). Beside it this process parses the
// very same JSON bodies and inserts the same rows with bare prepared sqlite3
// statements, with the same commits (one per page of people, one per hundred
// attendance records, one per other answer).
// Each round runs the bare download and then the kiosk's, and each ratio is
// the median of the rounds' own ratios (an odd number of rounds, so the
// median is one round's), since the disk's pace moves from one minute to the
// next; the processor-time ratio moves far less with it than the wall-time
// one. The stand-in sends the same bytes the bare side parses.
// Targets: wall and processor time each <= 1.3x the bare run's; peak
// resident memory <= 180 MB at 100,000 people; no stall of the GUI thread
// over 50 ms. Prints; asserts nothing.
//
//     bench_imports [people] [rounds]
//
// Instructions, which no load moves: the bare side's with
//     valgrind --tool=callgrind --instr-atstart=no bench_imports 10000 1
// and the kiosk's with
//     ROSTELA_BENCH_CHILD_WRAPPER="valgrind --tool=callgrind --instr-atstart=no" bench_imports 10000 1
// (each counts its timed part alone, on all its threads).
#include "bench_figures.h"
#include "bench_heartbeat.h"
#include "app/root_window.h"
#include "app/rostela_application.h"
#include "app/startup.h"
#include "core/app_scope.h"
#include "core/app_state.h"
#include "core/environment_values.h"
#include "core/installation_settings.h"
#include "data/school_data.h"
#include "data/server_answers.h"
#include "db/schema.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/memory_secure_store.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "sync/sync_service.h"
#include "sync/sync_singleton.h"
#include "ui/pages/main/home_widget.h"
#include "ui/pages/main/login_widget.h"
#include "ui/pages/main/wait_widget.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/nav/ff_router.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sqlite3.h>
#if defined(__unix__)
#include <sys/resource.h>
#include <unistd.h>
#endif
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif
#include <vector>

namespace {

constexpr const char *kToken = "bench-token";
// The heartbeat of the child's GUI thread; a beat later than this is a stall.
constexpr int kBeatMs = 5;
// The most the child waits for one step of its road (a sign-in, the first
// download): only a bound for a child that went wrong, long enough under valgrind.
constexpr int kStepLimitMs = 60 * 60 * 1000;

// VmHWM of this process image: getrusage's ru_maxrss would also count the
// parent's pages that the forked child held before its exec.
long peakRssKb()
{
#if defined(__linux__)
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
#endif
    return -1;
}

// Processor time of this process so far, all its threads, in ms (-1 where
// not known): unlike the wall time it barely moves when the machine is busy.
// The system's part (writes, syncs to the disk, sockets) apart.
struct CpuTimes
{
    double totalMs = -1;
    double systemMs = -1;
    CpuTimes operator-(const CpuTimes &o) const { return { totalMs - o.totalMs, systemMs - o.systemMs }; }
};

CpuTimes cpuTimes()
{
#if defined(__unix__)
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return { ms(usage.ru_utime) + ms(usage.ru_stime), ms(usage.ru_stime) };
#else
    return {};
#endif
}

// ---- the child: the application itself, started as main() starts it

// The installation the child starts with, in `folder` (its asset folder and
// working directory): the stand-in as its server, a file secure store.
void writeInstallation(const QString &folder, const QString &root)
{
    QDir(folder).mkpath(QStringLiteral("assets/environment_values"));
    const auto write = [&](const char *name, const QJsonObject &o) {
        QFile f(QDir(folder).filePath(QStringLiteral("assets/environment_values/") + QLatin1String(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", name);
            std::exit(1);
        }
    };
    write("environment.json",
        QJsonObject { { "ApiRoot", root }, { "QRLandingPage", root + "/checkin" }, { "kelvoRoot", root } });
    write("installation.json",
        QJsonObject { { "DefaultAppPin", "1357" }, { "SecureStore", "file" },
            { "SecureStoreFile", QDir(folder).filePath(QStringLiteral("secure_store.json")) } });
}

// Runs the event loop until `done`, or ends the child after saying what it
// waited for. An event loop, not QTest::qWaitFor, which sleeps between its
// turns and so would hold back every resumption of the download.
void waitOrEnd(const char *what, const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(10);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        std::fprintf(stderr, "the child waited in vain for %s\n", what);
        std::exit(1);
    });
    limit.start(kStepLimitMs);
    if (!done())
        loop.exec();
}

FFRouter *rootRouter()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *root = qobject_cast<RootWindow *>(w); root && root->isVisible())
            return root->router();
    return nullptr;
}

// The page of type Page the router shows (the sign-in page is shown inside
// the first route's), once it has opened.
template <typename Page> Page *shownPage()
{
    FFRouter *router = rootRouter();
    QWidget *current = router ? router->currentPage() : nullptr;
    if (!current)
        return nullptr;
    auto *page = qobject_cast<Page *>(current);
    if (!page)
        page = current->findChild<Page *>();
    return page && page->isVisible() && page->openingDone() ? page : nullptr;
}

// Runs the event loop until Home has opened, woken by the router and the
// page rather than by a quick timer of its own: the wait costs the kiosk
// next to nothing.
void waitForHome()
{
    FFRouter *router = rootRouter();
    QEventLoop loop;
    const auto look = [&] {
        if (shownPage<HomeWidget>())
            loop.quit();
        else if (auto *home = qobject_cast<HomeWidget *>(router->currentPage()))
            QObject::connect(home, &HomeWidget::openingFinished, &loop, &QEventLoop::quit, Qt::UniqueConnection);
    };
    QObject::connect(router, &FFRouter::locationChanged, &loop, look);
    // A slow look besides, should the page come after the router's word.
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, &loop, look);
    again.start(200);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [] {
        std::fprintf(stderr, "the child waited in vain for Home after the first download\n");
        std::exit(1);
    });
    limit.start(kStepLimitMs);
    look();
    if (!shownPage<HomeWidget>())
        loop.exec();
}

// Processor time of each thread of this process so far, in ms, by thread id
// (with its name): where the kiosk's time goes (ROSTELA_BENCH_THREADS=1).
std::map<QString, std::pair<QString, CpuTimes>> threadTimes()
{
    std::map<QString, std::pair<QString, CpuTimes>> out;
#if defined(__linux__)
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || fields.size() < 13)
            continue;
        const double user = fields[11].toDouble() * tick, system = fields[12].toDouble() * tick;
        out[task] = { QString::fromUtf8(line.mid(open + 1, close - open - 1)), { user + system, system } };
    }
#endif
    return out;
}

void printThreadTimes(const std::map<QString, std::pair<QString, CpuTimes>> &before)
{
    std::map<QString, CpuTimes> byName;
    for (const auto &[task, named] : threadTimes()) {
        const auto was = before.find(task);
        const CpuTimes spent = was == before.end() ? named.second : named.second - was->second.second;
        CpuTimes &sum = byName[named.first];
        sum.totalMs = std::max(0.0, sum.totalMs) + spent.totalMs;
        sum.systemMs = std::max(0.0, sum.systemMs) + spent.systemMs;
    }
    for (const auto &[name, spent] : byName)
        if (spent.totalMs > 0)
            std::fprintf(stderr, "  thread %s: %.0f ms (system %.0f)\n", qPrintable(name), spent.totalMs, spent.systemMs);
}

struct Proceeded
{
    qint64 ms = 0;
    CpuTimes cpu;
    std::vector<double> late; // the heartbeat's, sorted
    double longestAtMs = 0; // when the longest stall ended, from the tap
};

// The timed part: from the tap on "Proceed" to Home opened, with the first
// download in between; under callgrind (--instr-atstart=no) the instructions
// of this part alone are counted, on every thread.
Proceeded proceedToHome()
{
    Heartbeat heart(kBeatMs);
    const bool byThread = qEnvironmentVariableIsSet("ROSTELA_BENCH_THREADS");
    const auto threadsBefore = byThread ? threadTimes() : std::map<QString, std::pair<QString, CpuTimes>> {};
    const CpuTimes cpuBefore = cpuTimes();
    QElapsedTimer timer;
    timer.start();
    heart.start();
    CALLGRIND_START_INSTRUMENTATION;
    QTest::mouseClick(
        shownPage<WaitWidget>()->findChild<FFButtonWidget *>(QStringLiteral("WaitProceed")), Qt::LeftButton);
    waitForHome();
    CALLGRIND_STOP_INSTRUMENTATION;
    Proceeded out;
    out.ms = timer.elapsed();
    out.cpu = cpuTimes() - cpuBefore;
    out.late = heart.stop();
    out.longestAtMs = heart.longestAtMs();
    if (byThread)
        printThreadTimes(threadsBefore);
    return out;
}

// The kiosk's own start and its sign-in page, then "Proceed" on "Wait".
int runClient(int argc, char **argv)
{
    RostelaApplication app(argc, argv);
    AppScope scope;
    QApplication::setApplicationName(QStringLiteral("Rostela"));
    QCoro::Task<void> started = runStartup();

    waitOrEnd("the sign-in page", [] { return shownPage<LoginWidget>() != nullptr; });
    auto *login = shownPage<LoginWidget>();
    login->findChild<QLineEdit *>(QStringLiteral("LoginUsername"))->setText(QStringLiteral("bench"));
    login->findChild<QLineEdit *>(QStringLiteral("LoginPassword"))->setText(QStringLiteral("bench"));
    QTest::mouseClick(login->findChild<FFButtonWidget *>(QStringLiteral("LoginButton")), Qt::LeftButton);
    waitOrEnd("the first-download page", [] { return shownPage<WaitWidget>() != nullptr; });
    SyncSingleton::instance().setOnlineCheck([] { return true; });
    QCoreApplication::processEvents();

    const long before = peakRssKb();
    const Proceeded done = proceedToHome();
    runSync(SyncSingleton::instance().pause()).reset(); // the clean-up, not timed
    runSync(SQLiteManager::instance().close());
    const std::vector<double> &late = done.late;
    const double p99 = late[std::min(late.size() - 1, late.size() * 99 / 100)];
    const long over = long(late.end() - std::upper_bound(late.begin(), late.end(), 50.0));
    std::printf("client %lld %ld %ld %.1f %.1f %ld %.0f %.0f %.0f\n", static_cast<long long>(done.ms), peakRssKb(),
        before, late.back(), p99, over, done.cpu.totalMs, done.cpu.systemMs, done.longestAtMs);
    std::fflush(stdout);
    // What it has left running (the push hub's retries, players) is not waited for.
    std::_Exit(0);
}

// ---- the bare side

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

class Bare
{
public:
    explicit Bare(const QString &path)
    {
        check(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr), m_db);
        // The application's own settings, its page cache included: with
        // SQLite's default of 2 MiB the bare run would go to the file for the
        // pages of a large school and make the application look fast beside it.
        check(sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-65536",
                  nullptr, nullptr, nullptr),
            m_db);
    }
    ~Bare()
    {
        for (auto &s : m_statements)
            sqlite3_finalize(s.second);
        sqlite3_close_v2(m_db);
    }
    void begin() { check(sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), m_db); }
    void commit() { check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr), m_db); }

    sqlite3_stmt *statement(const char *sql)
    {
        for (auto &s : m_statements)
            if (s.first == sql)
                return s.second;
        sqlite3_stmt *st = nullptr;
        check(sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr), m_db);
        m_statements.emplace_back(sql, st);
        return st;
    }
    // Binds each value by its JSON kind, runs, resets.
    void run(const char *sql, const std::vector<QJsonValue> &values)
    {
        sqlite3_stmt *st = statement(sql);
        for (size_t i = 0; i < values.size(); ++i) {
            const QJsonValue &v = values[i];
            const int n = int(i + 1);
            if (v.isBool())
                sqlite3_bind_int64(st, n, v.toBool() ? 1 : 0);
            else if (v.isDouble())
                sqlite3_bind_int64(st, n, v.toInteger());
            else if (v.isString()) {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(st, n, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            } else
                sqlite3_bind_null(st, n);
        }
        check(sqlite3_step(st), m_db);
        sqlite3_reset(st);
    }

private:
    sqlite3 *m_db = nullptr;
    std::vector<std::pair<const char *, sqlite3_stmt *>> m_statements;
};

QJsonValue orDefault(const QJsonValue &v, const QJsonValue &d)
{
    return v.isNull() || v.isUndefined() ? d : v;
}

QString dashed(QString s)
{
    return s.replace(QLatin1Char('/'), QLatin1Char('-'));
}

QString hhmm(const QJsonValue &start, const QJsonValue &end)
{
    return start.toString().left(5) + QStringLiteral(" - ") + end.toString().left(5);
}

// The same rows the imports write, from the same bodies.
struct BareImport
{
    QString path;
    std::function<void(Bare &, const QJsonObject &)> row;
    int commitEvery = 0; // 0: one commit for the answer
};

using KeyDefaults = std::vector<std::pair<const char *, QJsonValue>>;

const QJsonValue kEmpty(QStringLiteral("")), kZero(0);

// The element's values by key (a default for each absent one), as the statement's values.
BareImport simpleImport(const QString &path, const char *sql, KeyDefaults keys)
{
    return { path, [sql, keys](Bare &b, const QJsonObject &o) {
                std::vector<QJsonValue> v;
                for (const auto &k : keys)
                    v.push_back(orDefault(o.value(QLatin1String(k.first)), k.second));
                b.run(sql, v);
            } };
}

BareImport appointmentImport()
{
    return { "/api/appointment", [](Bare &b, const QJsonObject &o) {
                const QString time = hhmm(o.value("startTime"), o.value("endTime"));
                for (const QJsonValue &a : o.value("attendees").toArray()) {
                    const qint64 status = a.toObject().value("status").toInteger();
                    b.run("REPLACE INTO Appointment (AppointmentId, PersonId, SessionId, ClientId, "
                          "AppointmentName, SessionDate, SessionTime, Attended, SyncComplete) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
                        { o.value("appointmentId"), a.toObject().value("personId"), o.value("sessionId"),
                            o.value("clientId"), o.value("appointmentName"), o.value("appointmentDate"), time,
                            (status == 1 || status == 3) ? 0 : 1 });
                }
            } };
}

BareImport attendanceImport()
{
    return { "/api/attendance",
        [](Bare &b, const QJsonObject &o) {
            b.run("REPLACE INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
                  "VALUES (?, ?, ?, ?, ?, 1)",
                { o.value("personId"), o.value("sessionId"), o.value("sessionDate"), o.value("isAttended").toBool(),
                    o.value("isBooked").toBool() });
        },
        100 };
}

BareImport clientImport()
{
    return { "/api/client", [](Bare &b, const QJsonObject &o) {
                b.run("REPLACE INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (?, ?, ?)",
                    { o.value("clientId"), o.value("clientName"), o.value("allowOvertraining").toBool() });
            } };
}

BareImport gradeImport()
{
    return { "/api/gradeperson", [](Bare &b, const QJsonObject &o) {
                b.run("DELETE FROM Grade WHERE PersonId = ? AND Style = ?",
                    { o.value("personId"), o.value("clientStyleName") });
                b.run("REPLACE INTO Grade (PersonId, GradeId, Description, Style) VALUES (?, ?, ?, ?)",
                    { o.value("personId"), o.value("gradeId"), o.value("gradeName"), o.value("clientStyleName") });
            } };
}

BareImport medicalLookupImport(int school)
{
    return { QStringLiteral("/api/client/%1/medicalconditions").arg(school), [school](Bare &b, const QJsonObject &o) {
                b.run(
                    "REPLACE INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) VALUES (?, ?, ?)",
                    { school, o.value("id"), o.value("name") });
            } };
}

void personRow(Bare &b, const QJsonObject &o)
{
    const QJsonArray roles = o.value("personRoles").toArray();
    const bool prospect = roles.contains(16) || roles.contains(18);
    const QString image = o.value("portraitImageUrl").toString();
    b.run("REPLACE INTO Person (PersonId, RoleId, FirstName, Surname, DateOfBirth, GenderId, Email, "
          "EmailOptIn, Phone, PhoneOptIn, AgreementNo, DateAdded, DateLeft, Source, Status, ImageUrl, "
          "PhotoConsent, MissedPayment, SyncComplete) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
        { o.value("personId"), prospect ? 16 : 14, o.value("firstName").toString(), o.value("lastName").toString(),
            dashed(o.value("dateOfBirth").toString()), o.value("genderId").toInteger(),
            o.value("emailAddress").toString(), o.value("phoneNumber").toString(), o.value("agreementRef").toString(),
            dashed(o.value("startDate").toString()), dashed(o.value("dateLeft").toString()),
            o.value("source").toString(), o.value("personStatus").toInteger(),
            image.isEmpty() ? QJsonValue() : QJsonValue(image), o.value("photoConsent").toBool(),
            o.value("hasOutstandingPayment").toBool() });
    for (const QJsonValue &code : o.value("barcodes").toArray())
        b.run("REPLACE INTO Barcode (PersonId, Barcode) VALUES (?, ?)", { o.value("personId"), code });
}

BareImport sourceImport()
{
    return { "/api/source", [](Bare &b, const QJsonObject &o) {
                const QJsonValue client = o.value("clientId").toInteger() == 0 ? QJsonValue() : o.value("clientId");
                b.run("REPLACE INTO ProspectSource (SourceId, ClientId, SourceName) VALUES (?, ?, ?)",
                    { o.value("sourceId"), client, o.value("name") });
            } };
}

BareImport sessionInstanceImport()
{
    return { "/api/session/instances",
        [](Bare &b, const QJsonObject &o) {
            const QJsonValue capacity = o.value("capacity").toInteger() == 0 ? QJsonValue() : o.value("capacity");
            b.run("REPLACE INTO SessionInstance (ClientId, SessionId, SessionType, SessionDate, Name, Time, "
                  "LocationId, Capacity, IsOpen, BookingCondition, SyncComplete) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                { o.value("clientId"), o.value("sessionId"), o.value("sessionType"), o.value("sessionDate"),
                    o.value("sessionName"), hhmm(o.value("startTime"), o.value("endTime")),
                    o.value("sessionLocationId"), capacity, o.value("isOpen").toBool(), o.value("bookingCondition") });
        } };
}

// The school's own records and links, in the order of the imports' names.
void recordImports(std::vector<BareImport> &out)
{
    out.push_back(simpleImport("/api/agreement",
        "REPLACE INTO Agreement (AgreementRef, StartDate, PayerFirstName, PayerLastName, PayerMobile, PayerEmail) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        { { "agreementReference", kEmpty }, { "agreementStartDate", kEmpty }, { "payerFirstName", kEmpty },
            { "payerLastName", kEmpty }, { "payerMobileNumber", kEmpty }, { "payerEmailAddress", kEmpty } }));
    out.push_back(appointmentImport());
    out.push_back(attendanceImport());
    out.push_back(
        simpleImport("/api/clientperson", "REPLACE INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (?, ?, ?)",
            { { "clientId", kZero }, { "personId", kZero }, { "role", kZero } }));
    out.push_back(clientImport());
    out.push_back(simpleImport("/api/emergencycontact",
        "REPLACE INTO EmergencyContact (EmergencyContactId, PersonId, ContactName, Relation, Phone, SyncComplete) "
        "VALUES (?, ?, ?, ?, ?, 1)",
        { { "emergencyContactId", {} }, { "forPersonId", {} }, { "contactName", {} }, { "relation", {} },
            { "phoneNumber", {} } }));
    out.push_back(gradeImport());
    out.push_back(simpleImport("/api/interestperson", "REPLACE INTO Interest (PersonId, Description) VALUES (?, ?)",
        { { "personId", {} }, { "interestName", {} } }));
    out.push_back(
        simpleImport("/api/licenceperson", "REPLACE INTO Licence (PersonId, Description, ExpiryDate) VALUES (?, ?, ?)",
            { { "personId", {} }, { "licenceName", {} }, { "expiryDate", {} } }));
}

// The lookups and packages, in the order of the imports' names.
void lookupImports(std::vector<BareImport> &out)
{
    out.push_back(simpleImport("/api/lookup/gender", "REPLACE INTO LookupGender (GenderId, Description) VALUES (?, ?)",
        { { "key", kZero }, { "value", kEmpty } }));
    for (int school = 1; school <= 2; ++school)
        out.push_back(medicalLookupImport(school));
    out.push_back(simpleImport("/api/medicalcondition",
        "REPLACE INTO MedicalCondition (PersonId, MedicalId, SyncComplete) VALUES (?, ?, 1)",
        { { "personId", {} }, { "medicalConditionId", {} } }));
    out.push_back(simpleImport("/api/package",
        "REPLACE INTO Package (PackageId, Name, WeeklySessions, MonthlySessions) VALUES (?, ?, ?, ?)",
        { { "id", kZero }, { "name", kEmpty }, { "weeklyLimit", kZero }, { "monthlyLimit", kZero } }));
    out.push_back(
        simpleImport("/api/packageperson", "INSERT OR IGNORE INTO PackagePerson (PersonId, PackageId) VALUES (?, ?)",
            { { "personId", kZero }, { "packageId", kZero } }));
    out.push_back(
        simpleImport("/api/packagesession", "INSERT OR IGNORE INTO PackageSession (SessionId, PackageId) VALUES (?, ?)",
            { { "sessionId", kZero }, { "packageId", kZero } }));
}

// People, prospects' lookups, the timetable and tags, in the order of the imports' names.
void peopleAndTimetableImports(std::vector<BareImport> &out)
{
    out.push_back({ "/api/person", personRow, 1000 });
    out.push_back(sourceImport());
    out.push_back(simpleImport("/api/stage",
        "REPLACE INTO ProspectStage (StageId, ClientId, StageName, SortOrder) VALUES (?, ?, ?, ?)",
        { { "stageId", kZero }, { "availableToClientId", kZero }, { "name", kEmpty }, { "sortOrder", kZero } }));
    out.push_back(sessionInstanceImport());
    out.push_back(simpleImport("/api/sessionlocation",
        "REPLACE INTO SessionLocation (LocationId, ClientId, LocationName) VALUES (?, ?, ?)",
        { { "id", {} }, { "clientId", {} }, { "businessName", QStringLiteral("No location name found") } }));
    out.push_back(simpleImport("/api/sessionperson",
        "REPLACE INTO SessionPerson (SessionId, PersonId, SyncComplete) VALUES (?, ?, 1)",
        { { "sessionId", {} }, { "personId", {} } }));
    out.push_back(simpleImport("/api/tagperson", "REPLACE INTO Tag (PersonId, Description, Colour) VALUES (?, ?, ?)",
        { { "personId", {} }, { "tagName", {} }, { "tagColour", QStringLiteral("#000000") } }));
}

// The same rows the imports write, from the same bodies.
std::vector<BareImport> bareImports()
{
    std::vector<BareImport> out;
    recordImports(out);
    lookupImports(out);
    peopleAndTimetableImports(out);
    return out;
}

// The bodies exactly as the stand-in sends them (people in pages of 1000).
QList<QPair<int, QByteArray>> bodiesOf(const std::vector<BareImport> &imports, const QJsonObject &server)
{
    QList<QPair<int, QByteArray>> bodies;
    for (int i = 0; i < int(imports.size()); ++i) {
        const QJsonArray all = server.value(imports[size_t(i)].path).toArray();
        if (imports[size_t(i)].path == QLatin1String("/api/person")) {
            for (qsizetype from = 0; from < all.size(); from += 1000) {
                QJsonArray page;
                for (qsizetype k = from; k < qMin(all.size(), from + 1000); ++k)
                    page.append(all.at(k));
                bodies.append({ i, QJsonDocument(page).toJson(QJsonDocument::Compact) });
            }
        } else {
            bodies.append({ i, QJsonDocument(all).toJson(QJsonDocument::Compact) });
        }
    }
    return bodies;
}

// Wall and processor time of one bare download.
struct BareFigures
{
    double ms = 0;
    CpuTimes cpu;
};

// The timed part of the bare download; under callgrind (--instr-atstart=no)
// its instructions alone are counted.
BareFigures bareInserts(
    Bare &bare, const std::vector<BareImport> &imports, const QList<QPair<int, QByteArray>> &bodies)
{
    const CpuTimes cpuBefore = cpuTimes();
    QElapsedTimer timer;
    timer.start();
    CALLGRIND_START_INSTRUMENTATION;
    for (const auto &[index, bytes] : bodies) {
        const BareImport &imp = imports[size_t(index)];
        const QJsonArray rows = QJsonDocument::fromJson(bytes).array();
        bare.begin();
        int n = 0;
        for (const QJsonValue &r : rows) {
            imp.row(bare, r.toObject());
            if (imp.commitEvery == 100 && ++n % 100 == 0) {
                bare.commit();
                bare.begin();
            }
        }
        bare.commit();
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    return { double(timer.nsecsElapsed()) / 1e6, cpuTimes() - cpuBefore };
}

BareFigures bareDownload(
    const QString &path, const std::vector<BareImport> &imports, const QList<QPair<int, QByteArray>> &bodies)
{
    {
        auto db = SqliteDatabase::open(path);
        performSetupDatabase(*db);
    }
    Bare bare(path);
    return bareInserts(bare, imports, bodies);
}

qint64 rowsIn(const QString &path, const char *table)
{
    return SqliteDatabase::open(path)->scalar(("SELECT COUNT(*) FROM " + std::string(table)).c_str()).toLongLong();
}

// The stand-in answers each download with the bytes the bare side parses,
// made once: its own work per request (turning its data into JSON) is the
// server's time, not the application's.
void serveTheSameBodies(StandInServer &server, const QJsonObject &serverData, const std::vector<BareImport> &imports,
    const QList<QPair<int, QByteArray>> &bodies)
{
    QJsonObject rest = serverData;
    QHash<QString, int> calls;
    for (const auto &[index, bytes] : bodies) {
        const QString &path = imports[size_t(index)].path;
        rest.remove(path);
        // People come a page a call; every other path answers each call alike.
        const int call = path == QLatin1String("/api/person") ? ++calls[path] : 0;
        server.script("GET", path, ScriptedReply::withBody(bytes), call);
    }
    // The call after the last full page of people gets none.
    server.script("GET", "/api/person", ScriptedReply::withBody("[]"), calls.value("/api/person") + 1);
    server.loadData(rest);
}

// What the kiosk's child reports.
struct ClientFigures
{
    double syncMs = 0;
    long peakKb = 0;
    long startKb = 0;
    double longestStallMs = 0;
    double longestStallAtMs = 0; // after the tap
    double stallP99Ms = 0;
    long stallsOver50 = 0;
    CpuTimes cpu;
};

// The database the child's kiosk downloads into, in its folder.
QString childDatabase(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("assets/sqlite_db_files/varnrosteladb.db"));
}

// The child's kiosk in `folder`; ROSTELA_BENCH_CHILD_WRAPPER runs it under
// another program (e.g. "valgrind --tool=callgrind").
std::optional<ClientFigures> runChild(const QString &root, const QString &folder)
{
    QDir().mkpath(folder);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QStringList command = QProcess::splitCommand(qEnvironmentVariable("ROSTELA_BENCH_CHILD_WRAPPER"));
    command << QCoreApplication::applicationFilePath() << "--client" << folder << root;
    child.start(command.takeFirst(), command);
    loop.exec();
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (child.exitCode() != 0 || out.size() != 10 || out[0] != "client")
        return std::nullopt;
    return ClientFigures { out[1].toDouble(), out[2].toLong(), out[3].toLong(), out[4].toDouble(), out[9].toDouble(),
        out[5].toDouble(), out[6].toLong(), { out[7].toDouble(), out[8].toDouble() } };
}

// One round: the bare download and, right after it, the kiosk's into a
// database of its own, so that both meet the disk as it is at that moment.
struct Round
{
    BareFigures bare;
    ClientFigures sync;
    double ratio() const { return sync.syncMs / bare.ms; }
    double cpuRatio() const { return sync.cpu.totalMs / bare.cpu.totalMs; }
};

// Each round's bare download and then the kiosk's, into databases of their
// own in `dir`; none when the kiosk's fails.
std::vector<Round> pairedRounds(int rounds, const QTemporaryDir &dir, StandInServer &server,
    const std::vector<BareImport> &imports, const QList<QPair<int, QByteArray>> &bodies)
{
    std::vector<Round> done;
    for (int round = 0; round < rounds; ++round) {
        const BareFigures bare = bareDownload(dir.filePath(QStringLiteral("bare%1.db").arg(round)), imports, bodies);
        server.clearRequests(); // each sync asks for the first page of people again
        const std::optional<ClientFigures> sync
            = runChild(server.root(), dir.filePath(QStringLiteral("sync%1").arg(round)));
        if (!sync) {
            std::fprintf(stderr, "the kiosk's child failed\n");
            return {};
        }
        done.push_back({ bare, *sync });
    }
    return done;
}

void printRounds(const std::vector<Round> &rounds)
{
    std::vector<double> bare, sync, ratios, syncCpu, bareCpu, cpuRatios;
    long peak = 0, over50 = 0;
    double longest = 0, p99 = 0;
    for (const Round &r : rounds) {
        std::printf("  round: wall: kiosk %.0f ms, bare %.0f ms, %.2fx; processor: kiosk %.0f ms (system %.0f), bare "
                    "%.0f ms (system %.0f), %.2fx; longest stall %.1f ms at +%.1f s\n",
            r.sync.syncMs, r.bare.ms, r.ratio(), r.sync.cpu.totalMs, r.sync.cpu.systemMs, r.bare.cpu.totalMs,
            r.bare.cpu.systemMs, r.cpuRatio(), r.sync.longestStallMs, r.sync.longestStallAtMs / 1000.0);
        bare.push_back(r.bare.ms);
        sync.push_back(r.sync.syncMs);
        ratios.push_back(r.ratio());
        bareCpu.push_back(r.bare.cpu.totalMs);
        syncCpu.push_back(r.sync.cpu.totalMs);
        cpuRatios.push_back(r.cpuRatio());
        // The worst round's figures.
        peak = std::max(peak, r.sync.peakKb);
        longest = std::max(longest, r.sync.longestStallMs);
        p99 = std::max(p99, r.sync.stallP99Ms);
        over50 = std::max(over50, r.sync.stallsOver50);
    }
    std::printf("Full first download (track 3, %zu paired rounds; \"Proceed\" on \"Wait\" to Home opened), the "
                "median of each round's own ratio to its bare run (target <= 1.30x for each):\n",
        rounds.size());
    std::printf("  wall time:      %.2fx (medians: the kiosk over loopback %.0f ms, bare parse + prepared inserts "
                "%.0f ms)\n",
        median(ratios), median(sync), median(bare));
    std::printf("  processor time: %.2fx (medians: the kiosk, all its threads, %.0f ms, bare %.0f ms)\n",
        median(cpuRatios), median(syncCpu), median(bareCpu));
    std::printf("Peak resident memory of the kiosk's process: %.1f MB (target <= 180 MB at 100,000 people); %.1f MB "
                "on \"Wait\" before \"Proceed\"\n",
        double(peak) / 1024.0, double(rounds.back().sync.startKb) / 1024.0);
    std::printf("GUI thread from \"Proceed\" to Home (a %d ms heartbeat, worst of %zu): longest stall %.1f ms, p99 "
                "%.1f ms, %ld stalls over 50 ms (target: none)\n",
        kBeatMs, rounds.size(), longest, p99, over50);
}

void printSchool(const QString &bareDb, const QString &syncDb, qint64 bytes)
{
    std::printf("Generated school: %lld people, %lld session instances, %lld bookings, %lld attendance rows, "
                "%lld appointments; %lld JSON bytes\n",
        rowsIn(bareDb, "Person"), rowsIn(bareDb, "SessionInstance"), rowsIn(bareDb, "SessionPerson"),
        rowsIn(bareDb, "Attendance"), rowsIn(bareDb, "Appointment"), bytes);
    for (const char *t : { "Person", "Barcode", "SessionInstance", "SessionPerson", "Attendance", "Appointment",
             "ClientPerson", "Grade", "Tag", "EmergencyContact" })
        if (rowsIn(bareDb, t) != rowsIn(syncDb, t))
            std::printf("  note: %s holds %lld rows after the sync, %lld after the bare inserts\n", t,
                rowsIn(syncDb, t), rowsIn(bareDb, t));
}

// ---- the slow link

// The first download of the generated school in this process, with the
// largest answer ("/api/attendance", 8.6 MB at 10,000 people) sent at a
// steady 150 KB/s and the default limit of 60 s: a limit on silence and
// crawling lets it complete, a limit on the whole request would end it.
//
//     bench_imports --slow-link [people] [bytes per second]
int runSlowLink(int people, qint64 bytesPerSecond)
{
    SchoolDataOptions options;
    options.people = people;
    const QJsonObject data = serverAnswers(generateSchoolData(options));
    StandInServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    server.setAccount("bench", "bench", kToken, "2099-01-01T00:00:00Z");
    server.loadData(data);
    server.script("GET", "/api/attendance", ScriptedReply::paced(bytesPerSecond));
    const qint64 bytes = QJsonDocument(data.value("/api/attendance").toArray()).toJson(QJsonDocument::Compact).size();
    InstallationSettings::instance().httpTimeoutSeconds = 60;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("slow.db"));
    runSync(SQLiteManager::instance().initialize(path));
    runSync(SQLiteManager::instance().setupDatabase());
    FFDevEnvironmentValues::instance().ApiRoot = server.root();
    FFAppState &state = FFAppState::instance();
    runSync(state.initializePersistedState(std::make_shared<MemorySecureStore>()));
    state.setToken(QString::fromLatin1(kToken));
    state.setExpires(QStringLiteral("2099-01-01T00:00:00Z"));
    SyncSingleton::instance().setOnlineCheck([] { return true; });

    QElapsedTimer timer;
    timer.start();
    runSync(backgroundSync(3));
    const double seconds = double(timer.elapsed()) / 1000.0;
    runSync(SyncSingleton::instance().pause()).reset();
    runSync(SQLiteManager::instance().close());
    const bool logged = SqliteDatabase::open(path)
                            ->scalar("SELECT COUNT(*) FROM SyncLog WHERE SyncTrack = 3 AND SyncDate IS NOT NULL")
                            .toLongLong()
        == 1;
    std::printf("Slow link: \"/api/attendance\" %.2f MB at %.0f KB/s, limit 60 s: the first download %s after %.1f s "
                "(%lld attendance rows; target: completes)\n",
        double(bytes) / 1e6, double(bytesPerSecond) / 1e3, logged ? "completed" : "FAILED", seconds,
        rowsIn(path, "Attendance"));
    return logged ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && QByteArray(argv[1]) == "--slow-link") {
        QCoreApplication app(argc, argv);
        return runSlowLink(argc >= 3 ? qMax(100, atoi(argv[2])) : 10000, argc >= 4 ? atoll(argv[3]) : 150000);
    }
    if (argc >= 4 && QByteArray(argv[1]) == "--client") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // As the kiosk runs from its folder; a window of the size the real one fills.
        const QString folder = QString::fromLocal8Bit(argv[2]);
        if (!QDir::setCurrent(folder))
            return 1;
        qputenv("ROSTELA_ASSET_DIR", QDir(folder).filePath(QStringLiteral("assets")).toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("ROSTELA_WINDOW"))
            qputenv("ROSTELA_WINDOW", "1280x800");
        writeInstallation(folder, QString::fromLocal8Bit(argv[3]));
        return runClient(argc, argv);
    }
    QCoreApplication app(argc, argv);
    SchoolDataOptions options;
    options.people = argc >= 2 ? qMax(100, atoi(argv[1])) : 10000;
    // Odd, so that the median is a round's own figure, not the worse of two.
    const int rounds = (argc >= 3 ? qMax(1, atoi(argv[2])) : 5) | 1;

    const SchoolData school = generateSchoolData(options);
    const QJsonObject serverData = serverAnswers(school);
    StandInServer server;
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    server.setAccount("bench", "bench", kToken, "2099-01-01T00:00:00Z");
    const std::vector<BareImport> imports = bareImports();
    const QList<QPair<int, QByteArray>> bodies = bodiesOf(imports, serverData);
    serveTheSameBodies(server, serverData, imports, bodies);
    qint64 bytes = 0;
    for (const auto &b : bodies)
        bytes += b.second.size();

    QTemporaryDir dir;
    const std::vector<Round> done = pairedRounds(rounds, dir, server, imports, bodies);
    if (done.empty())
        return 1;
    printSchool(dir.filePath(QStringLiteral("bare%1.db").arg(rounds - 1)),
        childDatabase(dir.filePath(QStringLiteral("sync%1").arg(rounds - 1))), bytes);
    printRounds(done);
    return 0;
}
