/*
 * Tests the kiosk registration result screens for success and failure. It checks their message,
 * icons, colours, alert-instructor button, footer and fit on a 1280x800 screen. It also checks the
 * mode chooser that each screen pushes after a global delay, the success screen's progress slider,
 * leaving before that delay, the Alerts setting and the alert snack bar. The fixture cuts the
 * delay to 50 ms so the timed-push tests finish fast, and sets it back to 4000 ms afterwards.
 * Tests that must not be interrupted by the push raise the delay again themselves.
 */
#include "kiosk_fixture.h"

#include "ui/components/snack_bar.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/kiosk/registration_result/alert_instructor_widget.h"
#include "ui/pages/kiosk/registration_result/failed_registration_widget.h"
#include "ui/pages/kiosk/registration_result/success_registration_widget.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

namespace {
class RegistrationTest : public KioskTest
{
protected:
    void SetUp() override
    {
        KioskTest::SetUp();
        setRegistrationReturnDelayMs(50);
    }
    void TearDown() override
    {
        setRegistrationReturnDelayMs(4000);
        KioskTest::TearDown();
    }

    static QString text(QWidget *page, const char *name)
    {
        auto *label = page->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
};

// face and mark are the expected icon code points of the two icon buttons. colour is the face
// icon's expected ARGB colour.
struct ScreenCase
{
    const char *label;
    const char *location;
    const char *message;
    char32_t face;
    char32_t mark;
    QRgb colour;
};

void PrintTo(const ScreenCase &c, std::ostream *os)
{
    *os << c.label;
}

class RegistrationScreen : public RegistrationTest, public ::testing::WithParamInterface<ScreenCase>
{
};
}

TEST_P(RegistrationScreen, ShowsItsMessageFacesAlertAndFooter)
{
    const ScreenCase &c = GetParam();
    openRouter();
    router()->goLocation(QString::fromLatin1(c.location));
    QWidget *page = router()->currentPage();
    // Both routes must build the shared RegistrationResultPage base, which the name-based lookups
    // below rely on.
    ASSERT_NE(qobject_cast<RegistrationResultPage *>(page), nullptr);
    EXPECT_EQ(text(page, "RegistrationMessage"), QString::fromUtf8(c.message));
    auto *face = page->findChild<TesselIconButton *>(QStringLiteral("RegistrationFace"));
    auto *mark = page->findChild<TesselIconButton *>(QStringLiteral("RegistrationMark"));
    ASSERT_TRUE(face && mark);
    EXPECT_EQ(face->effectiveIcon().codePoint, c.face);
    EXPECT_EQ(mark->effectiveIcon().codePoint, c.mark);
    // fromRgba keeps the alpha byte, so the comparison includes opacity.
    EXPECT_EQ(face->iconColor(), QColor::fromRgba(c.colour));
    EXPECT_EQ(face->effectiveIcon().size, 120);
    EXPECT_EQ(face->buttonStyle().buttonSize, 150);
    auto *alert = page->findChild<AlertInstructorWidget *>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->buttonShown());
    EXPECT_EQ(alert->button()->text(), QStringLiteral("Need help? Alert Instructor"));
    EXPECT_NE(page->findChild<VarnFooterWidget *>(), nullptr);
    EXPECT_NE(page->findChild<QLabel *>(QStringLiteral("RegistrationLogo")), nullptr);
}

TEST_P(RegistrationScreen, PushesTheModeChooserAfterTheDelay)
{
    openRouter();
    router()->goLocation(QString::fromLatin1(GetParam().location));
    // The result screen's route name is captured before the wait, since the push changes the
    // current route.
    const QString name = router()->currentRouteName();
    ASSERT_TRUE(waitFor([&] { return router()->currentRouteName() == QLatin1String("SelfCheckInModes"); }));
    // Pushed on top, without parameters.
    EXPECT_EQ(router()->stackRouteNames(), (QStringList{name, "SelfCheckInModes"}));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/selfCheckInModes"));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, RegistrationScreen,
    ::testing::Values(ScreenCase{"Success", "/successRegistration", "You're all set!", 0xF5B8, 0xF00C, 0xFF04A24C},
                      ScreenCase{"Failed", "/failedRegistration", "Looks like there's a problem", 0xF119, 0xF057,
                                 0xFFE21C3D}),
    [](const auto &info) { return std::string(info.param.label); });

// At 1280x800 the whole result shows without scrolling, centred, its alert button whole.
TEST_P(RegistrationScreen, FitsA1280By800Screen)
{
    // A fixed 1280x800 window makes the layout checks below deterministic.
    openRouter(QSize(1280, 800));
    router()->goLocation(QString::fromLatin1(GetParam().location));
    QWidget *page = router()->currentPage();
    ASSERT_NE(page, nullptr);
    // Layout requests arrive as posted events, so they are processed before any geometry is
    // measured.
    QCoreApplication::sendPostedEvents();
    auto *scroll = page->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    auto *alert = page->findChild<AlertInstructorWidget *>();
    ASSERT_NE(alert, nullptr);
    QWidget *button = alert->button();
    // The button's rectangle is mapped into viewport coordinates, so containment means the button
    // is fully visible without scrolling.
    const QRect inView(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView));
    auto *face = page->findChild<QWidget *>(QStringLiteral("RegistrationFace"));
    // One pixel of slack absorbs integer rounding when the page width or the face width is odd.
    EXPECT_LE(qAbs(face->mapTo(page, face->rect().center()).x() - page->width() / 2), 1);
}

