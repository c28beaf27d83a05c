// Times barcode check-ins at the kiosk on a generated school of 10,000
// people (or as many as asked), a Wednesday at 17:40 with sessions open:
// from Enter in the code field of "BarcodeScan" to the success sheet painted
// with the student's photo (the lookup, "Profile" opening, its query, the
// allowance checks, the write, the photo fetched from the stand-in and
// decoded, and the painting, through the database worker and the real
// widgets, with the sounds on). The stand-in runs on a thread of its own and
// serves each person a 320 x 320 photo, larger than the crop the kiosk asks
// for, so the decoding is paid. Beside each kiosk check-in, for another
// person, the bare time of the same queries and write run directly on a
// connection, with the same photo decoded from its bytes.
// Makes exactly as many check-ins as asked on each side, or says why not.
// Goals: kiosk <= 3x bare (medians), kiosk p99 <= 50 ms. Prints; asserts nothing.
// Usage: bench_checkin [people] [check-ins]

#include "bench_figures.h"
#include "app/app_routes.h"
#include "core/app_state.h"
#include "core/clock.h"
#include "data/school_data.h"
#include "db/queries/checkin_queries.h"
#include "db/queries/local_writes.h"
#include "db/schema.h"
#include "db/sqlite_database.h"
#include "db/sqlite_manager.h"
#include "support/run_sync.h"
#include "support/stand_in_server.h"
#include "ui/components/result_sheet.h"
#include "ui/components/student_image_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/pages/checkin/profile_model.h"
#include "ui/pages/checkin/scan_pages.h"
#include "ui/tessel/tessel_theme.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

const QDateTime kNow(QDate(2026, 3, 11), QTime(17, 40));
constexpr qint64 kClientId = 1;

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

    // With ROSTELA_BENCH_BREAKDOWN set: the time of each outermost event
    // between Enter and the painted sheet, by receiver class and event type.
    bool breakdown = qEnvironmentVariableIsSet("ROSTELA_BENCH_BREAKDOWN");
    std::map<QByteArray, double> spent;
    std::map<QByteArray, int> times;

    void restart()
    {
        sheet = nullptr;
        sheetPainted = false;
        photoPainted = false;
        paintedAt.reset();
        sheetAt = photoAt = -1;
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Every thread's events pass here; only the GUI thread's are the kiosk's.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        const bool window = breakdown && clock && clock->isValid() && !paintedAt;
        // Outermost events, and every paint event on its own.
        const bool timed = window && (m_depth == 0 || event->type() == QEvent::Paint);
        const QByteArray key = timed ? keyOf(receiver, event) : QByteArray();
        QElapsedTimer own;
        own.start();
        ++m_depth;
        notePaint(receiver, event);
        const bool handled = QApplication::notify(receiver, event);
        if (--m_depth == 0 && sheetPainted && photoPainted && !paintedAt && clock)
            paintedAt = clock->nsecsElapsed();
        if (timed) {
            spent[key] += double(own.nsecsElapsed()) / 1e6;
            ++times[key];
        }
        return handled;
    }

