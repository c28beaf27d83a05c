#pragma once

#include <QDateTime>

// The one source of "now", so that date rules can be tested at any hour.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime nowLocal() const { return QDateTime::currentDateTime(); }
    virtual QDateTime nowUtc() const { return QDateTime::currentDateTimeUtc(); }

    static const Clock &instance();
    // Tests install their own clock; nullptr restores the system clock. Not owned.
    static void setInstance(const Clock *clock);
};

// A clock that stands still at a given local time until moved.
class FixedClock : public Clock
{
public:
    explicit FixedClock(QDateTime local) : m_local(std::move(local)) { }
    QDateTime nowLocal() const override { return m_local; }
    QDateTime nowUtc() const override { return m_local.toUTC(); }
    void set(QDateTime local) { m_local = std::move(local); }

private:
    QDateTime m_local;
};
