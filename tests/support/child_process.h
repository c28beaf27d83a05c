#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <optional>

// A process a test starts. All it prints is kept here as it comes: a test
// reads it with output(), standardOutput(), nextLine() and rest(), never
// with QProcess's own reads (this has taken the bytes already). When the
// test has failed by the time this ends, however it failed (an overrun, a
// crash, a wrong answer), what the process printed is shown under the
// failure; one still running then is killed first.
class ChildProcess : public QProcess
{
public:
    ChildProcess();
    ~ChildProcess() override;
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // All it has printed so far, both channels in the order they came.
    QByteArray output();
    QByteArray standardOutput();
    QByteArray standardError();

    // Its next line of standard output (without the line end) that no
    // earlier call took, waiting up to `waitMs` for it; none when it ended
    // or the wait ran out first.
    std::optional<QByteArray> nextLine(int waitMs);
    // What it printed on standard output after the lines nextLine() took.
    QByteArray rest();

    // Waits up to `waitMs` for it to end; one that has not ended by then is
    // killed, and false.
    bool endWithin(int waitMs);

private:
    void take();
    void showWhatItPrinted();

    QByteArray m_all;
    QByteArray m_out;
    QByteArray m_err;
    qsizetype m_linesTaken = 0; // bytes of m_out that nextLine() gave
    bool m_killed = false;
};
