#include "page_openings.h"
#include "page_palette.h"
#include "pages_fixture.h"

#include "core/installation_settings.h"
#include "support/gui/maker_contact.h"
#include "support/pixel_checks.h"
#include "support/qt_printers.h"
#include "support/route_names.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/tessel/tessel_app_rules.h"
#include "ui/tessel/tessel_theme.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <vector>
#include <functional>
#include <optional>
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

// The control the keyboard's mark rings, if one shows: the one whose edge it
// lies around (the focused one first, where others share its place).
QWidget *markedControl()
{
    QWidget *mark = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("KeyboardFocusMark") && w->isVisible())
            mark = w;
    if (!mark)
        return nullptr;
    const auto rings = [mark](const QWidget *w) {
        const QRect around(w->mapTo(w->window(), QPoint()), w->size());
        return w->window() == mark->window()
            && around.adjusted(-kFocusMarkReach, -kFocusMarkReach, kFocusMarkReach, kFocusMarkReach)
            == QRect(mark->mapTo(mark->window(), QPoint()), mark->size());
    };
    if (QWidget *focused = QApplication::focusWidget(); focused && rings(focused))
        return focused;
    for (QWidget *w : QApplication::allWidgets())
        if (w != mark && w->isVisible() && rings(w))
            return w;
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

// ---- every staff page

