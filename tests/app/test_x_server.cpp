// The X server the window tests start: it must never be the reason a
// client cannot connect.
#include <QtGlobal>
#ifdef Q_OS_LINUX

#include "test_x_server.h"

#include <QFileInfo>
#include <QLockFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kStartMs = 10000;

// A connection and one round trip over it.
bool roundTrip(const QString &display)
{
    xcb_connection_t *c = xcb_connect(display.toUtf8().constData(), nullptr);
    bool ok = xcb_connection_has_error(c) == 0;
    if (ok) {
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        ok = xcb_connection_has_error(c) == 0;
    }
    xcb_disconnect(c);
    return ok;
}

// Short clients coming and going (a test polling with xdotool) while
// another connects (the kiosk): a server that resets when its last client
// leaves closed the one connecting just then, about one in ten here.
TEST(TestXServer, ClientsThatComeAndGoAreNeverDropped)
{
    TestXServer x;
    ASSERT_TRUE(x.start(kStartMs));
    std::atomic<int> failed = 0;
    std::vector<std::thread> clients;
    for (int t = 0; t < 3; ++t)
        clients.emplace_back([&] {
            for (int i = 0; i < 150; ++i)
                if (!roundTrip(x.display()))
                    ++failed;
        });
    for (std::thread &c : clients)
        c.join();
    EXPECT_EQ(failed, 0) << "of 450 connections to " << x.display().toStdString();
}

// Servers started at once each get a display of their own, and the later
// ones leave the earlier ones reachable. Each starting thread lives on until
// the checks are done: the server ends with the thread that started it.
TEST(TestXServer, ServersStartedAtOnceEachKeepADisplayOfTheirOwn)
{
    constexpr int kServers = 3;
    std::array<QString, kServers> displays;
    std::latch started(kServers);
    std::latch checked(1);
    std::vector<std::thread> starts;
    for (int i = 0; i < kServers; ++i)
        starts.emplace_back([&, i] {
            TestXServer x;
            if (x.start(kStartMs))
                displays[i] = x.display();
            started.count_down();
            checked.wait();
        });
    started.wait();
    QStringList distinct;
    for (int i = 0; i < kServers; ++i) {
        EXPECT_FALSE(displays[i].isEmpty()) << "server " << i << " did not start";
        EXPECT_TRUE(displays[i].isEmpty() || roundTrip(displays[i])) << displays[i].toStdString();
        // Its socket file too: a client that cannot use the abstract socket connects through it.
        EXPECT_TRUE(displays[i].isEmpty()
            || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + displays[i].mid(1)))
            << displays[i].toStdString();
        distinct << displays[i];
    }
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), kServers) << distinct.join(' ').toStdString();
    checked.count_down();
    for (std::thread &s : starts)
        s.join();
}

// A test in the middle of starting its server holds its number: another
// start takes a number of its own at once, instead of waiting for that start
// to end (six such tests at once on a loaded machine queued for 13 s of their
// 20 s) or meeting it on one display.
TEST(TestXServer, ANumberAnotherStartHoldsIsPassedOver)
{
    // The number a start would take now: the first one no test holds and no server answers on.
    std::unique_ptr<QLockFile> starting;
    int held = 0;
    for (int n = TestXServer::kFirstDisplay; n <= TestXServer::kLastDisplay && !held; ++n) {
        starting = std::make_unique<QLockFile>(TestXServer::numberLock(n));
        starting->setStaleLockTime(0);
        if (starting->tryLock(0) && !TestXServer::answers(QStringLiteral(":%1").arg(n)))
            held = n;
    }
    ASSERT_NE(held, 0);
    TestXServer x;
    ASSERT_TRUE(x.start(kStartMs));
    EXPECT_NE(x.display(), QStringLiteral(":%1").arg(held));
    EXPECT_TRUE(roundTrip(x.display())) << x.display().toStdString();
}

} // namespace

#endif // Q_OS_LINUX
