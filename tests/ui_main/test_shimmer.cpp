// The shimmer lays an image of its band drawn once: each frame looks as the
// band's gradient filled straight over the widget looked, to within the
// pixel the band's place is rounded to.
#include "ui/pages/main/shimmer_overlay.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>
#include <QtMath>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct SweepCase
{
    const char *name;
    QSize size;
};

class ShimmerSweep : public ::testing::TestWithParam<SweepCase>
{
};

// The frame at `progress` as the shimmer painted it before: the widget, then
// the gradient filled over the whole of it.
QImage gradientFilled(QWidget *target, qreal progress)
{
    QImage out(target->size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    target->render(&out, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QPointF dir(qCos(0.524), qSin(0.524));
    const double span = target->width() * dir.x() + target->height() * dir.y();
    const double centre = -span * 0.5 + progress * span * 2.0;
    QLinearGradient g(dir * (centre - span * 0.25), dir * (centre + span * 0.25));
    g.setColorAt(0.0, Qt::transparent);
    g.setColorAt(0.5, QColor(255, 255, 255, 0x80));
    g.setColorAt(1.0, Qt::transparent);
    QPainter p(&out);
    p.fillRect(out.rect(), g);
    return out;
}

int largestDifference(const QImage &a, const QImage &b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({ most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
        }
    return most;
}

TEST_P(ShimmerSweep, EachFrameLooksAsTheGradientFilledOverTheWidget)
{
    QWidget target;
    target.resize(GetParam().size);
    target.setAutoFillBackground(true);
    QPalette ground = target.palette();
    ground.setColor(QPalette::Window, QColor(30, 90, 160));
    target.setPalette(ground);
    auto *shimmer = new ShimmerOverlay(&target);
    shimmer->playOnce();
    auto *sweep = shimmer->findChild<QVariantAnimation *>();
    ASSERT_NE(sweep, nullptr);
    sweep->pause();
    int lit = 0;
    for (int ms = 0; ms <= 600; ms += 25) {
        sweep->setCurrentTime(ms);
        const QImage shown = target.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage before = gradientFilled(&target, sweep->currentValue().toReal());
        ASSERT_EQ(shown.size(), before.size());
        EXPECT_LE(largestDifference(shown, before), 6) << ms << " ms";
        lit += largestDifference(shown, gradientFilled(&target, -1)) > 40;
    }
    EXPECT_GT(lit, 5) << "the band crosses the widget";
}

// Repeating, the sweep paints nothing while the band lies outside: once it
// has left, the sweep sleeps, running still, and wakes where the band of the
// next sweep comes in.
TEST(ShimmerRepeat, SleepsFromTheBandsLeavingToTheNextSweepsComing)
{
    QWidget target;
    target.resize(100, 100);
    auto *shimmer = new ShimmerOverlay(&target);
    shimmer->repeat();
    auto *sweep = shimmer->findChild<QVariantAnimation *>();
    ASSERT_NE(sweep, nullptr);
    sweep->setCurrentTime(300); // the band in the middle
    EXPECT_EQ(sweep->state(), QAbstractAnimation::Running);
    sweep->setCurrentTime(500); // gone past the far corner
    EXPECT_EQ(sweep->state(), QAbstractAnimation::Paused);
    EXPECT_TRUE(shimmer->running());
    EXPECT_TRUE(shimmer->looping());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sweep->state() == QAbstractAnimation::Running; }, 5000));
    EXPECT_EQ(sweep->currentLoop(), 1);
    const qreal woke = sweep->easingCurve().valueForProgress(sweep->currentLoopTime() / 600.0);
    EXPECT_GT(woke, 0.12);
    EXPECT_LT(woke, 0.5) << "woken as the band comes in";
    shimmer->stop();
    EXPECT_FALSE(shimmer->running());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShimmerSweep,
    ::testing::Values(SweepCase { "Icon", QSize(100, 100) }, SweepCase { "Notice", QSize(420, 64) },
        SweepCase { "Tall", QSize(40, 300) }),
    [](const ::testing::TestParamInfo<SweepCase> &i) { return std::string(i.param.name); });

} // namespace
