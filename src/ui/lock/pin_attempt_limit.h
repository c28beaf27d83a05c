#pragma once

#include <QtGlobal>
#include <functional>

// How long the PIN lock waits before it takes another PIN. A four-digit PIN
// can be tried through in minutes at an unattended kiosk, so after five wrong
// PINs in a row each further try waits: 30 s, doubling up to 5 minutes. A
// right PIN (or the operating system's authentication) resets it. Shared by
// every lock page of the run: cancelling and reopening the lock changes nothing.
class PinAttemptLimit
{
public:
    static constexpr int kFreeTries = 5;
    static constexpr qint64 kFirstWaitMs = 30'000;
    static constexpr qint64 kLongestWaitMs = 300'000;

    static PinAttemptLimit &shared();

    // Milliseconds of a steady clock; tests set their own (null restores it).
    using TimeSource = std::function<qint64()>;
    void setTimeSource(TimeSource now);

    void refused();
    void accepted();
    // Milliseconds until a PIN may be tried again; 0 when it may be now.
    qint64 waitMs() const;
    int wrongInARow() const { return m_wrongInARow; }

private:
    qint64 now() const;

    TimeSource m_now;
    int m_wrongInARow = 0;
    qint64 m_until = 0;
};
