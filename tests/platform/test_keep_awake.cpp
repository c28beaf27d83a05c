/*
 * Tests the screenSleep keep-awake switch on Linux against a fake screensaver exported on a
 * private D-Bus session bus. SetUpTestSuite starts a dbus-daemon once per process and points
 * DBUS_SESSION_BUS_ADDRESS at it. SetUp resets the switch and registers FakeScreenSaver under the
 * screensaver service, and TearDown undoes both. Every test is skipped when no daemon address was
 * obtained.
 */
#include "platform/keep_awake.h"
#include "run_sync.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>

namespace {

// Stands in for the desktop's screensaver on a private session bus.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    // active holds the cookies not yet released; inhibits and releases count the calls received.
    QList<uint> active;
    int inhibits = 0;
    int releases = 0;

public slots:
    // Each call returns a new, increasing cookie and records it as active.
    uint Inhibit(const QString &, const QString &)
    {
        ++inhibits;
        active.append(m_next);
        return m_next++;
    }
    // Every call counts as a release, even for a cookie that is not active.
    void UnInhibit(uint cookie)
    {
        ++releases;
        active.removeAll(cookie);
    }

private:
    uint m_next = 41;
};

class KeepAwakeTest : public ::testing::Test
{
protected:
    // The bus is started before the code under test first asks for it, once
    // a process: the process's session-bus connection is made once, so a
    // second bus (a repeated run) would not be the one it talks to. It ends
    // with the process.
    static void SetUpTestSuite()
    {
        // s_bus is static and never deleted, so later suites in the process reuse the same bus.
        if (s_bus)
            return;
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        s_bus = new QProcess;
        // The daemon is sent SIGKILL when the test process dies, because the QProcess is never
        // destroyed to stop it.
        s_bus->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // --print-address=1 writes the bus address to standard output, where the first line is
        // read.
        s_bus->start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        // On either timeout s_address stays empty, and SetUp then skips every test.
        if (!s_bus->waitForStarted(5000) || !s_bus->waitForReadyRead(5000))
            return;
        s_address = QString::fromUtf8(s_bus->readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", s_address.toUtf8());
    }

    void SetUp() override
    {
        if (s_address.isEmpty())
            GTEST_SKIP() << "no dbus-daemon on this machine";
        // The switch is set off first so no test starts with the screen kept awake.
        runSync(screenSleep(false));
        // A named connection of its own serves the fake, apart from the process's session
        // connection used by the code under test.
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(s_address, QStringLiteral("fake-screensaver")));
        ASSERT_TRUE(m_connection->isConnected());
        ASSERT_TRUE(m_connection->registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        ASSERT_TRUE(m_connection->registerObject(
            QStringLiteral("/org/freedesktop/ScreenSaver"), &m_saver, QDBusConnection::ExportAllSlots));
    }
    void TearDown() override
    {
        if (s_address.isEmpty())
            return;
        // The switch is set off while the fake is still registered, so the release call reaches
        // it.
        runSync(screenSleep(false));
        m_connection->unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        m_connection->unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        m_connection.reset();
        // The named connection is removed so the next SetUp can connect under the same name again.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-screensaver"));
    }

    static inline QProcess *s_bus = nullptr;
    static inline QString s_address;
    FakeScreenSaver m_saver;
    std::unique_ptr<QDBusConnection> m_connection;
};

TEST_F(KeepAwakeTest, OnInhibitsOnceAndOffReleasesThatInhibition)
{
    runSync(screenSleep(true));
    EXPECT_TRUE(screenKeptAwake());
    EXPECT_TRUE(screenSleepInhibited());
    EXPECT_EQ(m_saver.inhibits, 1);
    ASSERT_EQ(m_saver.active.size(), 1);

    // A second on while already on must not call Inhibit again.
    runSync(screenSleep(true));
    EXPECT_EQ(m_saver.inhibits, 1);

    runSync(screenSleep(false));
    EXPECT_FALSE(screenKeptAwake());
    EXPECT_FALSE(screenSleepInhibited());
    EXPECT_EQ(m_saver.releases, 1);
    EXPECT_TRUE(m_saver.active.isEmpty());
}

TEST_F(KeepAwakeTest, OffWhenNeverOnCompletesWithoutACall)
{
    runSync(screenSleep(false));
    EXPECT_FALSE(screenKeptAwake());
    EXPECT_EQ(m_saver.inhibits, 0);
    EXPECT_EQ(m_saver.releases, 0);
}

TEST_F(KeepAwakeTest, SwitchesMadeWhileOneRunsEndInTheLastWish)
{
    // Both tasks are created before either is awaited; whichever switch is requested last decides
    // the final state, in both orders.
    auto on = screenSleep(true);
    auto off = screenSleep(false);
    runSync(std::move(on));
    runSync(std::move(off));
    EXPECT_FALSE(screenSleepInhibited());
    EXPECT_TRUE(m_saver.active.isEmpty());

    auto off2 = screenSleep(false);
    auto on2 = screenSleep(true);
    runSync(std::move(off2));
    runSync(std::move(on2));
    EXPECT_TRUE(screenSleepInhibited());
    EXPECT_EQ(m_saver.active.size(), 1);
}

} // namespace

#include "test_keep_awake.moc"
#endif
