#pragma once

#include <QLockFile>
#include <QProcess>
#include <QSize>
#include <QString>

#include <memory>

// A virtual X server (Xvfb) of one test's own, on a display number of its
// own. Each number has a lock of the suite's: a test takes the first number
// whose lock is free and holds it while its server lives, so tests that start
// at once each start on a number of their own, none waiting for another's
// start. The server is started on exactly that number (it probes no other),
// and never resets when its last client goes, which would close a client that
// is connecting just then.
class TestXServer
{
public:
    TestXServer() = default;
    ~TestXServer();
    TestXServer(const TestXServer &) = delete;
    TestXServer &operator=(const TestXServer &) = delete;

    // Starts the server; false when none was ready within `waitMs`. The
    // server ends with the thread that started it, even when the test's
    // process is killed.
    bool start(int waitMs, QSize screen = QSize(1280, 800));
    // ":N", once started.
    QString display() const { return m_display; }
    // Ends the server at once.
    void stop();

    // Whether an X server answers on `display` now.
    static bool answers(const QString &display);

    // The numbers tried, well above those a desktop session takes.
    static constexpr int kFirstDisplay = 20;
    static constexpr int kLastDisplay = 400;
    // The lock a test holds on a number while it starts and runs its server there.
    static QString numberLock(int number);

private:
    bool startOn(int number, int waitMs, QSize screen);

    QProcess m_process;
    QString m_display;
    std::unique_ptr<QLockFile> m_number;
};
