#include "core/app_scope.h"
#include "run_sync.h"
#include <QCoreApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    runSyncBound() = std::chrono::seconds(20);
    // As in the program: what must end before the application ends first.
    AppScope scope;
    return RUN_ALL_TESTS();
}
