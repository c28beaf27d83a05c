// Times barcode check-ins at the kiosk on a generated school of 10,000
// people (or as many as asked), a Wednesday at 17:40 with sessions open:
// from Enter in the code field of "BarcodeScan" to the success sheet painted
// with the student's photo (the lookup, "Profile" opening, its query, the
// allowance checks, the write, the photo fetched from the stand-in and
// decoded, and the painting, through the database worker and the real
// widgets, with the sounds on). The stand-in runs on a thread of its own and
// serves each person a 320 x 320 photo, larger than the crop the kiosk asks
// for, so the decoding is paid. It also takes the uploads: each check-in asks
// for its sync as at a real kiosk, and the upload runs against the stand-in
// while the kiosk goes back and takes the next scan. Every other check-in
// waits for the upload before it starts, so both are timed: a scan beside an
// upload, and a scan on a quiet kiosk. Beside each kiosk check-in, for
// another person, the bare time of the same queries and write run directly
// on a connection, with the same photo decoded from its bytes.
// Per check-in it also counts, from Enter to the painted sheet, the jobs
// posted to the database worker, the answers resumed from it, the update
// requests of the window (each one a repaint) and the layout requests.
// The first check-in after the start is made before the timed ones and
// printed on its own: it loads what every later one finds loaded (the
// glyphs of the page's fonts, the prepared statements, the photo server's
// connection), as a kiosk that has taken one scan since it started would.
// Makes exactly as many check-ins as asked on each side, or says why not.
// Then the busy door, a third as many check-ins again (at least 3): each
// code is typed by the scanner (its keys at a scanner's pace, as the
// platform hands them) while the previous student's sheet still shows, kept
// by the scanner's key capture and handed to the scan page once it is back
// and free; timed from the scan page back on top to the next sheet painted
// with its photo, so the page made ahead is made within the time.
// Goals: kiosk <= 2.5x bare (medians), kiosk p99 <= 30 ms. Prints; asserts nothing.
// Usage: bench_checkin [people] [check-ins]
//        bench_checkin --matrix [check-ins] [people ...]
// The second form runs the first in processes of its own, for 10,000 and
// 100,000 people (or those given), offscreen and under an X server of its
// own, and prints their figures side by side with the load of each run.

#include "bench_figures.h"
#include "bench_load.h"
#include "app/app_routes.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "core/environment_values.h"
#include "data/school_data.h"
#include "db/database_worker_stats.h"
#include "db/queries/checkin_queries.h"
#include "db/queries/local_writes.h"
#include "db/schema.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/memory_secure_store.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "support/timed_keys.h"
#include "sync/sync_singleton.h"
#include "ui/components/result_sheet.h"
#include "ui/components/scan_pace.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/profile_model.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/tessel/tessel_theme.h"
#if defined(ROSTELA_BENCH_X_SERVER)
#include "test_x_server.h"
#endif
// Under valgrind --tool=callgrind --collect-atstart=no, only the timed
// check-ins are counted: from each Enter to its painted sheet. The busy
// door's are counted apart: the first dump holds the others.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ROSTELA_COUNT_FROM_HERE() CALLGRIND_TOGGLE_COLLECT
#define ROSTELA_COUNT_TO_HERE() CALLGRIND_TOGGLE_COLLECT
#define ROSTELA_COUNT_FORGET() CALLGRIND_ZERO_STATS
#define ROSTELA_COUNT_DUMP(what) CALLGRIND_DUMP_STATS_AT(what)
#else
#define ROSTELA_COUNT_FROM_HERE() (void)0
#define ROSTELA_COUNT_TO_HERE() (void)0
#define ROSTELA_COUNT_FORGET() (void)0
#define ROSTELA_COUNT_DUMP(what) (void)0
#endif

#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QDateTime kNow(QDate(2026, 3, 11), QTime(17, 40));
constexpr qint64 kClientId = 1;
constexpr double kRatioGoal = 2.5;
constexpr double kP99GoalMs = 30;
constexpr const char *kUser = "bench";
constexpr const char *kPassword = "bench-pw";
constexpr const char *kToken = "bench-token";

// What happened on the GUI thread between Enter and the painted sheet.
struct Counts
{
    quint64 jobs = 0, answers = 0;
    int updateRequests = 0, layoutRequests = 0, futureEvents = 0;
    int repaints = 0; // update requests that painted something
    double guiCpuMs = 0; // the GUI thread's processor time
};

// This thread's processor time so far.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Sees the end of each event's handling, so that the clock stops once the
// event that painted the sheet, or the photo, whichever came last, is done.
class BenchApplication : public QApplication
{
public:
    using QApplication::QApplication;
    QPointer<QWidget> sheet;
    bool sheetPainted = false;
    bool photoPainted = false;
    std::optional<qint64> paintedAt; // ns on `clock`
    qint64 sheetAt = -1, photoAt = -1; // ns on `clock` of each first paint
    QElapsedTimer *clock = nullptr;
    Counts counts;

    // With ROSTELA_BENCH_BREAKDOWN set: the time of each outermost event
    // between Enter and the painted sheet, by receiver class and event type.
    bool breakdown = qEnvironmentVariableIsSet("ROSTELA_BENCH_BREAKDOWN");
    std::map<QByteArray, double> spent;
    std::map<QByteArray, int> times;
    // With ROSTELA_BENCH_TRACE=n: the outermost events of the first n check-ins, in order, with their times.
    int traced = qEnvironmentVariableIntValue("ROSTELA_BENCH_TRACE");

