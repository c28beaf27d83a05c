// The kiosk's window on screens of several sizes and scales. The offscreen
// platform takes its screens when the process starts, so each case runs in a
// process of its own (this binary again) with the case's screens.
#include "app/root_window.h"
#include "support/child_process.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

struct ScreenCase
{
    const char *name;
    // The offscreen platform's screens (device pixels); the first by name is the primary one.
    const char *screens;
    const char *scaleFactor; // QT_SCALE_FACTOR, or none
    QStringList arguments; // given to the kiosk's process
    const char *windowVariable; // ROSTELA_WINDOW, or none
    // What the window covers, in logical pixels, and whether it is full-screen.
    QRect window;
    bool fullScreen;
    DeviceSize sizeClass;
};

void PrintTo(const ScreenCase &c, std::ostream *os)
{
    *os << c.name;
}

#define SCREEN(name, x, y, w, h) "{ \"name\": \"" name "\", \"x\": " #x ", \"y\": " #y ", \"width\": " #w ", \"height\": " #h \
                           ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 }"

const ScreenCase kScreenCases[] = {
    { "Landscape1920x1080", SCREEN("wide", 0, 0, 1920, 1080), nullptr, {}, nullptr, QRect(0, 0, 1920, 1080), true,
        DeviceSize::desktop },
    { "Portrait800x1280", SCREEN("tall", 0, 0, 800, 1280), nullptr, {}, nullptr, QRect(0, 0, 800, 1280), true,
        DeviceSize::tablet },
    // 1280x800 device pixels at 1.5: 853x533 logical.
    { "Scaled1280x800", SCREEN("scaled", 0, 0, 1280, 800), "1.5", {}, nullptr, QRect(0, 0, 853, 533), true,
        DeviceSize::tablet },
    // The screen it starts on (the primary one), not the whole desktop nor the one at its origin.
    { "OneOfTwoScreens", SCREEN("primary", 800, 0, 1920, 1080) ", " SCREEN("second", 0, 0, 800, 1280), nullptr, {}, nullptr,
        QRect(800, 0, 1920, 1080), true, DeviceSize::desktop },
    // A developer's window, asked for on the command line or in the environment.
    { "WindowOption", SCREEN("wide", 0, 0, 1920, 1080), nullptr, { "--window", "1024x700" }, nullptr,
        QRect(0, 0, 1024, 700), false, DeviceSize::desktop },
    { "WindowVariable", SCREEN("wide", 0, 0, 1920, 1080), nullptr, {}, "700x900", QRect(0, 0, 700, 900), false,
        DeviceSize::tablet },
};

const char *kCaseVariable = "ROSTELA_SCREEN_CASE";

} // namespace

// Not a test of its own: the ChildProcess suites are left out of the test list
// and run only by the test that starts them, under the case's screens.
TEST(ChildProcessKioskScreen, OpensTheWindow)
{
    const int index = qEnvironmentVariable(kCaseVariable).toInt();
    ASSERT_LT(index, int(std::size(kScreenCases))) << "started without a case";
    const ScreenCase &c = kScreenCases[index];
    RootWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.showingSplash(); }, 10000));
    EXPECT_EQ(w.screen(), QGuiApplication::primaryScreen());
    // The pages' sizes never stretch the window past the screen.
    w.router()->go(QStringLiteral("Home"));
    EXPECT_EQ(w.isFullScreen(), c.fullScreen);
    EXPECT_EQ(w.size(), c.window.size());
    if (c.fullScreen) {
        EXPECT_EQ(w.geometry(), w.screen()->geometry());
        EXPECT_EQ(w.geometry().topLeft(), c.window.topLeft());
    }

    // The kiosk's scanner page, whose footer is the staff's only way out.
    w.router()->go(QStringLiteral("BarcodeScan"), { { QStringLiteral("locationId"), QStringLiteral("0") } });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget *page = w.router()->currentPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(getDeviceSize(page), c.sizeClass);
    auto *footer = page->findChild<VarnFooterWidget *>();
    ASSERT_NE(footer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return footer->isVisible() && footer->height() > 0; }, 2000));
    const QRect onScreen(footer->mapToGlobal(QPoint(0, 0)), footer->size());
    EXPECT_TRUE(w.screen()->geometry().contains(onScreen))
        << "footer at " << onScreen.x() << "," << onScreen.y() << " " << onScreen.width() << "x" << onScreen.height();
    EXPECT_TRUE(w.geometry().contains(onScreen));
    QTest::mouseDClick(footer, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.findChild<PinPadWidget *>() != nullptr; }, 2000));
}

class KioskScreen : public ::testing::TestWithParam<ScreenCase>
{
};

// Full-screen on the screen it starts on, whatever its size and scale; the
// pages' size class is that screen's; a developer may ask for a window.
TEST_P(KioskScreen, FillsItsScreenWithTheFooterOnIt)
{
    const ScreenCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QByteArray("{ \"windowFrameMargins\": false, \"screens\": [ ") + c.screens + " ] }");
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
    const auto index = std::find_if(std::begin(kScreenCases), std::end(kScreenCases),
                           [&c](const ScreenCase &k) { return qstrcmp(k.name, c.name) == 0; })
        - std::begin(kScreenCases);
    env.insert(QString::fromLatin1(kCaseVariable), QString::number(index));
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    env.remove(QStringLiteral("ROSTELA_WINDOW"));
    if (c.scaleFactor)
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.scaleFactor));
    if (c.windowVariable)
        env.insert(QStringLiteral("ROSTELA_WINDOW"), QString::fromLatin1(c.windowVariable));
    ChildProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
        QStringList { QStringLiteral("--gtest_filter=ChildProcessKioskScreen.OpensTheWindow") } + c.arguments);
    ASSERT_TRUE(child.endWithin(25000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_TRUE(child.output().contains("[  PASSED  ] 1 test"));
}

INSTANTIATE_TEST_SUITE_P(Screens, KioskScreen, ::testing::ValuesIn(kScreenCases),
    [](const auto &info) { return std::string(info.param.name); });
