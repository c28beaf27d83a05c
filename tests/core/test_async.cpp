#include "core/async.h"
#include "core/error_reporting.h"
#include "run_sync.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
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

} // namespace