    // Counting starts now (under callgrind too).
    void restart()
    {
        reset();
        ROSTELA_COUNT_FROM_HERE();
    }
    // Forgets the last check-in's paints, counting nothing yet.
    void reset()
    {
        sheet = nullptr;
        sheetPainted = false;
        photoPainted = false;
        paintedAt.reset();
        sheetAt = photoAt = -1;
        counts = Counts();
        m_jobsAtStart = databaseJobsPosted();
        m_answersAtStart = databaseAnswersResumed();
        m_cpuAtStart = threadCpuMs();
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Every thread's events pass here; only the GUI thread's are the kiosk's.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const bool window = clock && clock->isValid() && !paintedAt;
        if (window)
            count(receiver, event);
        // Outermost events, and every paint event on its own.
        const bool timed = breakdown && window && (m_depth == 0 || event->type() == QEvent::Paint);
        const QByteArray key = timed ? keyOf(receiver, event) : QByteArray();
        // Taken now: the event may delete its receiver.
        const bool tracing = window && traced > 0 && m_depth == 0;
        const char *className = tracing ? receiver->metaObject()->className() : nullptr;
        const int type = int(event->type());
        QElapsedTimer own;
        own.start();
        ++m_depth;
        notePaint(receiver, event);
        const bool update = window && event->type() == QEvent::UpdateRequest;
        const int paintsBefore = m_paints;
        const bool handled = QApplication::notify(receiver, event);
        if (update && m_paints > paintsBefore)
            ++counts.repaints;
        if (--m_depth == 0 && sheetPainted && photoPainted && !paintedAt && clock) {
            paintedAt = clock->nsecsElapsed();
            ROSTELA_COUNT_TO_HERE();
            counts.jobs = databaseJobsPosted() - m_jobsAtStart;
            counts.answers = databaseAnswersResumed() - m_answersAtStart;
            counts.guiCpuMs = threadCpuMs() - m_cpuAtStart;
        }
        if (timed) {
            spent[key] += double(own.nsecsElapsed()) / 1e6;
            ++times[key];
        }
        if (tracing)
            std::printf("    %8.3f ms  %6.3f ms  %s %d\n", double(clock->nsecsElapsed()) / 1e6,
                double(own.nsecsElapsed()) / 1e6, className, type);
        if (paintedAt && traced > 0 && m_tracedOne != m_jobsAtStart) {
            m_tracedOne = m_jobsAtStart;
            --traced;
            std::printf("    -- painted at %.3f ms\n", double(*paintedAt) / 1e6);
        }
        return handled;
    }

private:
    void count(QObject *receiver, QEvent *event)
    {
        switch (event->type()) {
        case QEvent::UpdateRequest: {
            // A repaint of the window (to the top-level widget, or to its QWindow).
            const bool topLevel = receiver->isWidgetType() ? static_cast<QWidget *>(receiver)->isWindow()
                                                           : receiver->isWindowType();
            counts.updateRequests += topLevel;
            break;
        }
        case QEvent::LayoutRequest:
            ++counts.layoutRequests;
            break;
        case QEvent::FutureCallOut:
            ++counts.futureEvents;
            break;
        default:
            break;
        }
    }
    QByteArray keyOf(QObject *receiver, QEvent *event) const
    {
        return (m_depth == 0 ? "" : "  paint of ") + QByteArray(receiver->metaObject()->className()) + " "
            + QByteArray::number(int(event->type()));
    }
    void notePaint(QObject *receiver, QEvent *event)
    {
        if (event->type() != QEvent::Paint)
            return;
        ++m_paints;
        const qint64 now = clock && clock->isValid() ? clock->nsecsElapsed() : -1;
        if (sheet && receiver == sheet.data() && !sheetPainted) {
            sheetPainted = true;
            sheetAt = now;
        }
        auto *photo = qobject_cast<StudentImageWidget *>(receiver);
        if (photo && !photoPainted && photo->shown() == StudentImageWidget::Shown::photo) {
            photoPainted = true;
            photoAt = now;
        }
    }

    int m_depth = 0;
    int m_paints = 0;
    quint64 m_jobsAtStart = 0, m_answersAtStart = 0;
    double m_cpuAtStart = 0;
    quint64 m_tracedOne = ~quint64(0);
};

struct Candidate
{
    qint64 personId;
    QString code;
    qint64 sessionId;
    qint64 sessionType;
    // A prospect's check-in marks their appointment, not an attendance row.
    bool prospect;
};

// Waits on the event loop until done() or the timeout. It sleeps until the
// next event rather than spinning: a spinning GUI thread would take a core
// from the worker and the photo's threads, which the bare side never needs.
bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    QTimer deadline; // wakes the wait at the end
    deadline.setSingleShot(true);
    deadline.start(ms);
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Stats
{
    double median, p90, p99, max;
};

Stats stats(const std::vector<double> &v)
{
    return { median(v), percentile(v, 90), percentile(v, 99), percentile(v, 100) };
}

void printStats(const char *what, const std::vector<double> &v)
{
    const Stats s = stats(v);
    std::printf("%-46s median %7.2f ms  p90 %7.2f ms  p99 %7.2f ms  max %7.2f ms  (%zu)\n", what, s.median, s.p90,
        s.p99, s.max, v.size());
}

