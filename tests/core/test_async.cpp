#include "core/async.h"
#include "core/error_reporting.h"
#include "run_sync.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>
#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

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

// The scan page waits a little for the sessions before it opens the
// profile: the wait ends when the answer is there or when its bound passes.
struct FinishedOrCase {
    const char *name;
    bool finishedBefore;
    bool finishesWhileWaiting;
    int boundMs;
    bool wokenAtOnce;
};

class UntilFinishedOr : public ::testing::TestWithParam<FinishedOrCase> {};

QCoro::Task<void> countFinishedOr(QFuture<int> future, std::chrono::milliseconds bound, int *woken)
{
    co_await untilFinishedOr(future, bound);
    ++*woken;
}

TEST_P(UntilFinishedOr, EndsWhenTheAnswerIsThereOrTheBoundHasPassed)
{
    const FinishedOrCase c = GetParam();
    QPromise<int> promise;
    promise.start();
    if (c.finishedBefore) {
        promise.addResult(1);
        promise.finish();
    }
    int woken = 0;
    QCoro::Task<void> wait = countFinishedOr(promise.future(), std::chrono::milliseconds(c.boundMs), &woken);
    EXPECT_EQ(woken, c.wokenAtOnce ? 1 : 0);
    if (c.finishesWhileWaiting) {
        promise.addResult(2);
        promise.finish();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return woken == 1; }, 5000));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(woken, 1);
    if (!c.finishedBefore && !c.finishesWhileWaiting)
        promise.finish();
}

INSTANTIATE_TEST_SUITE_P(Cases, UntilFinishedOr,
                         ::testing::Values(FinishedOrCase{"AlreadyFinished", true, false, 60'000, true},
                                           FinishedOrCase{"NoBoundLeft", false, false, 0, true},
                                           FinishedOrCase{"FinishesWhileWaiting", false, true, 600'000, false},
                                           FinishedOrCase{"BoundPasses", false, false, 10, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
