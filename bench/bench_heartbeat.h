#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <vector>

// A timer on the GUI thread that beats every `beatMs`: how late each beat came
// is how long that thread could not answer.
class Heartbeat
{
public:
    explicit Heartbeat(int beatMs = 5)
        : m_beatMs(beatMs)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(beatMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { beat(); });
    }

    void start()
    {
        m_late.clear();
        m_longestAtMs = 0;
        m_started.start();
        m_since.start();
        m_timer.start();
    }

    // When the latest beat of all came, in ms from start(): what ran then held the thread.
    double longestAtMs() const { return m_longestAtMs; }

    // The beats' lateness in ms, sorted, the last one up to now included.
    std::vector<double> stop()
    {
        m_timer.stop();
        beat();
        std::vector<double> late = m_late;
        std::sort(late.begin(), late.end());
        return late;
    }

private:
    void beat()
    {
        const double late = std::max(0.0, double(m_since.nsecsElapsed()) / 1e6 - m_beatMs);
        if (m_late.empty() || late > m_longest) {
            m_longest = late;
            m_longestAtMs = double(m_started.nsecsElapsed()) / 1e6;
        }
        m_late.push_back(late);
        m_since.start();
    }

    int m_beatMs;
    QTimer m_timer;
    QElapsedTimer m_since;
    QElapsedTimer m_started;
    std::vector<double> m_late;
    double m_longest = 0;
    double m_longestAtMs = 0;
};
