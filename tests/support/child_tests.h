#pragma once

#include "child_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// This test executable run again as a process of its own, on the tests
// `filter` names (a ChildProcess suite), with `variables` added to its
// environment: how it ended and all it printed. The process is kept with
// the answer, so that a test that fails shows what it printed.
struct ChildTestRun
{
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString output;
    std::unique_ptr<ChildProcess> process;
};

inline ChildTestRun runChildTests(const QString &filter, const QProcessEnvironment &variables = {}, int waitMs = 20000)
{
    ChildTestRun run;
    run.process = std::make_unique<ChildProcess>();
    ChildProcess &child = *run.process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variables);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + filter });
    run.ended = child.endWithin(waitMs);
    run.status = child.exitStatus();
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(child.output());
    return run;
}
