#include "page_palette.h"
#include "pages_fixture.h"

#include "core/installation_settings.h"
#include "support/gui/maker_contact.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"
#include "ui/tessel/tessel_theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

// The sign-in, welcome and about pages from the keyboard and under a finger:
// Tab reaches every control, the first Tab on a page marks one and Return
// acts on it, the mark stands out from the buttons and the page, and every
// link is a finger's height.
namespace {

// The pages with the maker's contact set, its links recorded.
template <typename Base> class ContactPagesTest : public PagesTest<Base>
{
protected:
    void SetUp() override
    {
        PagesTest<Base>::SetUp();
        InstallationSettings::instance().supportContact = testMakerContact();
    }
    void TearDown() override
    {
        InstallationSettings::instance().supportContact = SupportContact();
        PagesTest<Base>::TearDown();
    }
    LinkRecorder m_links;
};

// What a person presses or types into on a page: its buttons (a field's own
// buttons and the links included), its fields and drop-downs, shown and enabled.
QList<QWidget *> controlsOf(QWidget *page)
{
    QList<QWidget *> out;
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->isVisible() && w->isEnabled()
            && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)))
            out << w;
    return out;
}

QString whatIs(const QWidget *w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString text;
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    return QStringLiteral("%1 %2 \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// Until the router shows `route`, settled, in its window, which has the keyboard.
void arriveAt(FFRouter *router, const QString &route)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == route; }, 5000)) << route.toStdString();
    settle(router);
    ASSERT_TRUE(QTest::qWaitForWindowActive(router->window()));
}

// The key to whatever has the focus, or to the window when nothing has.
void press(QWidget *window, Qt::Key key)
{
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key);
}

struct ReachCase
{
    const char *label;
    QString route;
    // The controls, by name, that must be there among those reached.
    QStringList named;
};

void PrintTo(const ReachCase &c, std::ostream *os)
{
    *os << c.label;
}

class TabReach : public ContactPagesTest<::testing::TestWithParam<ReachCase>>
{
};
}

