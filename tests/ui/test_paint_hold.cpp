#include "ui/components/paint_hold.h"

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <ostream>
#include <string>
#include <tuple>
#include <memory>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A widget that counts its paints.
class Probe : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// A shown window with a probe in it, painted once and settled.
struct Screen
{
    Screen()
    {
        window = std::make_unique<QWidget>();
        window->resize(200, 200);
        auto *layout = new QVBoxLayout(window.get());
        inner = new QWidget(window.get());
        auto *innerLayout = new QVBoxLayout(inner);
        probe = new Probe(inner);
        innerLayout->addWidget(probe);
        layout->addWidget(inner);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return probe->paints > 0; }, 5000));
    }
    std::unique_ptr<QWidget> window;
    QWidget *inner = nullptr;
    Probe *probe = nullptr;
};

// Every event posted so far, the update requests among them, is handled.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

enum class End { released, holdersGone, byItsBound };

void PrintTo(End end, std::ostream *os)
{
    *os << (end == End::released ? "released" : end == End::holdersGone ? "holders gone" : "by its bound");
}

// How the hold ends, and whether it is on the window (else on a widget in it).
class PaintHoldEnds : public ::testing::TestWithParam<std::tuple<End, bool>>
{
protected:
    End end() const { return std::get<0>(GetParam()); }
    bool onWindow() const { return std::get<1>(GetParam()); }
};

// What was asked to repaint during the hold is painted once it ends, however
// it ends, on a window as on a widget in it: nothing keeps the screen still.
TEST_P(PaintHoldEnds, WhatChangedMeanwhileIsPaintedWhenItEnds)
{
    Screen screen;
    QWidget *held = onWindow() ? screen.window.get() : screen.inner;
    const std::chrono::milliseconds most = end() == End::byItsBound ? 40ms : 60000ms;
    const int before = screen.probe->paints;
    // Asked just before the hold (its update request comes during it) and during it.
    screen.probe->update();
    auto first = std::make_unique<PaintHold>(held, most);
    auto second = std::make_unique<PaintHold>(held, most);
    ASSERT_TRUE(first->holding());
    ASSERT_TRUE(second->holding());
    settle();
    screen.probe->update();
    settle();
    EXPECT_EQ(screen.probe->paints, before) << "painted while held";
    switch (end()) {
    case End::released:
        first->release();
        second->release();
        break;
    case End::holdersGone:
        first.reset();
        second.reset();
        break;
    case End::byItsBound:
        break;
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.probe->paints > before; }, 5000)) << "never painted again";
    EXPECT_TRUE(held->updatesEnabled());
    EXPECT_FALSE(first && first->holding());
}

std::string endName(const ::testing::TestParamInfo<std::tuple<End, bool>> &info)
{
    const End end = std::get<0>(info.param);
    const std::string how = end == End::released ? "Released" : end == End::holdersGone ? "HoldersGone" : "ByItsBound";
    return how + (std::get<1>(info.param) ? "_Window" : "_Child");
}

INSTANTIATE_TEST_SUITE_P(Cases, PaintHoldEnds,
    ::testing::Combine(::testing::Values(End::released, End::holdersGone, End::byItsBound), ::testing::Bool()),
    endName);

// Holders share one hold: it lasts until the last of them lets go.
TEST(PaintHold, LastsUntilItsLastHolderLetsGo)
{
    Screen screen;
    auto first = std::make_unique<PaintHold>(screen.window.get(), 60000ms);
    auto second = std::make_unique<PaintHold>(screen.window.get(), 60000ms);
    const int before = screen.probe->paints;
    screen.probe->update();
    first.reset();
    settle();
    EXPECT_EQ(screen.probe->paints, before);
    EXPECT_TRUE(second->holding());
    second.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.probe->paints > before; }, 5000));
}

// Painting stopped by someone else is theirs to start again.
TEST(PaintHold, LeavesAnotherHoldersWidgetAlone)
{
    Screen screen;
    screen.inner->setUpdatesEnabled(false);
    {
        PaintHold hold(screen.inner, 10ms);
        EXPECT_FALSE(hold.holding());
    }
    QTest::qWait(0);
    EXPECT_FALSE(screen.inner->updatesEnabled());
    screen.inner->setUpdatesEnabled(true);
}

// A holder that outlives its widget lets go of nothing.
TEST(PaintHold, OutlivesItsWidget)
{
    auto screen = std::make_unique<Screen>();
    PaintHold hold(screen->window.get(), 60000ms);
    screen.reset();
    EXPECT_FALSE(hold.holding());
    hold.release();
}

} // namespace
