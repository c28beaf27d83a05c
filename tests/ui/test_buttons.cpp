#include "core/error_reporting.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QCoroSignal>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// Holds an action open until the test releases it.
class Gate : public QObject
{
    Q_OBJECT
signals:
    void released();
};

FFButtonOptions plainOptions()
{
    FFButtonOptions o;
    o.textStyle = TesselTheme::light().titleSmall();
    o.textStyle.color = QColor(Qt::white);
    o.padding = QMargins(8, 4, 8, 4);
    o.color = QColor(0xFFEC7700);
    return o;
}

class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setErrorSink([this](const ErrorReport &r) { reports.append(r); });
        host.resize(400, 200);
        new QVBoxLayout(&host);
    }
    void TearDown() override { setErrorSink({}); }

    template<typename B>
    B *add(B *b)
    {
        host.layout()->addWidget(b);
        host.show();
        return b;
    }

    FFAsyncAction gated()
    {
        return [this]() -> QCoro::Task<void> {
            ++runs;
            co_await qCoro(&gate, &Gate::released);
        };
    }
    FFAsyncAction throwing()
    {
        return [this]() -> QCoro::Task<void> {
            ++runs;
            co_await qCoro(&gate, &Gate::released);
            throw std::runtime_error("save failed");
        };
    }

    QWidget host;
    Gate gate;
    int runs = 0;
    QList<ErrorReport> reports;
};
}

TEST_F(ButtonTest, SecondTapWhileRunningIsIgnoredAndLabelReturnsAfter)
{
    auto *b = add(new FFButtonWidget(QStringLiteral("Save"), plainOptions(), gated()));
    b->setObjectName(QStringLiteral("saveButton"));
    auto *found = host.findChild<FFButtonWidget *>(QStringLiteral("saveButton"));
    ASSERT_EQ(found, b);
    ASSERT_TRUE(b->isVisible());
    ASSERT_TRUE(b->isEnabled());

    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(b->loading());

    emit gate.released();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->loading(); }, 1000));
    EXPECT_EQ(b->displayedText(), QStringLiteral("Save"));

    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    emit gate.released();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->loading(); }, 1000));
}

TEST_F(ButtonTest, FailingActionIsReportedAndTheButtonIsUsableAgain)
{
    auto *b = add(new FFButtonWidget(QStringLiteral("Save"), plainOptions(), throwing()));
    QTest::mouseClick(b, Qt::LeftButton);
    emit gate.released();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->loading(); }, 1000));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].tags.contains(QStringLiteral("Production")));
    EXPECT_EQ(reports[0].message, QStringLiteral("save failed"));
    EXPECT_TRUE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    emit gate.released();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->loading(); }, 1000));
}

TEST_F(ButtonTest, ActionThatThrowsBeforeItsFirstSuspensionIsReportedToo)
{
    FFAsyncAction boom = []() -> QCoro::Task<void> {
        throw std::runtime_error("at once");
        co_return;
    };
    auto *b = add(new FFButtonWidget(QStringLiteral("Go"), plainOptions(), boom));
    QTest::mouseClick(b, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->loading(); }, 1000));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].tags.contains(QStringLiteral("Production")));
}

TEST_F(ButtonTest, WithoutActionTheButtonIsDisabledAndNeverSpins)
{
    auto *b = add(new FFButtonWidget(QStringLiteral("Nothing"), plainOptions()));
    EXPECT_FALSE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->loading());
}

TEST_F(ButtonTest, ButtonRemovedWhileRunningLetsTheActionFinish)
{
    bool finished = false;
    FFAsyncAction action = [&]() -> QCoro::Task<void> {
        co_await qCoro(&gate, &Gate::released);
        finished = true;
    };
    QPointer<FFButtonWidget> b = add(new FFButtonWidget(QStringLiteral("Go"), plainOptions(), action));
    QTest::mouseClick(b, Qt::LeftButton);
    delete b.data();
    emit gate.released();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 1000));
}

TEST_F(ButtonTest, FixedWidthIsKeptExactly)
{
    FFButtonOptions o = plainOptions();
    o.width = 150;
    o.height = 40;
    auto *b = add(new FFButtonWidget(QStringLiteral("Register"), o, gated()));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(b->width(), 150);
    EXPECT_EQ(b->height(), 40);
    emit gate.released();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->loading(); }, 1000));
}

TEST_F(ButtonTest, LongLabelShrinksToTwelveThenElides)
{
    FFButtonOptions o = plainOptions();
    o.width = 90;
    o.textStyle.fontSize = 20;
    auto *b = add(new FFButtonWidget(QStringLiteral("A very long label that cannot fit"), o, gated()));
    EXPECT_EQ(b->effectiveLabelStyle().fontSize, 12);
    EXPECT_TRUE(b->displayedText().endsWith(QChar(0x2026)));
}

TEST_F(ButtonTest, ZeroSizeTextHidesTheLabel)
{
    FFButtonOptions o = plainOptions();
    o.textStyle.fontSize = 0;
    auto *b = add(new FFButtonWidget(QStringLiteral("Hidden"), TesselIcon::solid(0xf00c), o, gated()));
    EXPECT_TRUE(b->displayedText().isEmpty());
}

TEST_F(ButtonTest, IconButtonIgnoresSecondTapAndReportsFailure)
{
    auto *b = add(new TesselIconButton(TesselIcon::solid(0xf013, 24, QColor(Qt::red)), throwing(),
                                       TesselIconButton::Style{.buttonSize = 44}));
    b->setObjectName(QStringLiteral("settingsButton"));
    ASSERT_TRUE(b->isVisible());
    EXPECT_EQ(b->size(), QSize(44, 44));
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    emit gate.released();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->loading(); }, 1000));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].tags.contains(QStringLiteral("Production")));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    emit gate.released();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->loading(); }, 1000));
}

TEST_F(ButtonTest, IconButtonTakesTheIconApartAndFollowsANewOne)
{
    auto *b = add(new TesselIconButton(TesselIcon::solid(0xf013, 24, QColor(Qt::red)), gated()));
    EXPECT_EQ(b->iconColor(), QColor(Qt::red));
    EXPECT_FALSE(b->effectiveIcon().color.has_value());
    EXPECT_EQ(b->effectiveIcon().codePoint, char32_t(0xf013));
    b->setButtonIcon(TesselIcon::regular(0xf059, 30, QColor(Qt::blue)));
    EXPECT_EQ(b->iconColor(), QColor(Qt::blue));
    EXPECT_EQ(b->effectiveIcon().size, 30);
}

#include "test_buttons.moc"