TEST_F(RegistrationTest, SuccessShowsTheFixedProgressTextAndASliderFromZeroToTen)
{
    openRouter();
    router()->go(QStringLiteral("SuccessRegistration"));
    auto *page = current<SuccessRegistrationWidget>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(text(page, "RegistrationProgressText"),
              QStringLiteral("Congratulations, 80% attendance completed for next grading :)"));
    // The model starts at 8 on a 0-to-10 scale, while the slider itself works in finer integer
    // steps.
    ASSERT_EQ(page->model()->sliderValue, std::optional<double>(8));
    QSlider *slider = page->slider();
    // maximum()/10 is integer division, so this checks that the slider minimum maps to 0 on the
    // 0-to-10 scale.
    EXPECT_EQ(double(slider->minimum()) / (slider->maximum() / 10), 0);
    EXPECT_EQ(slider->value() * 10 / slider->maximum(), 8);
    // Setting 33.33% of the maximum must map back to exactly 3.33; for example, a maximum of 10000
    // gives 3333, which reads back as 3.33.
    slider->setValue(slider->maximum() * 3333 / 10000);
    EXPECT_DOUBLE_EQ(*page->model()->sliderValue, 3.33);
    // The text is fixed and does not follow the slider value.
    EXPECT_EQ(text(page, "RegistrationProgressText"),
              QStringLiteral("Congratulations, 80% attendance completed for next grading :)"));
}

TEST_F(RegistrationTest, LeftBeforeTheDelayOpensNothing)
{
    openRouter();
    router()->go(QStringLiteral("Home"));
    router()->push(QStringLiteral("FailedRegistration"));
    // QPointer turns null when the widget is destroyed, which is how the wait below detects that
    // the screen is gone.
    QPointer<QWidget> screen = router()->currentPage();
    ASSERT_TRUE(router()->handleBack()); // the back gesture is allowed here
    ASSERT_TRUE(waitFor([&] { return screen.isNull(); }));
    // Nothing marks a timed return that did nothing: wait out the screen's own delay, and a margin.
    QTest::qWait(registrationReturnDelayMs() + 100);
    EXPECT_EQ(router()->stackRouteNames(), QStringList{"Home"});
}

TEST_F(RegistrationTest, AlertsOffHidesTheButton)
{
    // The setting is changed before the page opens, so the page builds with alerts off.
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s.Alerts = false; });
    openRouter();
    router()->go(QStringLiteral("FailedRegistration"));
    auto *alert = router()->currentPage()->findChild<AlertInstructorWidget *>();
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->button()->isVisible());
    // The switch takes effect at the next notification.
    FFAppState::instance().update([] {
        FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s.Alerts = true; });
    });
    // No wait is needed here, because the change is applied within the update call.
    EXPECT_TRUE(alert->button()->isVisible());
}

TEST_F(RegistrationTest, TheAlertOnlyConfirmsOnScreenOneMessageAtATime)
{
    // A one-minute delay keeps the screen from being replaced while the snack bar is checked.
    setRegistrationReturnDelayMs(60000);
    openRouter();
    router()->go(QStringLiteral("SuccessRegistration"));
    auto *alert = router()->currentPage()->findChild<AlertInstructorWidget *>();
    ASSERT_NE(alert, nullptr);
    QTest::mouseClick(alert->button(), Qt::LeftButton);
    EXPECT_EQ(currentSnackBarText(alert), QStringLiteral("Instructor has been alerted"));
    // A second click must not stack another snack bar, so every SnackBar label in the window is
    // counted.
    QTest::mouseClick(alert->button(), Qt::LeftButton);
    int shown = 0;
    for (QLabel *bar : window()->findChildren<QLabel *>(QStringLiteral("SnackBar")))
        shown += bar->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 1);
    const QLabel *bar = nullptr;
    for (QLabel *b : window()->findChildren<QLabel *>(QStringLiteral("SnackBar")))
        if (!b->isHidden())
            bar = b;
    ASSERT_NE(bar, nullptr);
    const TesselTheme &theme = TesselTheme::of(alert);
    // The bar's style sheet must contain the theme's primary and primary-text colour names, so it
    // follows the theme rather than fixed colours.
    EXPECT_TRUE(bar->styleSheet().contains(theme.primary().name()));
    EXPECT_TRUE(bar->styleSheet().contains(theme.primaryText().name()));
    // Gone after its 2 seconds.
    EXPECT_TRUE(waitFor([&] { return currentSnackBarText(alert).isEmpty(); }));
}
