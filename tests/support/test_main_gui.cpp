#include "core/app_scope.h"
#include "run_sync.h"
#include "ui/tessel/tessel_app_rules.h"
#include "ui/tessel/tessel_icon.h"
#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {
// Every icon the tests drew is in its font: a missing glyph shows as a box.
class IconGlyphsDrawn : public ::testing::Environment
{
public:
    void TearDown() override
    {
        EXPECT_TRUE(TesselIcon::missingGlyphs().isEmpty())
            << "icons drawn without their glyph: " << TesselIcon::missingGlyphs().join(QStringLiteral(", ")).toStdString();
    }
};
}

int main(int argc, char **argv)
{
    // Test discovery runs the binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    runSyncBound() = std::chrono::seconds(20);
    // The rules the program's application puts on every page.
    applyTesselAppRules(app);
    // As in the program: what must end before the application ends first.
    AppScope scope;
    ::testing::AddGlobalTestEnvironment(new IconGlyphsDrawn);
    return RUN_ALL_TESTS();
}
