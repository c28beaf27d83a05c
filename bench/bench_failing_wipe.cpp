// What a wipe that keeps failing costs: the kiosk started signed out on a
// generated school of 100,000 people (or as many as asked) with 3 check-ins
// waiting for upload, its database on a disk of its own (a file system in
// memory) with room for the copy of the file and 4 KiB more (or as many MB
// as asked: room for part of the emptying's journal), so the copy can be made
// and the emptying cannot. The sign-in page then tries its wipe again
// by itself for as long as the disk stays full. For each kiosk executable
// given, run at the same time, each pinned to its own cores, it counts per
// minute and in all: the bytes the process wrote (write calls, /proc's wchar:
// on a disk of flash every one of them would reach it), its processor time
// (user and system), its log lines, the copies kept beside the database, and
// its peak memory. Prints; asserts nothing. Linux only, and as root (it
// mounts the disks).
//
//     bench_failing_wipe [--minutes M] [--people N] [--room MB] EXECUTABLE@CORES [EXECUTABLE@CORES ...]
//
// e.g. bench_failing_wipe before/rostela@2,3 after/rostela@4,5 (taskset's
// core lists).
#include "bench_load.h"
#include "data/school_data.h"
#include "db/schema.h"
#include "db/sqlite_database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr int kWaitingCheckIns = 3;
constexpr qint64 kPage = 4096;

bool writeJson(const QString &path, const QJsonObject &o)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(QJsonDocument(o).toJson()) > 0;
}

// What /proc says of a process at one moment.
struct Sample
{
    qint64 written = 0; // wchar
    double cpuSeconds = 0; // utime + stime
    qint64 peakKiB = 0; // VmHWM
};

Sample sample(qint64 pid)
{
    Sample s;
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith("wchar:"))
                s.written = line.mid(6).trimmed().toLongLong();
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray all = stat.readAll();
        // The fields after the name, which may hold blanks: state is the 3rd field of the whole line.
        const QList<QByteArray> fields = all.mid(all.lastIndexOf(')') + 2).split(' ');
        const double tick = double(sysconf(_SC_CLK_TCK));
        if (fields.size() > 12)
            s.cpuSeconds = (fields.at(11).toLongLong() + fields.at(12).toLongLong()) / tick;
    }
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                s.peakKiB = line.mid(6).trimmed().split(' ').first().toLongLong();
    return s;
}

// One kiosk, in a folder of its own, with its database on a disk of its own.
class Run
{
public:
    Run(QString executable, QString cores)
        : m_executable(std::move(executable))
        , m_cores(std::move(cores))
    {
    }
    ~Run()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(10000))
                m_process->kill();
            m_process->waitForFinished(5000);
        }
        if (m_mounted)
            ::umount2(QFile::encodeName(m_disk).constData(), MNT_DETACH);
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    const QString &executable() const { return m_executable; }
    const QString &cores() const { return m_cores; }

    bool prepare(const QString &school, qint64 roomPastTheCopy, QString *why)
    {
        if (!m_dir.isValid())
            return *why = QStringLiteral("no temporary folder"), false;
        const QString assets = m_dir.filePath(QStringLiteral("assets"));
        m_disk = assets + QStringLiteral("/sqlite_db_files");
        QDir().mkpath(m_disk);
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_disk).constData(), "tmpfs", 0, "size=2g,mode=0700") == 0;
        if (!m_mounted)
            return *why = QStringLiteral("no file system could be mounted on %1 (run as root)").arg(m_disk), false;
        const QString database = m_disk + QStringLiteral("/varnrosteladb.db");
        if (!QFile::copy(school, database))
            return *why = QStringLiteral("the school could not be copied"), false;
        // Room for the copy and a little more: the copy can be made, the emptying cannot.
        const QStorageInfo disk(m_disk);
        const qint64 used = disk.bytesTotal() - disk.bytesFree();
        const qint64 room = used + QFileInfo(database).size() + roomPastTheCopy;
        const QByteArray size = "size=" + QByteArray::number(room / kPage * kPage);
        if (::mount("tmpfs", QFile::encodeName(m_disk).constData(), "tmpfs", MS_REMOUNT, size.constData()) != 0)
            return *why = QStringLiteral("the disk could not be made small"), false;
        const QString store = m_dir.filePath(QStringLiteral("secure_store.json"));
        // Nothing to sign in with, but the last user's school and first download: the sign-in page wipes.
        return writeJson(assets + QStringLiteral("/environment_values/environment.json"),
                   QJsonObject { { "QRLandingPage", "http://127.0.0.1:9/q" }, { "ApiRoot", "http://127.0.0.1:9" },
                       { "kelvoRoot", "http://127.0.0.1:9" } })
            && writeJson(assets + QStringLiteral("/environment_values/installation.json"),
                QJsonObject { { "DefaultAppPin", "2468" }, { "SecureStore", "file" }, { "SecureStoreFile", store } })
            && writeJson(store, QJsonObject { { "ff_clientId", "12" }, { "ff_initialUploadFinished", "true" } });
    }

    bool start()
    {
        m_process = std::make_unique<QProcess>();
        m_process->setWorkingDirectory(m_dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ROSTELA_ASSET_DIR"), m_dir.filePath(QStringLiteral("assets")));
        m_process->setProcessEnvironment(env);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(m_process.get(), &QProcess::readyRead, [this] {
            while (m_process->canReadLine()) {
                const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
                ++m_lines;
                // Alike when they differ only in numbers (times, bytes, names of copies).
                ++m_kinds[QString(line).replace(QRegularExpression(QStringLiteral("[0-9]+")), QStringLiteral("#"))];
            }
        });
        // taskset runs the kiosk in its own place: the process is the kiosk's.
        m_process->start(QStringLiteral("taskset"),
            { QStringLiteral("-c"), m_cores, m_executable, QStringLiteral("--window"), QStringLiteral("1280x800") });
        return m_process->waitForStarted(10000);
    }

    bool running() const { return m_process && m_process->state() == QProcess::Running; }
    Sample now() const { return sample(m_process->processId()); }
    qint64 lines() const { return m_lines; }
    const QMap<QString, qint64> &kinds() const { return m_kinds; }
    int keptCopies() const
    {
        return int(QDir(m_disk).entryList({ QStringLiteral("varnrosteladb-kept-*") }, QDir::Files).size());
    }

private:
    QString m_executable;
    QString m_cores;
    QTemporaryDir m_dir;
    QString m_disk;
    bool m_mounted = false;
    std::unique_ptr<QProcess> m_process;
    qint64 m_lines = 0;
    QMap<QString, qint64> m_kinds;
};

} // namespace
#endif

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
#ifndef Q_OS_LINUX
    std::fprintf(stderr, "bench_failing_wipe runs on Linux only\n");
    return 2;