namespace {
// Whether `w` shows a finger's pointer of its own: something a person taps.
bool showsTapPointer(const QWidget *w)
{
    return w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

bool isTextField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// What a person taps or types into on a page: its controls (buttons, fields,
// drop-downs) and everything else that shows a finger's pointer, shown and
// enabled; not what lies inside another of them (a drop-down's own field).
QList<QWidget *> tapTargetsOf(QWidget *page)
{
    QList<QWidget *> all = controlsOf(page);
    for (QWidget *w : page->findChildren<QWidget *>())
        if (w->isVisible() && w->isEnabled() && showsTapPointer(w) && !all.contains(w))
            all << w;
    QList<QWidget *> out;
    for (QWidget *w : all)
        if (std::none_of(all.cbegin(), all.cend(), [w](QWidget *o) { return o != w && o->isAncestorOf(w); }))
            out << w;
    return out;
}

// The staff's pages: every route of the table that is no students' page.
std::vector<PageOpening> staffPages()
{
    QStringList students;
    for (const FFRoute &r : createRoutes())
        if (r.studentPage)
            students << r.name;
    std::vector<PageOpening> out;
    for (const PageOpening &p : everyPage())
        if (p.route != QLatin1String("_initialize") && !students.contains(p.route))
            out.push_back(p);
    return out;
}

// The keyboard's mark shows on `control`: a band of 2 px at least at its edge
// (in the middle of its left side, off it or on it) changes at 3:1 or more
// between the control without the focus and with it, whatever its fill and page.
int markedBand(QWidget *control)
{
    // In view, as Tab brought it there.
    for (QWidget *up = control->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            area->ensureWidgetVisible(control, 2 * kFocusMarkReach, 2 * kFocusMarkReach);
    QWidget *window = control->window();
    const QRect at(control->mapTo(window, QPoint()), control->size());
    const int off = kFocusMarkReach + 2;
    const auto edge = [&] {
        QCoreApplication::processEvents();
        return window->grab(QRect(at.left() - off, at.top() + at.height() / 2, off + 6, 1)).toImage();
    };
    // No mark anywhere (a neighbour's would lie beside it).
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    const QImage without = edge();
    control->setFocus(Qt::TabFocusReason);
    const QImage with = edge();
    int band = 0;
    for (int x = 0; x < with.width() && x < without.width(); ++x) {
        if (wcagContrast(with.pixelColor(x, 0), without.pixelColor(x, 0)) >= 3.0)
            ++band;
    }
    return band;
}

class EveryStaffPage : public ContactPagesTest<::testing::TestWithParam<std::tuple<PageOpening, bool>>>
{
};
}

// Tab, again and again, comes to everything a person taps or types into on
// every staff page (itself, or its own control), and the mark shows on each
// control it comes to, in either palette.
TEST_P(EveryStaffPage, TabReachesEveryControlAndMarksIt)
{
    const auto &[page, dark] = GetParam();
    const PagePalette palette(dark);
    FFRouter *router = open(page.route, page.params);
    ASSERT_NO_FATAL_FAILURE(arriveAt(router, page.route));
    QWidget *window = router->window();
    const QList<QWidget *> targets = tapTargetsOf(router->currentPage());
    QSet<QWidget *> reached;
    QStringList unmarked;
    for (int i = 0; i < 2 * targets.size() + 4; ++i) {
        press(window, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget *focused = QApplication::focusWidget();
        if (!focused || reached.contains(focused))
            continue;
        reached.insert(focused);
        if (!isTextField(focused) && markedControl() != focused)
            unmarked << whatIs(focused);
    }
    QStringList missed;
    for (QWidget *w : targets)
        if (std::none_of(reached.cbegin(), reached.cend(), [w](QWidget *r) { return r == w || w->isAncestorOf(r); }))
            missed << whatIs(w);
    EXPECT_EQ(missed, QStringList()) << "Tab never reaches these";
    EXPECT_EQ(unmarked, QStringList()) << "no mark shows on these";
    QStringList faint;
    for (QWidget *w : reached)
        if (w && !isTextField(w) && router->currentPage()->isAncestorOf(w) && markedBand(w) < 2)
            faint << whatIs(w);
    EXPECT_EQ(faint, QStringList()) << "the mark does not stand out on these";
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryStaffPage, ::testing::Combine(::testing::ValuesIn(staffPages()), ::testing::Bool()),
    [](const auto &info) { return inEitherPalette(info); });

namespace {
// A control of a staff page, reached by Tab, and the key that acts on it as a tap
// (or a hold) would.
struct KeyCase
{
    const char *label;
    QString route;
    FFQueryParams params;
    const char *control;
    Qt::Key key;
    // What the tap does, seen once the key is pressed.
    std::function<bool(FFRouter *)> done;
    // Opens what holds the control (a dialog over the page), if it is not the page itself.
    std::function<void(FFRouter *)> before = {};
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.label;
}

std::function<bool(FFRouter *)> arrivesAt(const char *route)
{
    return [route](FFRouter *r) { return r->currentRouteName() == QLatin1String(route); };
}

std::function<bool(FFRouter *)> shows(const char *name)
{
    return [name](FFRouter *r) {
        auto *w = r->window()->findChild<QWidget *>(QLatin1String(name));
        return w && w->isVisible();
    };
}

bool listOpen(FFRouter *)
{
    return QApplication::activePopupWidget() != nullptr;
}

const FFQueryParams kRegisterOpening { { "sessionId", "5" }, { "sessionDate", PagesFixture::kToday },
    { "sessionName", "Juniors" }, { "clientId", "1" }, { "sessionTime", "09:00 - 10:00" }, { "sessionType", "2" },
    { "bookingEnabled", "true" } };

// The confirmation of a log-out, over the page; its answer, once given.
std::optional<int> g_answer;

void confirmOpen(FFRouter *router)
{
    g_answer.reset();
    auto *dialog = new ConfirmDialog(QStringLiteral("Pending Data Uploads"), QStringLiteral("Logging out"),
        QStringLiteral("Cancel"), QStringLiteral("Log Out"), router->currentPage());
    dialog->setObjectName(QStringLiteral("LogOutConfirm"));
    QObject::connect(dialog, &QDialog::finished, dialog, [](int result) { g_answer = result; });
    dialog->open();
}

void bookAndAttendOpen(FFRouter *router)
{
    QWidget *tile = router->currentPage()->findChild<QWidget *>(QStringLiteral("RegisterTile_1"));
    ASSERT_NE(tile, nullptr);
    const QPoint at = tile->rect().center();
    QTest::mousePress(tile, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("StudentActionOptions")(router); }, 3000));
    QTest::mouseRelease(tile, Qt::LeftButton, {}, at);
}

const KeyCase kKeyCases[] = {
    { "HomeLogo", "Home", {}, "HomeLogoBox", Qt::Key_Return, arrivesAt("SchoolSelect") },
    { "SchoolTile", "SchoolSelect", {}, "SchoolTile_2", Qt::Key_Return,
        [](FFRouter *r) { return r->currentRouteName() == QLatin1String("Home") && FFAppState::instance().clientId() == 2; } },
    { "SessionCard", "SessionSelect", {}, "SessionCard_5", Qt::Key_Return, arrivesAt("AdminAttendance") },
    { "RegisterTileTap", "AdminAttendance", kRegisterOpening, "RegisterTile_1", Qt::Key_Space,
        [](FFRouter *r) {
            auto *view = r->currentPage()->findChild<QAbstractButton *>(QStringLiteral("AttendedView"));
            return view && view->text().contains(QLatin1String("1"));
        } },
    { "RegisterTileHold", "AdminAttendance", kRegisterOpening, "RegisterTile_1", Qt::Key_Menu, shows("StudentActionOptions") },
    { "BookAndAttendButton", "AdminAttendance", kRegisterOpening, "StudentActionAttend", Qt::Key_Return,
        [](FFRouter *r) { return !shows("StudentActionOptions")(r); }, bookAndAttendOpen },
    { "AppointmentCard", "AppointmentList", { { "showDate", "2026-03-12T12:00:00.000" } }, "AppointmentCard_0",
        Qt::Key_Return, arrivesAt("ProspectDetails") },
    { "SettingsRowWithoutArrow", "SettingsMain", {}, "SettingsRow_PIN", Qt::Key_Return,
        [](FFRouter *r) {
            const PinPadWidget *pad = r->window()->findChild<PinPadWidget *>();
            return pad && pad->isVisible();
        } },
    { "RecordPanelHeader", "PersonDetails", { { "personId", "1" }, { "clientId", "1" } }, "PanelMedicalHeader",
        Qt::Key_Return, shows("PanelMedicalBody") },
    { "DropDown", "CreateNewPerson", { { "currentClientId", "1" } }, "dropDownField", Qt::Key_Return, listOpen },
    { "DialogButtonNotTheDefault", "Home", {}, "ConfirmDialogNo", Qt::Key_Return,
        [](FFRouter *) { return g_answer == QDialog::Rejected; }, confirmOpen },
};

class KeyActs : public ContactPagesTest<::testing::TestWithParam<KeyCase>>
{
};
}

// Tab comes to the control, and its key does what a tap on it does.
TEST_P(KeyActs, AsATapDoes)
{
    const KeyCase &c = GetParam();
    FFRouter *router = open(c.route, c.params);
    ASSERT_NO_FATAL_FAILURE(arriveAt(router, c.route));
    if (c.before) {
        ASSERT_NO_FATAL_FAILURE(c.before(router));
    }
    QWidget *window = router->window();
    QWidget *focused = nullptr;
    for (int i = 0; i < 80; ++i) {
        press(window, Qt::Key_Tab);
        focused = QApplication::focusWidget();
        if (focused && focused->objectName() == QLatin1String(c.control) && focused->isVisible())
            break;
        focused = nullptr;
    }
    ASSERT_NE(focused, nullptr) << "Tab never reaches " << c.control;
    QTest::keyClick(focused, c.key);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.done(router); }, 3000)) << "the key did nothing on " << c.control;
}

INSTANTIATE_TEST_SUITE_P(Controls, KeyActs, ::testing::ValuesIn(kKeyCases),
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

// As drawn: Tab to an orange button, and its mark (3 px around it, off its
// edge) stands out at 3:1 from the button's orange and from the page beside it.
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
    const int margin = kFocusMarkReach + 2;
    const QImage shown = window->grab(at.adjusted(-margin, -margin, margin, margin)).toImage();
    const int middle = margin + at.height() / 2;
    const QColor mark = shown.pixelColor(margin - kFocusMarkReach, middle);
    const QColor page = shown.pixelColor(0, middle);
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
