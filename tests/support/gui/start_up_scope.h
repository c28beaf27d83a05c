#pragma once

#include <QByteArray>
#include <QString>

// The windows the test left open (top-level, without a parent) are deleted,
// and what their end posted runs.
void deleteLeftoverWindows();

// The process's shared state as a new process has it: no window, no sync run
// and no push hub left; the app state, the database connection, the clock,
// the installation and environment settings and the router's option at
// their first values.
void putProcessStateBack();

// What the application's start-up makes (the database connection, the app
// state, the sync runner's run, the push hub, the root window, the settings it
// reads) lives as long as the process. A test that starts the application
// holds one of these: the start finds the process as a new one has it, in
// `workingDirectory` (where the database lives), and what it started ends
// with the scope, so the next test finds the same.
class StartUpScope
{
public:
    explicit StartUpScope(const QString &workingDirectory);
    ~StartUpScope();
    StartUpScope(const StartUpScope &) = delete;
    StartUpScope &operator=(const StartUpScope &) = delete;

private:
    QString m_workingDirectoryBefore;
    bool m_hadAssetDir = false;
    QByteArray m_assetDirBefore;
};
