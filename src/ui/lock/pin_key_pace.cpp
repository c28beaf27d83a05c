#include "ui/lock/pin_key_pace.h"

#include <algorithm>
#include <utility>

PinKeyPace::PinKeyPace(QObject *parent)
    : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &PinKeyPace::settle);
}

void PinKeyPace::key(const QString &text, bool enter, quint64 typedAt)
{
    // A key after a pause starts a burst of its own.
    if (!m_burst.isEmpty() && typedAt > m_lastAt + kScanPaceMs)
        settle();
    m_lastAt = typedAt;
    if (enter) {
        m_quiet.stop();
        m_digitsOnly = true;
        // A bare Enter (after a PIN, or a scanner's doubled one) is nothing.
        if (!m_burst.isEmpty())
            emit scanTyped(std::exchange(m_burst, QString()));
        return;
    }
    m_burst += text;
    m_digitsOnly = m_digitsOnly && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    m_quiet.start();
}

void PinKeyPace::settle()
{
    m_quiet.stop();
    if (m_burst.isEmpty())
        return;
    const QString burst = std::exchange(m_burst, QString());
    const bool digits = std::exchange(m_digitsOnly, true);
    if (digits)
        emit digitsTyped(burst);
    else
        emit dropped();
}

void PinKeyPace::clear()
{
    m_quiet.stop();
    m_burst.fill(QLatin1Char('0'));
    m_burst.clear();
    m_digitsOnly = true;
}