// Tab, again and again, comes to every control of the page: the password's
// eye and the reset link on the sign-in page, each link of the about page.
TEST_P(TabReach, EveryControlOfThePage)
{
    const ReachCase &c = GetParam();
    FFRouter *router = open(c.route, {});
    ASSERT_NO_FATAL_FAILURE(arriveAt(router, c.route));
    QWidget *window = router->window();
    const QList<QWidget *> controls = controlsOf(router->currentPage());
    QStringList names;
    for (const QWidget *w : controls)
        names << w->objectName();
    for (const QString &name : c.named)
        EXPECT_TRUE(names.contains(name)) << name.toStdString() << " is not shown";
    QSet<QWidget *> reached;
    for (int i = 0; i < 2 * controls.size() + 4; ++i) {
        press(window, Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    QStringList missed;
    for (QWidget *w : controls)
        if (!reached.contains(w))
            missed << whatIs(w);
    EXPECT_EQ(missed, QStringList()) << "Tab never reaches these";
}

INSTANTIATE_TEST_SUITE_P(Pages, TabReach,
    ::testing::Values(ReachCase { "Login", "Login",
                          { "LoginUsername", "LoginPassword", "LoginResetPassword", "LoginLogOut", "LoginButton" } },
        ReachCase { "Wait", "Wait", { "WaitProceed", "WaitLogOut" } },
        ReachCase { "About", "About", { "IconBarBack", "AboutPhone1", "AboutPhone2", "AboutEmail", "AboutWebSite" } }),
    [](const auto &info) { return std::string(info.param.label); });

namespace {
struct ArrivalCase
{
    const char *label;
    // The page left, the control that had the focus there, the page reached.
    QString from;
    const char *focused;
    std::function<void(FFRouter *)> go;
    QString to;
};

void PrintTo(const ArrivalCase &c, std::ostream *os)
{
    *os << c.label;
}

class FirstTab : public ContactPagesTest<::testing::TestWithParam<ArrivalCase>>
{
};

// The control the keyboard's mark lies over, if one shows.
QWidget *markedControl()
{
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("KeyboardFocusMark") && w->isVisible())
            return w->parentWidget();
    return nullptr;
}
}

// On a page reached as a person reaches it, the first Tab marks a control of
// the page, and Return then presses that control.
TEST_P(FirstTab, MarksAControlAndReturnPressesIt)
{
    const ArrivalCase &c = GetParam();
    FFRouter *router = open(c.from, {});
    ASSERT_NO_FATAL_FAILURE(arriveAt(router, c.from));
    QWidget *window = router->window();
    QWidget *left = router->currentPage()->findChild<QWidget *>(QLatin1String(c.focused));
    ASSERT_NE(left, nullptr) << c.focused;
    left->setFocus(Qt::MouseFocusReason);
    c.go(router);
    ASSERT_NO_FATAL_FAILURE(arriveAt(router, c.to));
    QWidget *page = router->currentPage();

    press(window, Qt::Key_Tab);
    QCoreApplication::processEvents();
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && page->isAncestorOf(focused)) << "the first Tab went to " << whatIs(focused).toStdString();
    EXPECT_EQ(markedControl(), focused) << "no mark on " << whatIs(focused).toStdString();
    auto *button = qobject_cast<QAbstractButton *>(focused);
    ASSERT_NE(button, nullptr) << whatIs(focused).toStdString();
    int presses = 0;
    QObject::connect(button, &QAbstractButton::clicked, button, [&presses] { ++presses; });
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 2000))
        << "Return did not press " << whatIs(button).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Arrivals, FirstTab,
    ::testing::Values(
        // A sign-in replaces the pages with the welcome page.
        ArrivalCase {
            "WaitAfterSignIn", "Login", "LoginPassword", [](FFRouter *r) { r->go(QStringLiteral("Wait")); }, "Wait" },
        ArrivalCase { "HomeAfterTheFirstDownload", "Wait", "WaitProceed",
            [](FFRouter *r) { r->go(QStringLiteral("Home")); }, "Home" },
        ArrivalCase { "AboutFromTheSettings", "SettingsMain", "SettingsArrow_About",
            [](FFRouter *r) { r->push(QStringLiteral("About")); }, "About" }),
    [](const auto &info) { return std::string(info.param.label); });

// ---- the keyboard's mark

namespace {
class FocusMarkColour : public ::testing::TestWithParam<bool>
{
};
}

// The mark stands out at 3:1 at least from the orange buttons (and the green
// and red ones) and from both grounds of the pages, light and dark.
TEST_P(FocusMarkColour, StandsOutFromTheButtonsAndThePage)
{
    const TesselTheme &theme = GetParam() ? TesselTheme::dark() : TesselTheme::light();
    const QColor mark = theme.focusMark();
    const QList<std::pair<const char *, QColor>> around { { "orange button", theme.primary() },
        { "green button", theme.success() }, { "red button", theme.error() }, { "page", theme.primaryBackground() },
        { "card", theme.secondaryBackground() } };
    for (const auto &[what, colour] : around)
        EXPECT_GE(wcagContrast(mark, colour), 3.0)
            << mark.name().toStdString() << " on the " << what << " " << colour.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Palettes, FocusMarkColour, ::testing::Bool(),
    [](const auto &info) { return std::string(info.param ? "Dark" : "Light"); });

namespace {
struct OrangeCase
{
    const char *label;
    QString route;
    const char *button;
};

void PrintTo(const OrangeCase &c, std::ostream *os)
{
    *os << c.label;
}

class OrangeButtonMark : public PagesTest<::testing::TestWithParam<std::tuple<OrangeCase, bool>>>
{
};
}

