// The real executable in a real X server (Xvfb), used like a person uses it
// (xdotool clicks and keys), then ended the two ways the system ends it: a
// window close on a page that may be left, and a termination request on a
// kiosk page. Either way it must end at once, right after a sound, with and
// without an audio device (a null PulseAudio sink stands for one). A window the
// system destroys instead is no request to end: the kiosk shows it again.
#include <QtGlobal>
#ifdef Q_OS_LINUX

#include "demo_school.h"
#include "support/child_process.h"
#include "support/stand_in_server.h"
#include "support/test_files.h"
#include "test_x_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>

namespace {

// The test's whole run stays inside its ctest limit (30 s) with room to
// spare: every wait from the set-up to the quit request ends by one deadline,
// the quit has its own limit, and each helper process ends at once when killed.
constexpr int kStepsMs = 20000;
constexpr int kQuitMs = 2000; // a kiosk that does not end by then is hung
constexpr int kHelperEndMs = 500; // each of three, after a kill
constexpr int kProcessMs = 3000; // one helper command (xdotool, pactl) at most
static_assert(kStepsMs + kQuitMs + 3 * kHelperEndMs <= 25000, "five seconds spare under the 30 s limit");

// The deadline of the steps, and what they reached by when (for the message of a step that did not end in time).
class Deadline
{
public:
    void start() { m_clock.start(); }
    // How long a wait that needs at most `most` may take now.
    int bound(int most) const { return int(qBound<qint64>(0, kStepsMs - m_clock.elapsed(), qint64(most))); }
    int left() const { return bound(kStepsMs); }
    void reached(const QString &step) { m_steps << QStringLiteral("%1 at %2 ms").arg(step).arg(m_clock.elapsed()); }
    std::string steps() const { return "steps: " + m_steps.join(QStringLiteral(", ")).toStdString() + "\n"; }

private:
    QElapsedTimer m_clock;
    QStringList m_steps;
};

// A process of the test's own, ended when the test ends.
class Helper
{
public:
    ~Helper() { stop(); }
    ChildProcess process;
    QByteArray output() { return process.output(); }