#else
    int minutes = 10;
    int people = 100000;
    qint64 roomPastTheCopy = kPage;
    std::vector<std::unique_ptr<Run>> runs;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--minutes") && i + 1 < args.size())
            minutes = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--people") && i + 1 < args.size())
            people = qMax(100, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--room") && i + 1 < args.size())
            roomPastTheCopy = qMax(kPage, qint64(args.at(++i).toDouble() * 1024 * 1024));
        else if (args.at(i).contains(QLatin1Char('@')))
            runs.push_back(std::make_unique<Run>(args.at(i).section(QLatin1Char('@'), 0, 0),
                args.at(i).section(QLatin1Char('@'), 1)));
    }
    if (runs.empty()) {
        std::fprintf(
            stderr, "usage: bench_failing_wipe [--minutes M] [--people N] [--room MB] EXECUTABLE@CORES ...\n");
        return 2;
    }

    QTemporaryDir work;
    const QString school = work.filePath(QStringLiteral("school.db"));
    {
        auto db = SqliteDatabase::open(school);
        performSetupDatabase(*db);
        SchoolDataOptions options;
        options.people = people;
        writeSchoolData(*db, generateSchoolData(options));
        for (int i = 0; i < kWaitingCheckIns; ++i)
            db->execute("INSERT INTO Attendance (PersonId, SessionId, SessionDate, Attended, Booked, SyncComplete) "
                        "SELECT PersonId, 7, '2026-12-16', 1, 0, 0 FROM Person ORDER BY PersonId LIMIT 1 OFFSET ?",
                { i });
    }
    std::printf("school: %d people, %.1f MB, %d check-ins waiting; the disk has room for one copy and %.1f MB\n",
        people, QFileInfo(school).size() / 1e6, kWaitingCheckIns, roomPastTheCopy / 1e6);
    for (const auto &run : runs) {
        QString why;
        if (!run->prepare(school, roomPastTheCopy, &why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
    }
    std::printf("load before (1, 5, 15 min): %s; %d minutes each, all at once\n", qPrintable(loadAverage()), minutes);
    for (const auto &run : runs)
        if (!run->start()) {
            std::fprintf(stderr, "%s did not start\n", qPrintable(run->executable()));
            return 1;
        }

    std::printf("\n%-7s %4s %12s %10s %8s %7s\n", "kiosk", "min", "written MB", "cpu s", "log", "copies");
    QElapsedTimer clock;
    clock.start();
    std::vector<Sample> last(runs.size());
    std::vector<qint64> lastLines(runs.size(), 0);
    for (int minute = 1; minute <= minutes; ++minute) {
        while (clock.elapsed() < qint64(minute) * 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
            QThread::msleep(50);
        }
        for (size_t i = 0; i < runs.size(); ++i) {
            if (!runs[i]->running()) {
                std::printf("kiosk %zu ended early\n", i + 1);
                continue;
            }
            const Sample s = runs[i]->now();
            std::printf("%-7zu %4d %12.1f %10.2f %8lld %7d\n", i + 1, minute, (s.written - last[i].written) / 1e6,
                s.cpuSeconds - last[i].cpuSeconds, static_cast<long long>(runs[i]->lines() - lastLines[i]),
                runs[i]->keptCopies());
            last[i] = s;
            lastLines[i] = runs[i]->lines();
        }
    }
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("\nload after (1, 5, 15 min): %s\n", qPrintable(loadAverage()));
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run &run = *runs[i];
        std::printf("\nkiosk %zu: %s on cores %s, %.0f s\n", i + 1, qPrintable(run.executable()),
            qPrintable(run.cores()), seconds);
        std::printf("  written %.1f MB (%.2f MB/s), processor %.1f s (%.2f s a minute), %lld log lines (%.1f a "
                    "minute), peak memory %.0f MB, %d copies kept\n",
            last[i].written / 1e6, last[i].written / 1e6 / seconds, last[i].cpuSeconds,
            last[i].cpuSeconds * 60 / seconds, static_cast<long long>(run.lines()), run.lines() * 60 / seconds,
            last[i].peakKiB / 1024.0, run.keptCopies());
        for (auto it = run.kinds().begin(); it != run.kinds().end(); ++it)
            std::printf("  %6lld x %s\n", static_cast<long long>(it.value()), qPrintable(it.key().left(150)));
    }
    return 0;
#endif
}
