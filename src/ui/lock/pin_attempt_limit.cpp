/*
 * Counts wrong PINs in a row and keeps the time until which further tries must wait, read against
 * a steady clock that tests may replace.
 */
#include "ui/lock/pin_attempt_limit.h"

#include <QElapsedTimer>

PinAttemptLimit &PinAttemptLimit::shared()
{
    static PinAttemptLimit limit;
    return limit;
}

void PinAttemptLimit::setTimeSource(TimeSource now)
{
    m_now = std::move(now);
}

qint64 PinAttemptLimit::now() const
{
    if (m_now)
        return m_now();
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.elapsed();
}

void PinAttemptLimit::refused()
{
    ++m_wrongInARow;
    if (m_wrongInARow < kFreeTries)
        return;
    // The fifth wrong PIN waits 30 s, each one after it twice as long as the last.
    const int doublings = qMin(m_wrongInARow - kFreeTries, 10);
    // Wrong PIN 6 gives 60 s and 8 gives 240 s; 9 would give 480 s but is capped to 300 s. The cap
    // of 10 doublings keeps the shift bounded.
    m_until = now() + qMin(kFirstWaitMs << doublings, kLongestWaitMs);
}

void PinAttemptLimit::accepted()
{
    m_wrongInARow = 0;
    m_until = 0;
}

qint64 PinAttemptLimit::waitMs() const
{
    return m_until == 0 ? 0 : qMax<qint64>(0, m_until - now());
}
