/*
 * Drives FFButtonWidget and TesselIconButton with real mouse clicks, grabs and property checks
 * inside a host widget that has a vertical layout. ButtonTest installs an error sink that collects
 * every ErrorReport and removes it in TearDown, so a test can count the reports from failing
 * actions. The gated and throwing actions add to a shared run counter and then suspend on
 * Gate::released. A test decides when an action ends by emitting that signal, then polls loading()
 * until the button settles. Two parameterised suites compare grabbed images to check that kept
 * button surfaces and captions match a fresh drawing.
 */
#include "core/error_reporting.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QImage>
#include <QPixmapCache>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {
// Holds an action open until the test releases it.
class Gate : public QObject
{
    Q_OBJECT
signals:
    // Emitting it resumes each action currently suspended on it through qCoro; an action started
    // after the emit waits for the next one.
    void released();
};

// Baseline options shared by the tests: a light-theme small title style in white, 8 by 4 padding
// and a fixed fill colour, which the pixel checks below compare against.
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
        // The sink captures this, so it must be removed in TearDown before the fixture is
        // destroyed; until then every report lands in reports, in order.
        setErrorSink([this](const ErrorReport &r) { reports.append(r); });
        host.resize(400, 200);
        // The layout is parented to host and is what add() relies on through host.layout().
        new QVBoxLayout(&host);
    }
    void TearDown() override { setErrorSink({}); }

    // Adding to the layout reparents the button to host, which then owns it; showing host makes
    // the button visible so simulated clicks reach it.
    template<typename B>
    B *add(B *b)
    {
        host.layout()->addWidget(b);
        host.show();
        return b;
    }

    // An action that counts its start in runs and then stays suspended until gate.released is
    // emitted, so a test can look at the button while it is loading.
    FFAsyncAction gated()
    {
        return [this]() -> QCoro::Task<void> {
            ++runs;
            co_await qCoro(&gate, &Gate::released);
        };
    }
    // Like gated, but it throws after the release, so the failure happens after the first
    // suspension and must still reach the error sink.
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
    // Counts action starts across all clicks; a count that rises shows that a tap was not ignored.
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

    // Both clicks land while the first run is suspended on the gate, so the second one finds
    // loading() true and runs stays at 1.
    QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(b->loading());

    // Ending the action lets the button leave loading and show its own label again.
    emit gate.released();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->loading(); }, 1000));
    EXPECT_EQ(b->displayedText(), QStringLiteral("Save"));

    // Once the button has settled, a fresh click starts a second run; releasing it again leaves no
    // action suspended when the fixture is torn down.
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
    // One failure gives exactly one report, whose message is the exception's text and whose tags
    // include Production.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].tags.contains(QStringLiteral("Production")));
    EXPECT_EQ(reports[0].message, QStringLiteral("save failed"));
    EXPECT_TRUE(b->isEnabled());
    // runs reaching 2 shows that the failure did not leave the button stuck in its running state.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    emit gate.released();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b->loading(); }, 1000));
}