// A photo of 320 x 320 pixels, of varied colours, as JPEG.
QByteArray photoBytes()
{
    QImage image(320, 320, QImage::Format_RGB32);
    QRandomGenerator rng(7);
    QPainter p(&image);
    for (int y = 0; y < 320; y += 8)
        for (int x = 0; x < 320; x += 8)
            p.fillRect(x, y, 8, 8, QColor::fromRgb(rng.generate()));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// The school's server, on a thread of its own as a real one would be: the
// photos, the sign-in and the uploads a check-in's sync sends.
class SchoolServer
{
public:
    explicit SchoolServer(const QByteArray &photo)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, photo] {
                m_server = std::make_unique<StandInServer>();
                m_listening = m_server->listen();
                m_server->setAccount(QString::fromLatin1(kUser), QString::fromLatin1(kPassword),
                    QString::fromLatin1(kToken), QStringLiteral("2099-01-01T00:00:00Z"));
                ScriptedReply reply = ScriptedReply::withBody(photo);
                reply.contentType = "image/jpeg";
                m_server->script("GET", "/photos/*", reply);
                m_root = m_server->root();
            },
            Qt::BlockingQueuedConnection);
    }
    ~SchoolServer()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool listening() const { return m_listening; }
    QString root() const { return m_root; }
    // The attendance and appointment uploads it has taken.
    int uploads()
    {
        int n = 0;
        QMetaObject::invokeMethod(
            &m_context,
            [this, &n] {
                n = int(m_server->requestsTo("PUT", QStringLiteral("/api/attendance")).size()
                    + m_server->requestsTo("PATCH", QStringLiteral("/api/appointment")).size()
                    + m_server->requestsTo("POST", QStringLiteral("/api/appointment")).size());
            },
            Qt::BlockingQueuedConnection);
        return n;
    }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<StandInServer> m_server;
    bool m_listening = false;
    QString m_root;
};

