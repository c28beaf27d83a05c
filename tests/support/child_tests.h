#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// This test executable run again as a process of its own, on the tests
// `filter` names (a ChildProcess suite), with `variables` added to its
// environment: how it ended and all it printed.
struct ChildTestRun
{
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString output;
};

inline ChildTestRun runChildTests(const QString &filter, const QProcessEnvironment &variables = {}, int waitMs = 20000)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variables);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + filter });
    ChildTestRun run;
    run.ended = child.waitForFinished(waitMs);
    if (!run.ended) {
        child.kill();
        child.waitForFinished();
    }
    run.status = child.exitStatus();
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}
