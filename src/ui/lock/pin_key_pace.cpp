/*
 * Collects typed keys into bursts by their timing. A burst ends at a pause, an ending key or a
 * control key, and is then sorted into a person's PIN digits, a scanned code or nothing.
 */
#include "ui/lock/pin_key_pace.h"

#include "ui/components/scan_pace.h"

#include <algorithm>
#include <utility>

namespace {
bool onlyDigits(const QString &text)
{
    return std::all_of(
        text.cbegin(), text.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}
}

PinKeyPace::PinKeyPace(int pinDigits, QObject *parent)
    : QObject(parent)
    , m_pinDigits(pinDigits)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(ScanPace::kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &PinKeyPace::settle);
}

void PinKeyPace::key(const QString &text, bool ends, quint64 typedAt)
{
    // A key after a pause starts a burst of its own.
    if (m_keys > 0 && !ScanPace::sameBurst(m_lastAt, typedAt))
        settle();
    m_lastAt = typedAt;
    if (ends) {
        m_quiet.stop();
        // An Enter or Tab alone (after a PIN, or a scanner's doubled one) is nothing.
        if (!m_burst.isEmpty())
            emit scanTyped(std::exchange(m_burst, QString()));
        reset();
        return;
    }
    m_burst += text;
    ++m_keys;
    // Restarted at each key, so the quiet time counts from the last key typed.
    m_quiet.start();
}

void PinKeyPace::settle()
{
    m_quiet.stop();
    if (m_burst.isEmpty()) {
        reset();
        return;
    }
    const QString burst = std::exchange(m_burst, QString());
    const int keys = std::exchange(m_keys, 0);
    const bool digits = onlyDigits(burst);
    // Example with a 4-digit PIN: 12 typed by hand gives digitsTyped, 123456 from a scanner gives
    // scanTyped, and a lone letter gives dropped.
    if (digits && burst.size() <= m_pinDigits)
        emit digitsTyped(burst);
    else if (keys > 1)
        emit scanTyped(burst);
    else
        emit dropped();
}

void PinKeyPace::clear()
{
    m_quiet.stop();
    // Overwritten with zeros before it is cleared, as finish() does with the entered digits.
    m_burst.fill(QLatin1Char('0'));
    reset();
}

void PinKeyPace::reset()
{
    m_burst.clear();
    m_keys = 0;
}