    // `output()` holds standard output, and standard error too unless `quietErrors`.
    bool start(const Deadline &deadline, const QString &program, const QStringList &args,
        const QProcessEnvironment &env = {}, bool quietErrors = false)
    {
        if (!env.isEmpty())
            process.setProcessEnvironment(env);
        process.setProcessChannelMode(quietErrors ? QProcess::ForwardedErrorChannel : QProcess::MergedChannels);
        process.start(program, args);
        return process.waitForStarted(deadline.bound(kProcessMs));
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(kHelperEndMs);
    }
};

class RealExecutableQuit : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        deadline.start();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(startX()) << deadline.steps();
        deadline.reached("X server");
        if (withAudioDevice()) {
            ASSERT_TRUE(startSoundServer()) << deadline.steps();
            deadline.reached("sound server");
        }
        ASSERT_TRUE(server.listen());
        school = makeDemoSchool(QDateTime::currentDateTime(), 60);
        server.loadData(school.data);
        server.setAccount(school.username, school.password, school.token, school.expires);
        writeJson("assets/environment_values/environment.json",
            QJsonObject { { "QRLandingPage", server.root() + "/checkin" }, { "ApiRoot", server.root() },
                { "kelvoRoot", server.root() } });
        writeJson("assets/environment_values/installation.json",
            QJsonObject { { "DefaultAppPin", "1357" }, { "SecureStore", "file" },
                { "SecureStoreFile", dir.filePath("secure_store.json") }, { "HttpTimeoutSeconds", 5 } });
    }

    bool withAudioDevice() const { return GetParam(); }

    // Starts the kiosk, signs in and downloads the school: Home is shown.
    void startSignedIn()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.insert("DISPLAY", m_display);
        env.insert("ROSTELA_ASSET_DIR", dir.filePath("assets"));
        // No device at all, or the null sink; never a sound server of the machine.
        env.insert("PULSE_SERVER", withAudioDevice() ? "unix:" + dir.filePath("pulse/native") : "unix:/nonexistent");
        kiosk.process.setWorkingDirectory(dir.path());
        ASSERT_TRUE(kiosk.start(deadline, QStringLiteral(ROSTELA_EXE), {}, env)) << deadline.steps();
        ASSERT_TRUE(waitFor([&] { return !windowId().isEmpty(); })) << deadline.steps();
        deadline.reached("window");
        xdo({ "windowfocus", "--sync", windowId() });

        // The sign-in page once the splash has gone; tried again until it takes.
        // One xdotool run a field ("type" takes the rest of its command line),
        // each tapped in its middle: its edges move with the messages around it.
        ASSERT_TRUE(waitFor([&] {
            if (output().contains("-> Wait"))
                return true;
            xdo({ "mousemove", "640", "394", "click", "1", "key", "ctrl+a", "type", "--delay", "2", school.username });
            xdo({ "mousemove", "640", "496", "click", "1", "key", "ctrl+a", "type", "--delay", "2", school.password });
            xdo({ "key", "Return" });
            return QTest::qWaitFor([&] { return output().contains("-> Wait"); }, deadline.bound(1000));
        })) << deadline.steps();
        deadline.reached("signed in");
        ASSERT_NO_FATAL_FAILURE(clickUntil(551, 482, "-> Home")); // "Proceed": the first download, then Home
    }

    // Clicks at (x, y) until the kiosk's output holds `shown` (a page that
    // is not ready yet ignores the click).
    void clickUntil(int x, int y, const QString &shown)
    {
        const qsizetype from = kiosk.output().size();
        const bool reached = waitFor([&] {
            if (QString::fromUtf8(kiosk.output().mid(from)).contains(shown))
                return true;
            click(x, y);
            return QTest::qWaitFor(
                [&] { return QString::fromUtf8(kiosk.output().mid(from)).contains(shown); }, deadline.bound(700));
        });
        ASSERT_TRUE(reached) << "no " << shown.toStdString() << " after clicks at " << x << "," << y << "\n"
                             << deadline.steps();
        deadline.reached(shown);
    }

    // True when the kiosk has ended by itself within the limit, normally.
    ::testing::AssertionResult endsAtOnce()
    {
        QElapsedTimer t;
        t.start();
        if (!QTest::qWaitFor([&] { return kiosk.process.state() == QProcess::NotRunning; }, kQuitMs))
            return ::testing::AssertionFailure() << "still running " << kQuitMs << " ms later";
        if (kiosk.process.exitStatus() != QProcess::NormalExit || kiosk.process.exitCode() != 0)
            return ::testing::AssertionFailure() << "ended abnormally (status " << kiosk.process.exitStatus()
                                                 << ", code " << kiosk.process.exitCode() << ")";
        return ::testing::AssertionSuccess() << "ended after " << t.elapsed() << " ms";
    }

    // A sound is being played: the player started (no device), or the
    // null sink has a stream of the kiosk's (a device).
    bool soundPlaying()
    {
        if (!withAudioDevice())
            return output().contains("No audio device detected");
        QProcess pactl;
        pactl.start("pactl", { "-s", "unix:" + dir.filePath("pulse/native"), "list", "short", "sink-inputs" });
        return pactl.waitForFinished(deadline.bound(kProcessMs)) && !pactl.readAllStandardOutput().trimmed().isEmpty();
    }

    // What a window manager's close button sends.
    void closeWindow()
    {
        xcb_connection_t *c = xcb_connect(m_display.toUtf8().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        const auto atom = [c](const char *name) {
            xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
            const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
            free(r);
            return a;
        };
        xcb_client_message_event_t ev = {};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = windowId().toUInt();
        ev.type = atom("WM_PROTOCOLS");
        ev.data.data32[0] = atom("WM_DELETE_WINDOW");
        ev.data.data32[1] = XCB_CURRENT_TIME;
        // Checked: the round trip makes sure the server has taken the message
        // before the connection goes (a flush alone lost it now and then).
        xcb_generic_error_t *error = xcb_request_check(
            c, xcb_send_event_checked(c, 0, ev.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev)));
        EXPECT_EQ(error, nullptr);
        free(error);
        xcb_disconnect(c);
    }

    void click(int x, int y) { xdo({ "mousemove", QString::number(x), QString::number(y), "click", "1" }); }
    void type(const QString &text) { xdo({ "type", "--delay", "2", text }); }
    void key(const QString &name) { xdo({ "key", name }); }
    QString output() { return QString::fromUtf8(kiosk.output()); }
    // Until `done`, or the steps' deadline.
    bool waitFor(const std::function<bool()> &done) const { return QTest::qWaitFor(done, deadline.left()); }

    QString windowId()
    {
        QProcess search;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        search.setProcessEnvironment(env);
        // Qt also names an unmapped helper window of the process so.
        search.start("xdotool", { "search", "--onlyvisible", "--name", "^Rostela$" });
        if (!search.waitForFinished(deadline.bound(kProcessMs)))
            return {};
        return QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0).trimmed();
    }

    void xdo(const QStringList &args)
    {
        QProcess x;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        x.setProcessEnvironment(env);
        x.start("xdotool", args);
        x.waitForFinished(deadline.bound(kProcessMs));
    }

    Deadline deadline;
    QTemporaryDir dir;
    StandInServer server;
    DemoSchool school;
    Helper kiosk;