private:
    QByteArray keyOf(QObject *receiver, QEvent *event) const
    {
        return (m_depth == 0 ? "" : "  paint of ") + QByteArray(receiver->metaObject()->className()) + " "
            + QByteArray::number(int(event->type()));
    }
    void notePaint(QObject *receiver, QEvent *event)
    {
        if (event->type() != QEvent::Paint)
            return;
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
    std::printf(
        "%-40s median %7.2f ms  p90 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, s.median, s.p90, s.p99, s.max);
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

// The photos' server, on a thread of its own as a real one would be.
class PhotoServer
{
public:
    explicit PhotoServer(const QByteArray &photo)
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this, photo] {
                m_server = std::make_unique<StandInServer>();
                m_server->setCheckAuth(false);
                m_listening = m_server->listen();
                ScriptedReply reply = ScriptedReply::withBody(photo);
                reply.contentType = "image/jpeg";
                m_server->script("GET", "/photos/*", reply);
                m_root = m_server->root();
            },
            Qt::BlockingQueuedConnection);
    }
    ~PhotoServer()
    {
        QMetaObject::invokeMethod(
            &m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool listening() const { return m_listening; }
    QString root() const { return m_root; }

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

// People of school 1 who could be checked in now, in id order.
std::deque<Candidate> candidates(SqliteDatabase &db)
{
    std::deque<Candidate> out;
    for (const SqliteRow &r : db.query("SELECT b.PersonId, MIN(b.Barcode) AS Code FROM Barcode b "
                                       "JOIN ClientPerson cp ON cp.PersonId = b.PersonId AND cp.ClientId = ? "
                                       "GROUP BY b.PersonId ORDER BY b.PersonId",
             { kClientId }))
        if (std::optional<Candidate> c = checkable(db, r.value("PersonId").toLongLong(), r.value("Code").toString()))
            out.push_back(*c);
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
// the disk alike (about a sheet's time after the last).
double bareCheckIn(SqliteDatabase &db, const Candidate &c, const QByteArray &photo)
{
    const QString today = kNow.date().toString("yyyy-MM-dd");
    QElapsedTimer t;
    t.start();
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
    return decoded.isNull() ? -1 : ms;
}

// What each kiosk check-in took, to the end and to its steps.
struct KioskTimes
{
    std::vector<double> painted, toProfile, toShown;
};

class Kiosk
{
public:
    Kiosk(BenchApplication &app, QWidget &window, FFRouter *router);
    ~Kiosk();
    // One check-in through the scan page; false, after saying why, when no success sheet came.
    bool checkIn(const Candidate &c);
    KioskTimes times;

private:
    BenchApplication &m_app;
    QWidget &m_window;
    FFRouter *m_router;
    QElapsedTimer m_sample;
    double m_shownAt = 0;
    double m_profileAt = 0;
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
    });
}

Kiosk::~Kiosk()
{
    QObject::disconnect(&ResultSheetNotifier::instance(), nullptr, m_router, nullptr);
    m_app.clock = nullptr;
}

bool Kiosk::checkIn(const Candidate &c)
{
    m_router->go("BarcodeScan", { { "locationId", "0" } });
    waitFor([&] { return qobject_cast<BarcodeScanWidget *>(m_router->currentPage()) != nullptr; });
    auto *scan = qobject_cast<BarcodeScanWidget *>(m_router->currentPage());
    QApplication::processEvents();
    scan->codeField()->setText(c.code);
    m_app.restart();
    m_sample.start();
    QTest::keyClick(scan->codeField(), Qt::Key_Return);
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
    times.painted.push_back(double(*m_app.paintedAt) / 1e6);
    times.toProfile.push_back(m_profileAt);
    times.toShown.push_back(m_shownAt);
    waitFor([&] { return m_router->currentRouteName() == "BarcodeScan" && openResultSheets(&m_window).isEmpty(); });
    return true;
}

void prepareKiosk()
{
    FFAppState &state = FFAppState::instance();
    state.setClientId(int(kClientId));
    state.updateSettingsStruct([](SettingsStruct &s) {
        // Long enough for the sheet to be painted before it closes.
        s.MessageDisplayTime = "1 seconds";
        // As a kiosk runs: the success sound and the student's photo on.
        s.SoundOptionsEnabled = true;
        s.PersonImage = true;
    });
    (void)TesselFonts::ensureLoaded();
    ProfileModel::setSyncRequestHook([](int) {});
}

// How many of the people checked in have their check-in written: an
// attendance row, or for a prospect the appointment row.
int writtenOf(SqliteDatabase &db, const std::vector<Candidate> &people)
{
    int written = 0;
    for (const Candidate &c : people) {
        const char *sql = c.prospect ? "SELECT COUNT(*) FROM Appointment WHERE PersonId = ? AND SessionId = ? AND "
                                       "SessionDate = ? AND Attended = 1 AND SyncComplete = 0"
                                     : "SELECT COUNT(*) FROM Attendance WHERE PersonId = ? AND SessionId = ? AND "
                                       "SessionDate = ? AND Attended = 1 AND SyncComplete = 0";
        const bool row
            = db.scalar(sql, { c.personId, c.sessionId, kNow.date().toString("yyyy-MM-dd") }).toLongLong() >= 1;
        written += row;
        if (!row)
            std::printf("  person %lld: no written check-in for session %lld\n", c.personId, c.sessionId);
    }
    return written;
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

void printFigures(const KioskTimes &k, const std::vector<double> &bare)
{
    printStats("Enter -> sheet painted with the photo:", k.painted);
    printStats("  of which Enter -> sheet shown:", k.toShown);
    printStats("  of which Enter -> \"Profile\" built:", k.toProfile);
    printStats("bare queries + write + photo decoded:", bare);
    const Stats s = stats(k.painted), b = stats(bare);
    std::printf("ratio kiosk / bare (medians): %.2f (target <= 3); kiosk p99 %.2f ms (target <= 50 ms): %s\n",
        s.median / b.median, s.p99, s.p99 <= 50 ? "met" : "NOT met");
}

struct CheckIns
{
    std::vector<Candidate> atKiosk, atBare;
    std::vector<double> bareMs;
    bool completed = true; // false when a kiosk check-in showed no success sheet
};

void printCheckIns(SqliteDatabase &db, const CheckIns &done, int wanted, int passedOver)
{
    const bool fewer = int(done.atKiosk.size()) < wanted || int(done.atBare.size()) < wanted;
    std::printf("%d check-ins asked of each side: %zu at the kiosk, %zu bare%s; %d people passed over, whose one "
                "session had filled meanwhile\n",
        wanted, done.atKiosk.size(), done.atBare.size(), fewer ? " (too few people with one session open now)" : "",
        passedOver);
    const int kioskRows = writtenOf(db, done.atKiosk), bareRows = writtenOf(db, done.atBare);
    int prospects = 0;
    for (const std::vector<Candidate> *side : { &done.atKiosk, &done.atBare })
        prospects += int(std::count_if(side->begin(), side->end(), [](const Candidate &c) { return c.prospect; }));
    std::printf("check-ins written: %d of %zu at the kiosk, %d of %zu bare (%d of them prospects', written to their "
                "appointment rather than to an attendance row)\n",
        kioskRows, done.atKiosk.size(), bareRows, done.atBare.size(), prospects);
}

// `wanted` check-ins on each side, in turns: one at the kiosk, then one bare.
CheckIns checkIns(SqliteDatabase &db, Kiosk &kiosk, std::deque<Candidate> &pool, int wanted, const QByteArray &photo)
{
    CheckIns out;
    int passedOver = 0;
    for (;;) {
        const bool kioskLeft = int(out.atKiosk.size()) < wanted, bareLeft = int(out.atBare.size()) < wanted;
        const std::optional<Candidate> k = kioskLeft ? nextCheckable(db, pool, passedOver) : std::nullopt;
        if (k && !kiosk.checkIn(*k)) {
            out.completed = false;
            return out;
        }
        if (k)
            out.atKiosk.push_back(*k);
        const std::optional<Candidate> b = bareLeft ? nextCheckable(db, pool, passedOver) : std::nullopt;
        if (b) {
            out.bareMs.push_back(bareCheckIn(db, *b, photo));
            out.atBare.push_back(*b);
        }
        if (!k && !b)
            break;
    }
    printCheckIns(db, out, wanted, passedOver);
    return out;
}

// The kiosk in a window of its own, on its first page.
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
    }
};

} // namespace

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

    const QByteArray photo = photoBytes();
    PhotoServer photos(photo);
    if (!photos.listening())
        return 1;
    QTemporaryDir dir;
    const QString path = dir.filePath("assets/sqlite_db_files/varnrosteladb.db");
    auto raw = school(path, people, photos.root());
    FixedClock clock(kNow);
    Clock::setInstance(&clock);
    std::deque<Candidate> pool = candidates(*raw);
    std::printf("school of %d people; %zu could be checked in at %s\n", people, pool.size(),
        qPrintable(kNow.toString("ddd HH:mm")));

    runSync(SQLiteManager::instance().initialize(path));
    prepareKiosk();
    bool completed = false;
    {
        KioskWindow shown;
        Kiosk kiosk(app, shown.window, shown.router);
        const CheckIns done = checkIns(*raw, kiosk, pool, wanted, photo);
        completed = done.completed && !done.atKiosk.empty() && !done.atBare.empty();
        if (completed)
            printFigures(kiosk.times, done.bareMs);
        if (completed && app.breakdown)
            printBreakdown(app, done.atKiosk.size());
    }
    ProfileModel::setSyncRequestHook({});
    runSync(SQLiteManager::instance().close());
    Clock::setInstance(nullptr);
    return completed ? 0 : 1;
}