// As drawn: Tab to an orange button, and its mark (3 px at its edge) stands
// out at 3:1 from the button's orange and from the page beside it.
TEST_P(OrangeButtonMark, StandsOutFromTheButtonAndThePage)
{
    const auto &[c, dark] = GetParam();
    const PagePalette palette(dark);
    FFRouter *router = open(c.route, {});
    ASSERT_NO_FATAL_FAILURE(arriveAt(router, c.route));
    QWidget *window = router->window();
    QWidget *button = router->currentPage()->findChild<QWidget *>(QLatin1String(c.button));
    ASSERT_NE(button, nullptr) << c.button;
    for (int i = 0; i < 40 && !button->hasFocus(); ++i)
        press(window, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus()) << "Tab never reaches " << c.button;
    QCoreApplication::processEvents();
    const QRect at(button->mapTo(window, QPoint()), button->size());
    const QImage shown = window->grab(at.adjusted(-6, -6, 6, 6)).toImage();
    const int middle = 6 + at.height() / 2;
    const QColor mark = shown.pixelColor(6 + 1, middle);
    const QColor page = shown.pixelColor(1, middle);
    const QColor orange = TesselTheme::of(button).primary();
    EXPECT_GE(wcagContrast(mark, orange), 3.0) << mark.name().toStdString() << " on " << orange.name().toStdString();
    EXPECT_GE(wcagContrast(mark, page), 3.0) << mark.name().toStdString() << " beside " << page.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Buttons, OrangeButtonMark,
    ::testing::Combine(::testing::Values(OrangeCase { "Login", "Login", "LoginButton" },
                           OrangeCase { "HomeSelfCheckIn", "Home", "HomeSelfCheckIn" },
                           OrangeCase { "SessionSelectCalendar", "SessionSelect", "SessionSelectCalendar" },
                           OrangeCase { "SyncDataSync", "Sync", "SyncDataSync" },
                           OrangeCase { "DevUtilsUploadTrigger", "DevUtilsPage", "DevUtilsUploadTrigger" }),
        ::testing::Bool()),
    [](const auto &info) { return inEitherPalette(info); });

// ---- links

namespace {
struct LinkCase
{
    const char *route;
    const char *link;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.link;
}

class Links : public ContactPagesTest<::testing::TestWithParam<LinkCase>>
{
};
}

// Every link of the product is at least a finger's height (40), and a tap
// anywhere on that band follows it, however small its words.
TEST_P(Links, AreAFingersHeightAndTheWholeBandTakesATap)
{
    const LinkCase &c = GetParam();
    FFRouter *router = open(QLatin1String(c.route), {});
    QWidget *link = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (link = router->currentPage()->findChild<QWidget *>(QLatin1String(c.link))) != nullptr; }, 5000))
        << c.link;
    settle(router);
    ASSERT_TRUE(link->isVisible());
    EXPECT_GE(link->height(), kTouchHeight) << c.link << " is " << link->height() << " high";
    auto *button = qobject_cast<QAbstractButton *>(link);
    ASSERT_NE(button, nullptr) << whatIs(link).toStdString() << " takes no tap as a control does";
    int taps = 0;
    QObject::connect(button, &QAbstractButton::clicked, button, [&taps] { ++taps; });
    QWidget *window = router->window();
    const QPoint centre = link->mapTo(window, link->rect().center());
    // Near the top and the bottom of its 40-high band, as a finger lands.
    for (const int off : { -(kTouchHeight / 2) + 2, kTouchHeight / 2 - 2 })
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, centre + QPoint(0, off));
    EXPECT_EQ(taps, 2);
}

INSTANTIATE_TEST_SUITE_P(EveryLink, Links,
    ::testing::Values(LinkCase { "Login", "LoginResetPassword" }, LinkCase { "About", "AboutPhone1" },
        LinkCase { "About", "AboutPhone2" }, LinkCase { "About", "AboutEmail" }, LinkCase { "About", "AboutWebSite" }),
    [](const auto &info) { return std::string(info.param.link); });