// The generated school in `path`, every person's photo at the stand-in.
std::unique_ptr<SqliteDatabase> school(const QString &path, int people, const QString &photoRoot)
{
    auto db = SqliteDatabase::open(path);
    performSetupDatabase(*db);
    SchoolDataOptions options;
    options.people = people;
    options.now = kNow;
    writeSchoolData(*db, generateSchoolData(options));
    db->execute("UPDATE Person SET ImageUrl = ? || '/photos/' || PersonId || '.jpg'", { photoRoot });
    return db;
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

// The person's one session open now, when the kiosk would check them in at
// once: found by their code, eligible and allowed.
std::optional<Candidate> checkable(SqliteDatabase &db, qint64 personId, const QString &code)
{
    const auto found = performQryScanBarcode(db, code);
    if (found.isEmpty() || found.first().value("PersonId").toLongLong() != personId)
        return std::nullopt;
    const auto sessions = performQryProfile(db, kClientId, 0, personId, kNow);
    if (sessions.size() != 1 || !isEligible(sessions.first()))
        return std::nullopt;
    const Candidate c { personId, code, sessions.first().value("SessionId").toLongLong(),
        sessions.first().value("SessionType").toLongLong(), found.first().value("IsProspect").toLongLong() == 1 };
    if (!allowed(db, c, kNow.date().toString("yyyy-MM-dd")))
        return std::nullopt;
    return c;
}

// Up to `most` people of school 1 who could be checked in now, in id order.
std::deque<Candidate> candidates(SqliteDatabase &db, size_t most)
{
    std::deque<Candidate> out;
    for (const SqliteRow &r : db.query("SELECT b.PersonId, MIN(b.Barcode) AS Code FROM Barcode b "
                                       "JOIN ClientPerson cp ON cp.PersonId = b.PersonId AND cp.ClientId = ? "
                                       "GROUP BY b.PersonId ORDER BY b.PersonId",
             { kClientId })) {
        if (out.size() >= most)
            break;
        if (std::optional<Candidate> c = checkable(db, r.value("PersonId").toLongLong(), r.value("Code").toString()))
            out.push_back(*c);
    }
    return out;
}

// The next candidate who can still be checked in: earlier check-ins may
// have filled a session meanwhile.
std::optional<Candidate> nextCheckable(SqliteDatabase &db, std::deque<Candidate> &pool, int &passedOver)
{
    while (!pool.empty()) {
        const Candidate c = pool.front();
        pool.pop_front();
        if (std::optional<Candidate> still = checkable(db, c.personId, c.code))
            return still;
        ++passedOver;
    }
    return std::nullopt;
}

// The bare path: the same statements and the photo's decoding, directly on
// a connection. It runs right after each kiosk check-in, so both writes meet
// the disk alike (about a sheet's time after the last). Its row is then
// marked as sent, untimed, so the kiosk's syncs upload the kiosk's rows only.
struct BareTimes
{
    double wallMs, cpuMs;
};

BareTimes bareCheckIn(SqliteDatabase &db, const Candidate &c, const QByteArray &photo)
{
    const QString today = kNow.date().toString("yyyy-MM-dd");
    QElapsedTimer t;
    t.start();
    const double cpuAtStart = threadCpuMs();
    const auto found = performQryScanBarcode(db, c.code);
    const auto sessions = performQryProfile(db, kClientId, 0, found.first().value("PersonId").toLongLong(), kNow);
    const auto clients = performGetClients(db, kClientId);
    if (clients.first().value("AllowOvertraining").toLongLong() != 1 && c.sessionType == 2) {
        if (performPackagesLogicSessionAllowed(db, c.personId, today, c.sessionId).isEmpty())
            (void)performPackagesLogicNonSessionAllowed(db, c.personId, today);
    }
    const qint64 session = sessions.first().value("SessionId").toLongLong();
    if (c.prospect)
        performMarkAppointment(db, 1, c.personId, today, session);
    else
        performMarkAttendance(db, 1, c.personId, today, session);
    const QImage decoded = QImage::fromData(photo);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double cpu = threadCpuMs() - cpuAtStart;
    // Not the kiosk's to upload: its sync would send twice what a kiosk sends.
    db.execute(c.prospect ? "UPDATE Appointment SET SyncComplete = 1 WHERE PersonId = ? AND SessionId = ? AND "
                            "SessionDate = ?"
                          : "UPDATE Attendance SET SyncComplete = 1 WHERE PersonId = ? AND SessionId = ? AND "
                            "SessionDate = ?",
        { c.personId, session, today });
    return { decoded.isNull() ? -1 : ms, cpu };
}

// One kiosk check-in as measured.
struct Sample
{
    double painted = 0, toProfile = 0, toShown = 0;
    double handedOver = 0; // at the busy door: when the scan page took the code kept for it
    Counts counts;
    bool besideUpload = false; // the previous check-in's upload was still under way at Enter
};

bool uploadUnderWay()
{
    const SyncSingleton &sync = SyncSingleton::instance();
    return sync.running() || sync.pendingTrack() > 0;
}

class Kiosk
{
public:
    Kiosk(BenchApplication &app, QWidget &window, FFRouter *router);
    ~Kiosk();
    // One check-in through the scan page; false, after saying why, when no
    // success sheet came. With `stay`, returns while the sheet still shows.
    bool checkIn(const Candidate &c, bool afterUpload, bool stay = false);
    // At the busy door, while the previous check-in's sheet shows: the
    // scanner types `c`'s code, and the check-in is timed from the scan
    // page's return. Returns while its sheet still shows.
    bool checkInAtTheBusyDoor(const Candidate &c);
    // Back on the scan page with no sheet over it.
    void backToScanPage();
    std::vector<Sample> samples, busyDoor;

private:
    bool sheetPainted(const Candidate &c, Sample &s);

    BenchApplication &m_app;
    QWidget &m_window;
    FFRouter *m_router;
    QElapsedTimer m_sample;
    double m_shownAt = 0;
    double m_profileAt = 0;
    double m_handedAt = 0;
    bool m_timeFromScanPage = false; // the busy door: the clock starts as the scan page comes back
    QString m_awaitedCode;
    TimedKeys m_scanner;
};

Kiosk::Kiosk(BenchApplication &app, QWidget &window, FFRouter *router)
    : m_app(app)
    , m_window(window)
    , m_router(router)
{
    QObject::connect(&ResultSheetNotifier::instance(), &ResultSheetNotifier::opened, router, [this](ResultSheet *sheet) {
        m_shownAt = double(m_sample.nsecsElapsed()) / 1e6;
        m_app.sheet = sheet;
    });
    m_app.clock = &m_sample;
    QObject::connect(router, &FFRouter::locationChanged, router, [this](const QString &location) {
        if (location.startsWith("/profile"))
            m_profileAt = double(m_sample.nsecsElapsed()) / 1e6;
        auto *scan = qobject_cast<BarcodeScanWidget *>(m_router->currentPage());
        if (!scan || !std::exchange(m_timeFromScanPage, false))
            return;
        m_app.restart();
        m_sample.start();
        QObject::connect(scan->codeField(), &QLineEdit::textChanged, scan, [this](const QString &text) {
            if (text == m_awaitedCode && m_handedAt == 0)
                m_handedAt = double(m_sample.nsecsElapsed()) / 1e6;
        });
    });
}

Kiosk::~Kiosk()
{
    QObject::disconnect(&ResultSheetNotifier::instance(), nullptr, m_router, nullptr);
    m_app.clock = nullptr;
}

bool Kiosk::checkIn(const Candidate &c, bool afterUpload, bool stay)
{
    // The kiosk is back on its scan page after the previous check-in.
    auto *scan = qobject_cast<BarcodeScanWidget *>(m_router->currentPage());
    if (!scan) {
        m_router->go("BarcodeScan", { { "locationId", "0" } });
        scan = qobject_cast<BarcodeScanWidget *>(m_router->currentPage());
    }
    if (afterUpload)
        waitFor([] { return !uploadUnderWay(); }, 20000);
    QApplication::processEvents();
    scan = qobject_cast<BarcodeScanWidget *>(m_router->currentPage());
    scan->codeField()->setFocus();
    scan->codeField()->setText(c.code);
    Sample s;
    s.besideUpload = uploadUnderWay();
    m_app.restart();
    m_sample.start();
    QTest::keyClick(scan->codeField(), Qt::Key_Return);
    if (!sheetPainted(c, s))
        return false;
    samples.push_back(s);
    if (!stay)
        backToScanPage();
    return true;
}

bool Kiosk::checkInAtTheBusyDoor(const Candidate &c)
{
    m_app.reset(); // nothing is counted until the scan page is back
    m_sample.invalidate();
    m_handedAt = 0;
    m_awaitedCode = c.code;
    m_timeFromScanPage = true;
    m_scanner.pause(int(ScanPace::kLeftMs) * 2); // a code of its own, long after any key before
    m_scanner.scannerTypes(c.code + QLatin1Char('\n'));
    Sample s;
    if (!sheetPainted(c, s))
        return false;
    s.handedOver = m_handedAt;
    busyDoor.push_back(s);
    return true;
}

void Kiosk::backToScanPage()
{
    waitFor([&] {
        return qobject_cast<BarcodeScanWidget *>(m_router->currentPage()) && openResultSheets(&m_window).isEmpty();
    });
}

bool Kiosk::sheetPainted(const Candidate &c, Sample &s)
{
    if (!waitFor([&] { return m_app.paintedAt.has_value(); })) {
        const QList<KioskAlert *> alerts = openKioskAlerts(&m_window);
        std::printf(
            "no success sheet with a photo for person %lld (%s; %s; sheet painted at %.1f ms, photo at %.1f ms; "
            "-1: not painted)\n",
            c.personId, qPrintable(m_router->currentRouteName()),
            alerts.isEmpty() ? "no alert" : qPrintable(alerts.last()->text()), double(m_app.sheetAt) / 1e6,
            double(m_app.photoAt) / 1e6);
        return false;
    }
    s.painted = double(*m_app.paintedAt) / 1e6;
    s.toProfile = m_profileAt;
    s.toShown = m_shownAt;
    s.counts = m_app.counts;
    return true;
}

// A device signed in to the stand-in, at school 1, as a kiosk runs: the
// success sound and the student's photo on.
void prepareKiosk(const QString &apiRoot)
{
    FFDevEnvironmentValues::instance().ApiRoot = apiRoot;
    FFAppState &state = FFAppState::instance();
    runSync(state.initializePersistedState(std::make_shared<MemorySecureStore>()));
    state.setToken(QString::fromLatin1(kToken));
    state.setExpires(QStringLiteral("2099-01-01T00:00:00Z"));
    state.updateLoginDetailsStruct([](LoginDetailsStruct &d) {
        d.Username = QString::fromLatin1(kUser);
        d.Password = QString::fromLatin1(kPassword);
    });
    state.setClientId(int(kClientId));
    state.updateSettingsStruct([](SettingsStruct &s) {
        // Long enough for the sheet to be painted before it closes (longer
        // with ROSTELA_BENCH_SHEET_SECONDS, for a run under a profiler).
        const int seconds = qEnvironmentVariableIntValue("ROSTELA_BENCH_SHEET_SECONDS");
        s.MessageDisplayTime = QStringLiteral("%1 seconds").arg(seconds > 0 ? seconds : 1);
        s.SoundOptionsEnabled = true;
        s.PersonImage = true;
    });
    SyncSingleton::instance().setOnlineCheck([] { return true; });
    (void)TesselFonts::ensureLoaded();
}

// How many of the people checked in have their check-in written (an
// attendance row, or for a prospect the appointment row), and how many of
// those the upload has taken.
std::pair<int, int> writtenOf(SqliteDatabase &db, const std::vector<Candidate> &people)
{
    int written = 0, uploaded = 0;
    for (const Candidate &c : people) {
        const char *sql = c.prospect
            ? "SELECT MIN(SyncComplete) FROM Appointment WHERE PersonId = ? AND SessionId = ? AND SessionDate = ? "
              "AND Attended = 1"
            : "SELECT MIN(SyncComplete) FROM Attendance WHERE PersonId = ? AND SessionId = ? AND SessionDate = ? "
              "AND Attended = 1";
        const QVariant state = db.scalar(sql, { c.personId, c.sessionId, kNow.date().toString("yyyy-MM-dd") });
        written += !state.isNull();
        uploaded += !state.isNull() && state.toLongLong() == 1;
        if (state.isNull())
            std::printf("  person %lld: no written check-in for session %lld\n", c.personId, c.sessionId);
    }
    return { written, uploaded };
}

void printBreakdown(const BenchApplication &app, size_t checkIns)
{
    std::vector<std::pair<double, QByteArray>> rows;
    for (const auto &[key, ms] : app.spent)
        rows.emplace_back(ms / double(checkIns), key);
    std::sort(rows.rbegin(), rows.rend());
    std::printf("where the kiosk's time went (ms and events per check-in; receiver class, event type):\n");
    for (size_t i = 0; i < std::min<size_t>(rows.size(), 25); ++i)
        std::printf("  %7.2f %5.1f  %s\n", rows[i].first, double(app.times.at(rows[i].second)) / double(checkIns),
            rows[i].second.constData());
}

std::vector<double> paintedOf(const std::vector<Sample> &samples, std::optional<bool> besideUpload = std::nullopt)
{
    std::vector<double> out;
    for (const Sample &s : samples)
        if (!besideUpload || s.besideUpload == *besideUpload)
            out.push_back(s.painted);
    return out;
}

// The counts per check-in: their mean, and the most one check-in took.
void printCounts(const char *what, const std::vector<Sample> &samples, std::optional<bool> besideUpload)
{
    double n = 0, jobs = 0, answers = 0, updates = 0, layouts = 0, futures = 0, repaints = 0;
    int maxUpdates = 0;
    for (const Sample &s : samples) {
        if (besideUpload && s.besideUpload != *besideUpload)
            continue;
        ++n;
        jobs += double(s.counts.jobs);
        answers += double(s.counts.answers);
        updates += s.counts.updateRequests;
        layouts += s.counts.layoutRequests;
        futures += s.counts.futureEvents;
        repaints += s.counts.repaints;
        maxUpdates = std::max(maxUpdates, s.counts.updateRequests);
    }
    if (n == 0)
        return;
    std::printf("%-46s worker jobs %4.1f  answers resumed %4.1f  future events %5.1f  window update requests %4.1f "
                "(most %d; %4.1f painted something)  layout requests %5.1f\n",
        what, jobs / n, answers / n, futures / n, updates / n, maxUpdates, repaints / n, layouts / n);
}

// The busy door: from the scan page back on top to the next sheet painted.
void printBusyDoor(const std::vector<Sample> &k, const std::vector<double> &bare)
{
    std::vector<double> handed, guiCpu;
    for (const Sample &s : k) {
        handed.push_back(s.handedOver);
        guiCpu.push_back(s.counts.guiCpuMs);
    }
    printStats("busy door: scan page back -> sheet painted:", paintedOf(k));
    printStats("  of which scan page back -> code handed over:", handed);
    printStats("  GUI thread's processor time:", guiCpu);
    printCounts("  per check-in:", k, std::nullopt);
    const Stats s = stats(paintedOf(k)), b = stats(bare);
    std::printf("busy door / bare (medians): %.2f; busy door p99 %.2f ms\n", s.median / b.median, s.p99);
}

// The line the matrix reads back from each run.
void printSummary(const std::vector<Sample> &k, const std::vector<Sample> &busyDoor, const std::vector<double> &bare,
    const QString &load, std::optional<Sample> first)
{
    const Stats s = stats(paintedOf(k)), b = stats(bare), door = stats(paintedOf(busyDoor));
    double jobs = 0, answers = 0, updates = 0, layouts = 0, repaints = 0;
    std::vector<double> guiCpu;
    for (const Sample &x : k) {
        guiCpu.push_back(x.counts.guiCpuMs);
        repaints += x.counts.repaints;
        jobs += double(x.counts.jobs);
        answers += double(x.counts.answers);
        updates += x.counts.updateRequests;
        layouts += x.counts.layoutRequests;
    }
    const double n = double(k.size());
    std::printf("SUMMARY median=%.2f p99=%.2f bare=%.2f ratio=%.2f jobs=%.1f answers=%.1f updates=%.1f layouts=%.1f "
                "repaints=%.1f quiet=%.2f beside=%.2f guicpu=%.2f first=%.2f door=%.2f doorp99=%.2f doorratio=%.2f "
                "load=%s\n",
        s.median, s.p99, b.median, s.median / b.median, jobs / n, answers / n, updates / n, layouts / n, repaints / n,
        median(paintedOf(k, false)), median(paintedOf(k, true)), median(guiCpu), first ? first->painted : -1.0,
        door.median, door.p99, door.median / b.median,
        qPrintable(QString(load).replace(QLatin1Char(' '), QLatin1Char('/'))));
}

void printFigures(const std::vector<Sample> &k, const std::vector<double> &bare, const std::vector<double> &bareCpu)
{
    std::vector<double> shown, profile, guiCpu;
    for (const Sample &s : k) {
        shown.push_back(s.toShown);
        profile.push_back(s.toProfile);
        guiCpu.push_back(s.counts.guiCpuMs);
    }
    printStats("Enter -> sheet painted with the photo:", paintedOf(k));
    printStats("  on a quiet kiosk:", paintedOf(k, false));
    printStats("  beside the previous check-in's upload:", paintedOf(k, true));
    printStats("  of which Enter -> sheet shown:", shown);
    printStats("  of which Enter -> \"Profile\" built:", profile);
    printStats("bare queries + write + photo decoded:", bare);
    // Processor time barely moves with the machine's load; the wall times above do.
    printStats("GUI thread's processor time, Enter -> sheet:", guiCpu);
    printStats("  bare, processor time:", bareCpu);
    printCounts("per check-in:", k, std::nullopt);
    printCounts("  on a quiet kiosk:", k, false);
    printCounts("  beside the previous check-in's upload:", k, true);
    const Stats s = stats(paintedOf(k)), b = stats(bare);
    std::printf("ratio kiosk / bare (medians): %.2f (target <= %.1f): %s; kiosk p99 %.2f ms (target <= %.0f ms): %s\n",
        s.median / b.median, kRatioGoal, s.median / b.median <= kRatioGoal ? "met" : "NOT met", s.p99, kP99GoalMs,
        s.p99 <= kP99GoalMs ? "met" : "NOT met");
}

struct CheckIns
{
    std::vector<Candidate> atKiosk, atBare;
    std::vector<double> bareMs, bareCpuMs;
    bool completed = true; // false when a kiosk check-in showed no success sheet
};

void printCheckIns(SqliteDatabase &db, const CheckIns &done, int wanted, int passedOver, int uploads, bool first)
{
    const bool fewer = int(done.atKiosk.size()) < wanted || int(done.atBare.size()) < wanted;
    std::printf("%d check-ins asked of each side: %zu at the kiosk, %zu bare%s; %d people passed over, whose one "
                "session had filled meanwhile\n",
        wanted, done.atKiosk.size(), done.atBare.size(), fewer ? " (too few people with one session open now)" : "",
        passedOver);
    const auto [kioskRows, kioskUploaded] = writtenOf(db, done.atKiosk);
    const auto [bareRows, bareUploaded] = writtenOf(db, done.atBare);
    (void)bareUploaded;
    int prospects = 0;
    for (const std::vector<Candidate> *side : { &done.atKiosk, &done.atBare })
        prospects += int(std::count_if(side->begin(), side->end(), [](const Candidate &c) { return c.prospect; }));
    std::printf("check-ins written: %d of %zu at the kiosk, %d of %zu bare (%d of them prospects', written to their "
                "appointment rather than to an attendance row)\n",
        kioskRows, done.atKiosk.size(), bareRows, done.atBare.size(), prospects);
    std::printf("uploaded by the kiosk's syncs: %d of the kiosk's %d check-ins; %d uploads taken by the stand-in%s\n",
        kioskUploaded, kioskRows, uploads, first ? " (one of them the first check-in's)" : "");
}

// `wanted` check-ins on each side, in turns: one at the kiosk, then one bare.
CheckIns checkIns(
    SqliteDatabase &db, Kiosk &kiosk, std::deque<Candidate> &pool, int wanted, const QByteArray &photo, int &passedOver)
{
    CheckIns out;
    for (;;) {
        const bool kioskLeft = int(out.atKiosk.size()) < wanted, bareLeft = int(out.atBare.size()) < wanted;
        const std::optional<Candidate> k = kioskLeft ? nextCheckable(db, pool, passedOver) : std::nullopt;
        // Every other one after the upload has ended.
        if (k && !kiosk.checkIn(*k, out.atKiosk.size() % 2 == 1)) {
            out.completed = false;
            return out;
        }
        if (k)
            out.atKiosk.push_back(*k);
        const std::optional<Candidate> b = bareLeft ? nextCheckable(db, pool, passedOver) : std::nullopt;
        if (b) {
            const BareTimes bare = bareCheckIn(db, *b, photo);
            out.bareMs.push_back(bare.wallMs);
            out.bareCpuMs.push_back(bare.cpuMs);
            out.atBare.push_back(*b);
        }
        if (!k && !b)
            break;
    }
    return out;
}

// At the busy door: one check-in let in as any other (not timed again),
// then `wanted` more, each code typed while the sheet before it shows.
// Those let in are added to `done`; false when one showed no success sheet.
bool busyDoorCheckIns(
    SqliteDatabase &db, Kiosk &kiosk, std::deque<Candidate> &pool, int wanted, int &passedOver,
    std::vector<Candidate> &done)
{
    std::optional<Candidate> c = nextCheckable(db, pool, passedOver);
    if (!c || !kiosk.checkIn(*c, true, true))
        return false;
    kiosk.samples.pop_back();
    done.push_back(*c);
    ROSTELA_COUNT_DUMP("the check-ins before the busy door");
    for (int i = 0; i < wanted; ++i) {
        c = nextCheckable(db, pool, passedOver);
        if (!c)
            break;
        if (!kiosk.checkInAtTheBusyDoor(*c))
            return false;
        done.push_back(*c);
    }
    kiosk.backToScanPage();
    return true;
}

// The kiosk in a window of its own, on its scan page.
struct KioskWindow
{
    QWidget window;
    FFRouter *router = nullptr;
    KioskWindow()
    {
        window.resize(1280, 900);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        router = createRouter(&window);
        layout->addWidget(router);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        // The scanner's keys go to the active window, as a keyboard's do.
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        router->go("BarcodeScan", { { "locationId", "0" } });
    }
};

int runOne(BenchApplication &app, int people, int wanted)
{
    const QString load = loadAverage();
    const QByteArray photo = photoBytes();
    SchoolServer server(photo);
    if (!server.listening())
        return 1;
    QTemporaryDir dir;
    const QString path = dir.filePath("assets/sqlite_db_files/varnrosteladb.db");
    auto raw = school(path, people, server.root());
    FixedClock clock(kNow);
    Clock::setInstance(&clock);
    std::deque<Candidate> pool = candidates(*raw, size_t(wanted) * 4 + 20);
    std::printf("school of %d people on %s, load %s; %zu of those first in id order could be checked in at %s\n",
        people, qPrintable(QGuiApplication::platformName()), qPrintable(load), pool.size(),
        qPrintable(kNow.toString("ddd HH:mm")));

    runSync(SQLiteManager::instance().initialize(path));
    prepareKiosk(server.root());
    bool completed = false;
    {
        KioskWindow shown;
        Kiosk kiosk(app, shown.window, shown.router);
        int passedOver = 0;
        std::optional<Sample> first;
        const std::optional<Candidate> c = nextCheckable(*raw, pool, passedOver);
        const bool warm = c && kiosk.checkIn(*c, false);
        if (warm) {
            first = kiosk.samples.back();
            kiosk.samples.clear();
            // What the first check-in loaded is its own, not the timed ones'.
            app.spent.clear();
            app.times.clear();
            ROSTELA_COUNT_FORGET();
            waitFor([] { return !uploadUnderWay(); }, 30000);
        }
        CheckIns done;
        if (warm)
            done = checkIns(*raw, kiosk, pool, wanted, photo, passedOver);
        else
            done.completed = false;
        std::vector<Candidate> atBusyDoor;
        const int busyWanted = std::max(3, wanted / 3);
        if (done.completed && !busyDoorCheckIns(*raw, kiosk, pool, busyWanted, passedOver, atBusyDoor))
            done.completed = false;
        waitFor([] { return !uploadUnderWay(); }, 30000);
        if (first)
            std::printf("the first check-in after the start (not in the figures): sheet painted with the photo at "
                        "%.2f ms, GUI thread's processor time %.2f ms, %llu worker jobs\n",
                first->painted, first->counts.guiCpuMs, static_cast<unsigned long long>(first->counts.jobs));
        printCheckIns(*raw, done, wanted, passedOver, server.uploads(), first.has_value());
        const auto [busyRows, busyUploaded] = writtenOf(*raw, atBusyDoor);
        std::printf("at the busy door: %zu of %d timed (after one let in first); %d of %zu written, %d uploaded\n",
            kiosk.busyDoor.size(), busyWanted, busyRows, atBusyDoor.size(), busyUploaded);
        completed = done.completed && !done.atKiosk.empty() && !done.atBare.empty() && !kiosk.busyDoor.empty();
        if (completed) {
            printFigures(kiosk.samples, done.bareMs, done.bareCpuMs);
            printBusyDoor(kiosk.busyDoor, done.bareMs);
            printSummary(kiosk.samples, kiosk.busyDoor, done.bareMs, load, first);
        }
        if (completed && app.breakdown)
            printBreakdown(app, done.atKiosk.size());
    }
    runSync(SQLiteManager::instance().close());
    Clock::setInstance(nullptr);
    return completed ? 0 : 1;
}

// ---- the matrix: each run a process of its own

struct MatrixRun
{
    int people;
    QString platform;
    QMap<QString, QString> figures;
    bool ok = false;
};

MatrixRun runChild(const QString &self, int people, int wanted, const QString &platform, const QString &display)
{
    MatrixRun run { people, platform, {}, false };
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(self, { QString::number(people), QString::number(wanted) });
    if (!child.waitForFinished(30 * 60 * 1000))
        child.kill();
    const QByteArray out = child.readAllStandardOutput();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    for (const QByteArray &line : out.split('\n')) {
        if (!line.startsWith("SUMMARY "))
            continue;
        for (const QByteArray &pair : line.mid(8).split(' ')) {
            const qsizetype eq = pair.indexOf('=');
            if (eq > 0)
                run.figures.insert(QString::fromLatin1(pair.left(eq)), QString::fromLatin1(pair.mid(eq + 1)));
        }
        run.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    }
    return run;
}

void printMatrix(const std::vector<MatrixRun> &runs)
{
    std::printf("\n%-8s %-10s %9s %9s %9s %7s %6s %8s %8s %9s %8s %9s %9s %8s %8s %8s %8s %6s  %s\n", "people",
        "platform", "median", "p99", "bare", "ratio", "jobs", "answers", "updates", "repaints", "layouts", "quiet",
        "beside", "GUI cpu", "first", "door", "door p99", "door x", "load at start");
    for (const MatrixRun &r : runs) {
        const auto f = [&](const char *k) { return r.figures.value(QString::fromLatin1(k), "-").toLatin1(); };
        std::printf("%-8d %-10s %9s %9s %9s %7s %6s %8s %8s %9s %8s %9s %9s %8s %8s %8s %8s %6s  %s%s\n", r.people,
            qPrintable(r.platform), f("median").constData(), f("p99").constData(), f("bare").constData(),
            f("ratio").constData(), f("jobs").constData(), f("answers").constData(), f("updates").constData(),
            f("repaints").constData(), f("layouts").constData(), f("quiet").constData(), f("beside").constData(),
            f("guicpu").constData(), f("first").constData(), f("door").constData(), f("doorp99").constData(),
            f("doorratio").constData(), f("load").constData(), r.ok ? "" : "  (run failed)");
    }
    std::printf("times in ms (medians; p99 of the kiosk); ratio = kiosk median / bare median, goal <= %.1f, "
                "p99 goal <= %.0f ms; counts per check-in from Enter to the painted sheet; first = the first "
                "check-in after the start, not in the other figures; door = the busy door, from the scan page "
                "back to the next sheet painted (door x: its median / bare median)\n",
        kRatioGoal, kP99GoalMs);
}

int runMatrix(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int wanted = argc > 2 ? std::max(3, atoi(argv[2])) : 60;
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i)
        sizes.push_back(std::max(100, atoi(argv[i])));
    if (sizes.empty())
        sizes = { 10000, 100000 };
    QString display;
#if defined(ROSTELA_BENCH_X_SERVER)
    TestXServer x;
    if (x.start(20000, QSize(1280, 1024)))
        display = x.display();
    else
        std::printf("no X server could be started: the xcb runs are left out\n");
#endif
    std::vector<MatrixRun> runs;
    for (const int people : sizes) {
        runs.push_back(runChild(QCoreApplication::applicationFilePath(), people, wanted, "offscreen", {}));
        if (!display.isEmpty())
            runs.push_back(runChild(QCoreApplication::applicationFilePath(), people, wanted, "xcb", display));
    }
    printMatrix(runs);
    return std::all_of(runs.begin(), runs.end(), [](const MatrixRun &r) { return r.ok; }) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--matrix")
        return runMatrix(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.*=false");
    BenchApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int people = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    const int wanted = argc > 2 ? std::max(3, atoi(argv[2])) : 60;
    return runOne(app, people, wanted);
}
