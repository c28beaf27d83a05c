#include "core/async.h"
#include "core/error_reporting.h"
#include "run_sync.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

QCoro::Task<void> failAfterADelay()
{
    co_await delay(0.01);
    throw std::runtime_error("lost connection");
}

TEST(FireAndForget, ReportsWhatTheTaskThrowsWithTheProductionTag)
{
    QList<ErrorReport> reports;
    setErrorSink([&](const ErrorReport &r) { reports << r; });
    fireAndForget(failAfterADelay(), QStringLiteral("test task"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reports.isEmpty(); }, 2000));
    setErrorSink({});
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().message, "lost connection");
    EXPECT_EQ(reports.first().tags, QStringList{"Production"});
    EXPECT_EQ(reports.first().stackTrace, "test task");
}

TEST(FireAndForget, ASinkThatThrowsDoesNotEscape)
{
    setErrorSink([](const ErrorReport &) { throw std::runtime_error("queue full"); });
    EXPECT_NO_THROW(reportError({QStringLiteral("E"), QStringLiteral("m"), {}, {}, {}}));
    setErrorSink({});
}

// A signal emitted twice before the wait has woken wakes it once, and
// nothing of the second is left to run once the wait has gone: the waits
// for an idle sync and for the settings' last write meet just that.
QCoro::Task<void> countWake(QObject *source, int *woken)
{
    co_await untilSignalOrGone(source, &QObject::objectNameChanged);
    ++*woken;
}

TEST(UntilSignalOrGone, ASignalTwiceWakesTheWaitOnceAndLeavesNothingBehind)
{
    QObject source;
    int woken = 0;
    {
        QCoro::Task<void> wait = countWake(&source, &woken);
        source.setObjectName(QStringLiteral("first"));
        source.setObjectName(QStringLiteral("second"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return woken == 1; }, 2000));
    }
    // The wait is gone: a call still queued for it would run now.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(woken, 1);
}

TEST(UntilSignalOrGone, ASourceThatGoesWakesTheWait)
{
    auto source = std::make_unique<QObject>();
    int woken = 0;
    QCoro::Task<void> wait = countWake(source.get(), &woken);
    source.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return woken == 1; }, 2000));
}

} // namespace