private:
    bool startX()
    {
        if (!m_x.start(deadline.left()))
            return false;
        m_display = m_x.display();
        return true;
    }

    bool startSoundServer()
    {
        QDir().mkpath(dir.filePath("pulse"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.filePath("pulse"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("pulse"));
        if (!m_sound.start(deadline, "pulseaudio",
                { "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                    "-L", "module-null-sink", "-L",
                    "module-native-protocol-unix auth-anonymous=1 socket=" + dir.filePath("pulse/native") },
                env))
            return false;
        return QTest::qWaitFor([&] { return QFile::exists(dir.filePath("pulse/native")); }, deadline.left());
    }

    void writeJson(const QString &relative, const QJsonObject &o) { writeJsonFile(dir.filePath(relative), o); }

    TestXServer m_x;
    Helper m_sound;
    QString m_display;
};

// The settings' sound demonstration, then the window closed: Sound Options
// is a page that may be left.
TEST_P(RealExecutableQuit, AfterASoundDemonstrationTheWindowCloses)
{
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_NO_FATAL_FAILURE(clickUntil(1245, 35, "-> SettingsMain")); // the settings icon of Home
    ASSERT_NO_FATAL_FAILURE(clickUntil(640, 635, "-> SoundOptions"));
    click(1053, 159); // the success sound's demonstration
    ASSERT_TRUE(waitFor([&] { return soundPlaying(); })) << deadline.steps();
    deadline.reached("sound");
    closeWindow();
    EXPECT_TRUE(endsAtOnce());
}

// A barcode check-in with its success sheet and sound, then the system asks
// the program to end (a shutdown) while the kiosk shows it.
TEST_P(RealExecutableQuit, AfterAResultSoundATerminationRequestEndsIt)
{
    ASSERT_FALSE(school.barcodes.isEmpty()); // the demo school offers students to check in now
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_NO_FATAL_FAILURE(clickUntil(640, 333, "-> SelfCheckInModes")); // "Self Check-in"
    ASSERT_NO_FATAL_FAILURE(clickUntil(640, 439, "-> BarcodeScan")); // "External Scanner"
    type(school.barcodes.first().section(QStringLiteral(": "), 0, 0));
    key("Return");
    // The scan opens the profile, which checks in at once: the success sheet and its sound.
    ASSERT_TRUE(waitFor([&] { return soundPlaying(); })) << deadline.steps();
    deadline.reached("sound");
    ::kill(static_cast<pid_t>(kiosk.process.processId()), SIGTERM);
    EXPECT_TRUE(endsAtOnce());
}

// The window destroyed by the system (xdotool's windowclose, as a crashed
// compositor leaves it) on a kiosk page: the kiosk shows its window again,
// behind the PIN lock, which a person's PIN opens to Home.
TEST_P(RealExecutableQuit, AWindowDestroyedBySystemComesBackBehindThePinLock)
{
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    ASSERT_NO_FATAL_FAILURE(clickUntil(640, 333, "-> SelfCheckInModes")); // "Self Check-in"
    ASSERT_NO_FATAL_FAILURE(clickUntil(640, 439, "-> BarcodeScan")); // "External Scanner"
    const QString first = windowId();
    ASSERT_FALSE(first.isEmpty());
    const qsizetype from = kiosk.output().size();
    xdo({ "windowclose", first });
    QString again;
    ASSERT_TRUE(waitFor([&] {
        again = windowId();
        return !again.isEmpty() && again != first;
    })) << "no window again\n" << deadline.steps();
    deadline.reached("window again");
    EXPECT_EQ(kiosk.process.state(), QProcess::Running);
    xdo({ "windowfocus", "--sync", again });
    // A person's pace: the PIN, not a scan.
    xdo({ "type", "--delay", "150", "1357" });
    EXPECT_TRUE(waitFor([&] { return QString::fromUtf8(kiosk.output().mid(from)).contains("-> Home"); }))
        << deadline.steps();
}

INSTANTIATE_TEST_SUITE_P(Audio, RealExecutableQuit, ::testing::Values(false, true),
    [](const auto &info) { return info.param ? std::string("NullSink") : std::string("NoDevice"); });

} // namespace

#endif // Q_OS_LINUX
