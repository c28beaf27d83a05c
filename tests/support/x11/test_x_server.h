#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

// A virtual X server (Xvfb) of one test's own, on a display number of its
// own. The number is chosen and the server started on exactly that number
// while a lock of the suite's is held, so two tests that start at once never
// meet on one display; and the server never resets when its last client
// goes, which would close a client that is connecting just then.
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

private:
    bool startOn(int number, int waitMs, QSize screen);

    QProcess m_process;
    QString m_display;
};
