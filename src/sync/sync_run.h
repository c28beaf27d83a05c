#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>

// Raised inside a run that log-out has asked to end; the runner ends the run
// quietly (no crash report, no sync-log row, nothing pending).
class SyncCancelled : public std::runtime_error
{
public:
    SyncCancelled() : std::runtime_error("The sync run was ended by log-out") { }
};

// What one sync run computed at its start and hands to its uploads and
// imports, plus the run's failure flag and its stop request.
class SyncRun
{
public:
    explicit SyncRun(int track, std::shared_ptr<std::atomic_bool> cancelled = {})
        : m_track(track), m_cancelled(cancelled ? std::move(cancelled) : std::make_shared<std::atomic_bool>(false))
    {
    }

    int track() const { return m_track; }

    // "yyyy-MM-ddTHH:mm:ss" UTC of the latest logged run at or above this track.
    std::optional<QString> lastSync;
    // Its first ten characters.
    std::optional<QString> lastSyncDay;
    // First day of the previous month and last day of the next month, "yyyy-MM-dd".
    std::optional<QString> windowStart;
    std::optional<QString> windowEnd;
    // The bearer token, read after the sign-in check; nullopt until then.
    std::optional<QString> token;

    // A request that got no usable answer, a stop or a failed write: the run
    // then logs no time and starts no clean-up, so the next run asks again
    // for everything since the last complete one. (A malformed element is
    // reported instead: it would come back the same in every run.)
    void markFailure(const QString &what);
    bool hadFailure() const { return m_failed; }

    bool isCancelled() const { return m_cancelled->load(); }
    // The flag itself, for work that tests it on another thread.
    std::shared_ptr<const std::atomic_bool> cancelFlag() const { return m_cancelled; }
    // Call after every wait: ends the run when log-out asked for it.
    void throwIfCancelled() const
    {
        if (isCancelled())
            throw SyncCancelled();
    }

private:
    int m_track;
    bool m_failed = false;
    std::shared_ptr<std::atomic_bool> m_cancelled;
};
