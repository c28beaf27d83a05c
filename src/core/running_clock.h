#pragma once

#include "core/clock.h"

#include <QElapsedTimer>

// A clock that runs on from a given local time: the same sessions are open
// whenever a demo or a test starts.
class RunningClock : public Clock
{
public:
    explicit RunningClock(QDateTime start) : m_start(std::move(start)) { m_elapsed.start(); }
    QDateTime nowLocal() const override { return m_start.addMSecs(m_elapsed.elapsed()); }
    QDateTime nowUtc() const override { return nowLocal().toUTC(); }

private:
    QDateTime m_start;
    QElapsedTimer m_elapsed;
};