TEST_F(ButtonTest, ActionThatThrowsBeforeItsFirstSuspensionIsReportedToo)
{
    // The throw comes before any co_await, so it is raised as soon as the body runs; the co_return
    // only makes the lambda a coroutine.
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
    // Built without an action, the button must start disabled, and a click on it must not enter
    // loading.
    auto *b = add(new FFButtonWidget(QStringLiteral("Nothing"), plainOptions()));
    EXPECT_FALSE(b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(b->loading());
}

TEST_F(ButtonTest, ButtonRemovedWhileRunningLetsTheActionFinish)
{
    bool finished = false;
    // Captures finished by reference; the flag can only turn true if the task keeps running after
    // the button that started it is deleted.
    FFAsyncAction action = [&]() -> QCoro::Task<void> {
        co_await qCoro(&gate, &Gate::released);
        finished = true;
    };
    QPointer<FFButtonWidget> b = add(new FFButtonWidget(QStringLiteral("Go"), plainOptions(), action));
    QTest::mouseClick(b, Qt::LeftButton);
    // The QPointer yields the exact object held in the layout, and deleting it removes it from
    // host before the gate is released.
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
    // The check is made while the action runs, so the loading state must not change the fixed 150
    // by 40 size.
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
    // At width 90 the 20-point label cannot fit, so its style shrinks to a floor of 12, and text
    // that still does not fit ends in an ellipsis (U+2026).
    EXPECT_EQ(b->effectiveLabelStyle().fontSize, 12);
    EXPECT_TRUE(b->displayedText().endsWith(QChar(0x2026)));
}

// The label's fit and the surface are kept between paints: each change must still show.
TEST_F(ButtonTest, EveryChangeOfTextWidthStateOrLookIsDrawn)
{
    FFButtonOptions o = plainOptions();
    o.width = 300;
    o.height = 48;
    o.disabledColor = QColor(0xFF808080);
    auto *b = add(new FFButtonWidget(QStringLiteral("Save"), o, gated()));
    // Waits until host is exposed, so the button is laid out and focus changes take effect before
    // the first grab.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Without the focus tint, so the fill is the plain colour.
    b->clearFocus();
    // A pixel of the fill away from the label.
    const auto fill = [&] { return b->grab().toImage().pixelColor(6, b->height() / 2); };
    // Each fill() grabs anew, so a failing expectation here means a kept surface was reused after
    // a change that should have redrawn it.
    EXPECT_EQ(fill(), QColor(0xFFEC7700));
    EXPECT_EQ(b->displayedText(), QStringLiteral("Save"));
    b->setFocus();
    // Focus must change the drawn fill, which shows that focus is part of what is redrawn.
    EXPECT_NE(fill(), QColor(0xFFEC7700)) << "focused";
    b->clearFocus();

    // A text change and then a width change: each must refit the label, first showing the long
    // text whole at width 300, then eliding it at 90.
    b->setText(QStringLiteral("A far longer label that needs room"));
    EXPECT_EQ(b->displayedText(), QStringLiteral("A far longer label that needs room"));
    b->setFixedWidth(90);
    EXPECT_TRUE(b->displayedText().endsWith(QChar(0x2026))) << b->displayedText().toStdString();
    EXPECT_EQ(b->effectiveLabelStyle().fontSize, 12);

    // Disabled draws disabledColor; enabling again must bring back the normal fill rather than
    // keep the disabled surface.
    b->setEnabled(false);
    EXPECT_EQ(fill(), QColor(0xFF808080));
    b->setEnabled(true);
    EXPECT_EQ(fill(), QColor(0xFFEC7700));
    o.color = QColor(0xFF04A24C);
    o.width.reset();
    // A new set of options must replace the drawn fill with the new colour.
    b->setOptions(o);
    EXPECT_EQ(fill(), QColor(0xFF04A24C));

    // An icon in two colours: each drawn in its own.
    const auto ink = [](const QColor &c) {
        // Renders the icon tinted in c and reads its centre pixel; asking for red and then blue
        // checks that a pixmap kept for the first colour is not handed out for the second.
        const QImage img = TesselIcon::solid(0xF0C8, 24).pixmap(c).toImage();
        return img.pixelColor(img.width() / 2, img.height() / 2);
    };
    EXPECT_EQ(ink(Qt::red), QColor(Qt::red));
    EXPECT_EQ(ink(Qt::blue), QColor(Qt::blue));
}

TEST_F(ButtonTest, ZeroSizeTextHidesTheLabel)
{
    FFButtonOptions o = plainOptions();
    o.textStyle.fontSize = 0;
    // A font size of 0 hides the label, so displayedText is empty even though the button was given
    // text and an icon.
    auto *b = add(new FFButtonWidget(QStringLiteral("Hidden"), TesselIcon::solid(0xf00c), o, gated()));
    EXPECT_TRUE(b->displayedText().isEmpty());
}

// A leading icon keeps the toolkit's 8 from its label ("Display QR Code" touched its icon).
TEST_F(ButtonTest, ALeadingIconStandsApartFromItsLabel)
{
    FFButtonOptions o = plainOptions();
    o.width = 300;
    o.height = 60;
    o.textStyle.fontSize = 24;
    o.color = QColor(Qt::black);
    // A tick: one unbroken shape, so its lit columns end where it ends.
    auto *b = add(new FFButtonWidget(QStringLiteral("Display QR Code"), TesselIcon::solid(0xF00C, 28), o, gated()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage img = host.grab().toImage();
    // The grab is of host, so the button's rectangle is mapped into host coordinates to read its
    // pixels there.
    const QRect r(b->mapTo(&host, QPoint(0, 0)), b->size());
    // The lit columns: the icon's, a gap, then the label's.
    QList<bool> lit;
    // For each column of the button, skipping 8 rows at the top and bottom, marks the column lit
    // if any pixel is greyer than 160; on the black fill only the white icon and label pass.
    for (int x = r.left(); x <= r.right(); ++x) {
        bool any = false;
        for (int y = r.top() + 8; y <= r.bottom() - 8 && !any; ++y)
            any = qGray(img.pixel(x, y)) > 160;
        lit.append(any);
    }
    // first is the icon's first lit column, iconEnd walks to its last unbroken lit column, and
    // labelStart walks across the unlit gap to the label.
    const int first = int(lit.indexOf(true));
    ASSERT_GE(first, 0);
    int iconEnd = first;
    while (iconEnd + 1 < lit.size() && lit[iconEnd + 1])
        ++iconEnd;
    int labelStart = iconEnd + 1;
    while (labelStart < lit.size() && !lit[labelStart])
        ++labelStart;
    ASSERT_LT(labelStart, lit.size());
    // The gap is labelStart - iconEnd - 1 columns; for example, iconEnd 40 and labelStart 49 give
    // 8.
    EXPECT_GE(labelStart - iconEnd - 1, 7);
    EXPECT_EQ(b->displayedText(), QStringLiteral("Display QR Code")); // the gap costs the label nothing
}

TEST_F(ButtonTest, IconButtonIgnoresSecondTapAndReportsFailure)
{
    // A 44-pixel square icon button set through Style, checked for the same single-run rule and
    // error reporting as FFButtonWidget above.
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
    // The button takes the colour out of the icon into iconColor, so effectiveIcon holds no colour
    // but keeps the code point.
    EXPECT_EQ(b->iconColor(), QColor(Qt::red));
    EXPECT_FALSE(b->effectiveIcon().color.has_value());
    EXPECT_EQ(b->effectiveIcon().codePoint, char32_t(0xf013));
    // A new icon replaces both the colour and the size.
    b->setButtonIcon(TesselIcon::regular(0xf059, 30, QColor(Qt::blue)));
    EXPECT_EQ(b->iconColor(), QColor(Qt::blue));
    EXPECT_EQ(b->effectiveIcon().size, 30);
}

// Buttons that look alike share one drawn surface; a button that differs in
// any part of its look (fill, the fill it has when disabled, border, corners,
// raise, state, size) is drawn as itself.
struct LookCase
{
    const char *name;
    // Edits the copy of the base options; when null, the compared button uses the base options
    // unchanged.
    std::function<void(FFButtonOptions &)> change;
    // Applied to the widget after it is built, for looks that come from state rather than from
    // options.
    std::function<void(FFButtonWidget &)> state;
    // Size of the compared button; the first button is always 160 by 48.
    QSize size;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const LookCase &c, std::ostream *os)
{
    *os << c.name;
}

class ButtonLook : public ::testing::TestWithParam<LookCase>
{
};

TEST_P(ButtonLook, IsItsOwnWhateverWasDrawnBefore)
{
    const LookCase &c = GetParam();
    QWidget host;
    host.resize(400, 200);
    const auto button = [&](const FFButtonOptions &options, QSize size) {
        auto *b = new FFButtonWidget(QString(), options, FFAsyncAction(), &host);
        b->setFixedSize(size);
        return b;
    };
    FFButtonOptions base = plainOptions();
    base.borderRadius = FFBorderRadius::circular(8);
    FFButtonOptions changed = base;
    if (c.change)
        c.change(changed);
    // first is drawn before other, so if kept surfaces were keyed by a look that misses one of its
    // parts, other would come out looking like first.
    FFButtonWidget *first = button(base, QSize(160, 48));
    FFButtonWidget *other = button(changed, c.size);
    if (c.state)
        c.state(*other);
    const QImage firstDrawn = first->grab().toImage();
    const QImage otherDrawn = other->grab().toImage();
    // The same look drawn with nothing drawn before it.
    QPixmapCache::clear();
    // alone has the same look drawn after the cache is emptied; other must match it pixel for
    // pixel.
    FFButtonWidget *alone = button(changed, c.size);
    if (c.state)
        c.state(*alone);
    EXPECT_EQ(otherDrawn, alone->grab().toImage());
    // Only the Alike case has no change, no state and the base size; there the two drawings may be
    // equal, so the inequality is skipped.
    if (c.change || c.state || c.size != QSize(160, 48)) {
        EXPECT_NE(otherDrawn, firstDrawn);
    }
}

// One case per part of the look; DisabledFill sets both the option and setEnabled(false), because
// the disabled fill only shows while the button is disabled.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonLook,
    ::testing::Values(LookCase { "Alike", nullptr, nullptr, QSize(160, 48) },
        LookCase { "Fill", [](FFButtonOptions &o) { o.color = QColor(0xFF1C4494); }, nullptr, QSize(160, 48) },
        LookCase { "DisabledFill", [](FFButtonOptions &o) { o.disabledColor = QColor(0xFF999999); },
            [](FFButtonWidget &b) { b.setEnabled(false); }, QSize(160, 48) },
        LookCase { "Border",
            [](FFButtonOptions &o) { o.borderSide = FFBorderSide { QColor(Qt::black), 2 }; }, nullptr,
            QSize(160, 48) },
        LookCase { "Corners", [](FFButtonOptions &o) { o.borderRadius = FFBorderRadius { 0, 20, 0, 20 }; }, nullptr,
            QSize(160, 48) },
        LookCase { "Flat", [](FFButtonOptions &o) { o.elevation = 0; }, nullptr, QSize(160, 48) },
        LookCase { "Pressed", nullptr, [](FFButtonWidget &b) { b.setDown(true); }, QSize(160, 48) },
        LookCase { "Size", nullptr, nullptr, QSize(120, 40) }),
    [](const auto &info) { return std::string(info.param.name); });

// A caption is drawn as itself the first time, again from the picture kept
// of it, and on another button alike: at every place within a pixel its
// width puts it (an odd width centres it half a pixel off).
struct CaptionCase
{
    const char *name;
    const char *caption;
    int width;
};

void PrintTo(const CaptionCase &c, std::ostream *os)
{
    *os << c.name;
}

class ButtonCaption : public ::testing::TestWithParam<CaptionCase>
{
};

TEST_P(ButtonCaption, IsDrawnAlikeFromItsKeptPicture)
{
    const CaptionCase &c = GetParam();
    QWidget host;
    host.resize(400, 200);
    // A caption no test drew before: its first drawing is its own.
    const QString caption = QString::fromLatin1(c.caption) + QLatin1Char(' ')
        + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000);
    // Each call builds a new button on host with the same caption and width.
    const auto button = [&] {
        auto *b = new FFButtonWidget(caption, plainOptions(), FFAsyncAction(), &host);
        b->setFixedSize(c.width, 48);
        return b;
    };
    FFButtonWidget *first = button();
    const QImage drawn = first->grab().toImage();
    // The second and third grabs of the same button, drawn after the first has been kept, must
    // equal the first exactly.
    for (int time = 2; time <= 3; ++time)
        EXPECT_EQ(first->grab().toImage(), drawn) << "drawn otherwise the " << time << ". time";
    // A second button with the same caption and width must draw the same pixels.
    EXPECT_EQ(button()->grab().toImage(), drawn) << "another button alike";
}

// Widths 160 and 161 cover both pixel alignments of the same caption; 97 and 301 are odd widths
// for a short and a long caption.
INSTANTIATE_TEST_SUITE_P(Cases, ButtonCaption,
    ::testing::Values(CaptionCase { "EvenWidth", "Register", 160 }, CaptionCase { "OddWidth", "Register", 161 },
        CaptionCase { "Short", "Ok", 97 }, CaptionCase { "Long", "Register for ALL today's lessons", 301 }),
    [](const auto &info) { return std::string(info.param.name); });

#include "test_buttons.moc"
