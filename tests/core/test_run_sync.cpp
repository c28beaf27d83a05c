// The tests' bounded wait for a task: one that gives up must leave nothing
// running for a later test of the same process to meet.
#include "child_tests.h"
#include "run_sync.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Ends long after the wait for it gave up, then marks the file it was given.
QCoro::Task<void> outlivesItsWait(QString mark)
{
    co_await QCoro::sleepFor(600ms);
    QFile f(mark);
    if (f.open(QIODevice::WriteOnly))
        f.write("the task went on");
}

// Not tests of their own (the ChildProcess suites are left out of the test
// list): a wait that times out, then a later test of the same process.
TEST(ChildProcessRunSyncTimeout, AWaitGivesUp)
{
    runSyncBound() = 100ms;
    runSync(outlivesItsWait(qEnvironmentVariable("ROSTELA_TEST_MARK")));
}

TEST(ChildProcessRunSyncTimeout, ALaterTestRuns)
{
    QTimer idle;
    idle.setSingleShot(true);
    idle.start(1000);
    while (idle.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("a later test ran\n");
}

TEST(RunSync, AWaitThatGivesUpEndsItsProcessWithTheReason)
{
    QTemporaryDir dir;
    const QString mark = dir.filePath(QStringLiteral("mark"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("ROSTELA_TEST_MARK"), mark);
    const ChildTestRun child = runChildTests(QStringLiteral("ChildProcessRunSyncTimeout.*"), env);
    ASSERT_TRUE(child.ended) << "the child did not end";
    EXPECT_EQ(child.status, QProcess::NormalExit);
    EXPECT_NE(child.exitCode, 0);
    EXPECT_TRUE(child.output.contains(QStringLiteral("had not ended after 100 ms")));
    EXPECT_FALSE(child.output.contains(QStringLiteral("a later test ran")));
    EXPECT_FALSE(QFile::exists(mark)) << "the task that was given up went on";
}

} // namespace
