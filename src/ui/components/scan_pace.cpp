/*
 * Splits typed keys into runs by their time stamps, so that a scanner's burst typed onto text left
 * standing is told apart from that text at its second key.
 */
#include "ui/components/scan_pace.h"

#include <algorithm>
#include <utility>

bool ScanPace::typesText(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

std::optional<QString> CodeKeys::typed(const QString &text, quint64 typedAt, bool textBefore)
{
    std::optional<QString> burst;
    // Example: last key at 1000 ms, this one at 1060 continues the run; at 1080 a new run starts.
    const bool continues = std::exchange(m_continues, false) || (m_lastAt && ScanPace::sameBurst(*m_lastAt, typedAt));
    if (!continues) {
        m_onLeftText = textBefore && (!m_lastAt || typedAt >= *m_lastAt + ScanPace::kLeftMs);
        m_run.clear();
    } else if (m_onLeftText && !m_run.isEmpty()) {
        // The second key of the run: a scanner's.
        burst = m_run;
        m_onLeftText = false;
    }
    m_run += text;
    m_lastAt = typedAt;
    return burst;
}

void CodeKeys::edited(quint64 typedAt)
{
    m_lastAt = typedAt;
    m_run.clear();
    m_onLeftText = false;
    m_continues = false;
}

void CodeKeys::set()
{
    m_lastAt.reset();
    m_run.clear();
    m_onLeftText = false;
    m_continues = false;
}

void CodeKeys::begun()
{
    set();
    // After set() clears everything, so the next key continues regardless of its stamp.
    m_continues = true;
}
