// The background task as a process of its own, exactly as the application
// runs it, for tests that need a second process on one database. Only the
// reachability answer is fixed: a sandbox without a default route reads as
// offline, and the stand-in server is on 127.0.0.1 anyway.
#include "app/background_entry.h"
#include "platform/network_reachability.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NetworkReachability::instance().setOverride(true);
    return runBackgroundEntry(QCoreApplication::arguments());
}
