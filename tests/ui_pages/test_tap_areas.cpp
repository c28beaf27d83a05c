#include "open_lists.h"
#include "page_palette.h"
#include "pages_fixture.h"

#include "support/pixel_checks.h"
#include "support/qt_printers.h"
#include "ui/tessel/tessel_app_rules.h"
#include "ui/tessel/tessel_overlay.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <tuple>
#include <QLabel>
#include <QRegion>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QLayout>
#include <QWindow>
#include <gtest/gtest.h>

// Every check box takes a finger: a tap anywhere on the 40-high band across
// its box and on its label ticks it, not only on its 12-14 px box. The tap
// goes through the window to what lies under it, as a finger's does.
namespace {

struct BoxCase
{
    const char *label;
    QString route;
    FFQueryParams params;
    const char *box;
    const char *text; // the words beside the box that take the tap too
};

void PrintTo(const BoxCase &c, std::ostream *os)
{
    *os << c.label;
}

class CheckBoxTaps : public PagesTest<::testing::TestWithParam<BoxCase>> {};

// Where on screen `text` stands beside the box: the box's own label, or a label of the row.
std::optional<QPoint> textAt(QWidget *window, QCheckBox *box, const QString &text)
{
    if (box->text().trimmed() == text.trimmed()) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        const QRect label = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
        return box->mapTo(window, label.center());
    }
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->isVisible() && l->text().trimmed() == text.trimmed() && l->parentWidget() == box->parentWidget()
            && qAbs(l->mapTo(window, l->rect().center()).y() - box->mapTo(window, box->rect().center()).y()) < 20)
            return l->mapTo(window, QPoint(l->fontMetrics().horizontalAdvance(text.trimmed()) / 2, l->height() / 2));
    return std::nullopt;
}

void tap(QWidget *window, QPoint at)
{
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
}
}

TEST_P(CheckBoxTaps, TheBandAndTheLabelTakeATap)
{
    const BoxCase &c = GetParam();
    FFRouter *router = open(c.route, c.params);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == c.route; }, 5000));
    QWidget *window = router->window();
    QCheckBox *box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = window->findChild<QCheckBox *>(QLatin1String(c.box))) != nullptr; }, 5000));
    settle(router);
    ASSERT_TRUE(box->isVisible());
    // Scrolled into view first, as a person would.
    for (QWidget *up = box->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up)) {
            area->ensureWidgetVisible(box, 0, 60);
            break;
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Above and below the box, inside a 40-high band across its middle, and on its words.
    for (int which = 0; which < 3; ++which) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        const QPoint mark
            = box->mapTo(window, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).center());
        const std::optional<QPoint> words = textAt(window, box, QString::fromLatin1(c.text));
        ASSERT_TRUE(words.has_value()) << "no \"" << c.text << "\" beside the box";
        const QPoint at = which == 0 ? mark + QPoint(0, -17) : which == 1 ? mark + QPoint(0, 17) : *words;
        const bool before = box->isChecked();
        tap(window, at);
        QCoreApplication::processEvents();
        EXPECT_NE(box->isChecked(), before) << "a tap at " << at.x() << "," << at.y() << " (box at " << mark.x()
                                            << "," << mark.y() << ") missed " << c.box;
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, CheckBoxTaps,
    ::testing::Values(BoxCase { "EmailOptIn", "CreateNewPerson", { { "currentClientId", "1" } }, "EmailOptIn", "Opt In" },
        BoxCase { "MobileOptIn", "CreateNewPerson", { { "currentClientId", "1" } }, "MobileOptIn", "Opt In" },
        BoxCase { "PhotoVideoConsent", "CreateNewPerson", { { "currentClientId", "1" } }, "MediaConsent", "Opt In" },
        BoxCase { "IncludeProspects", "CrossTraining",
            { { "sessionDate", PagesFixture::kToday }, { "sessionId", "5" }, { "sessionName", "Juniors" },
                { "sessionTime", "09:00 - 10:00" }, { "clientId", "1" } },
            "CrossTrainingProspects", "Include Prospects" }),
    [](const auto &info) { return std::string(info.param.label); });

namespace {
class HomeOnSmallScreens : public PagesTest<::testing::TestWithParam<QSize>> {};
}

// Home on a small panel or a scaled screen (1024x600 and 1280x800 at 1.5):
// the school's name, the logo, the caption and the ways on stand apart, none
// drawn over another; what does not fit scrolls above the footer.
TEST_P(HomeOnSmallScreens, NothingLiesOverAnything)
{
    FFRouter *router = openOnScreen("Home", {}, GetParam());
    QWidget *window = router->window();
    settle(router);
    ASSERT_EQ(window->size(), GetParam());
    QList<std::pair<QString, QRect>> parts;
    for (const char *name :
        { "HomeSchoolName", "HomeSchoolId", "HomeLogoBox", "HomeCaption", "HomeSelfCheckIn", "HomeDisplayQRCode", "HomeAdminMode" }) {
        auto *w = router->currentPage()->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(w, nullptr) << name;
        const QRect r(w->mapTo(router->currentPage(), QPoint(0, 0)), w->size());
        // Squeezed below its least size, a part draws over its neighbours.
        EXPECT_GE(r.height(), std::max(w->minimumHeight(), w->minimumSizeHint().height())) << name << " squeezed";
        for (const auto &[other, at] : parts)
            EXPECT_FALSE(r.intersects(at)) << name << " lies over " << other.toStdString();
        parts.append({ QString::fromLatin1(name), r });
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, HomeOnSmallScreens, ::testing::Values(QSize(683, 400), QSize(853, 533)),
    [](const auto &info) { return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height()); });

namespace {
class DatePickers : public PagesTest<>
{
protected:
    // Opens the date picker `picker` by tapping `tap` on `route`; its calendar.
    QCalendarWidget *openPicker(const QString &route, const FFQueryParams &params, const char *tap, const char *picker)
    {
        FFRouter *router = open(route, params);
        QWidget *button = nullptr;
        if (!QTest::qWaitFor([&] { return (button = router->currentPage()->findChild<QWidget *>(QLatin1String(tap))); }, 5000))
            return nullptr;
        settle(router);
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget *box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = shownNamed(picker)) != nullptr; }, 5000);
        return box ? box->findChild<QCalendarWidget *>() : nullptr;
    }
};
}

// The birth-date picker's month list stands on its own background, its rows
// finger-sized, so no month name is drawn over the day numbers below it.
TEST_F(DatePickers, TheMonthListHasABackgroundAndFingerSizedRows)
{
    QCalendarWidget *calendar = openPicker("CreateNewPerson", { { "currentClientId", "1" } }, "DateOfBirthTap", "BirthDatePicker");
    ASSERT_NE(calendar, nullptr);
    auto *monthButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(monthButton, nullptr);
    QMenu *months = monthButton->menu();
    ASSERT_NE(months, nullptr);
    months->ensurePolished();
    ASSERT_EQ(months->actions().size(), 12);
    for (QAction *a : months->actions())
        EXPECT_GE(months->actionGeometry(a).height(), kTouchHeight) << a->text().toStdString();
    const QImage img = months->grab().toImage();
    const QColor beside = img.pixelColor(img.width() - 4, img.height() / 2);
    EXPECT_EQ(beside.alpha(), 255) << "the list is see-through";
    EXPECT_EQ(beside.rgb(), TesselTheme::of(calendar).secondaryBackground().rgb());
}

// The session picker offers 28 days back and 14 ahead: the days outside are
// drawn faint, as days that cannot be chosen, and those inside are not.
TEST_F(DatePickers, DaysOutsideTheRangeLookUnselectable)
{
    QCalendarWidget *calendar = openPicker("SessionSelect", {}, "SessionSelectCalendar", "DatePicker");
    ASSERT_NE(calendar, nullptr);
    auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    // Today is 12 March 2026: the 26th is the last day offered, the 27th and on are not.
    const auto cellOf = [&](int day) -> QModelIndex {
        for (int r = 1; r < days->model()->rowCount(); ++r)
            for (int c = 0; c < days->model()->columnCount(); ++c) {
                const QModelIndex i = days->model()->index(r, c);
                // The first rows may hold the end of February.
                if (i.data().toInt() == day && !(r < 3 && day > 20))
                    return i;
            }
        return {};
    };
    const auto ink = [&](int day) {
        const QModelIndex i = cellOf(day);
        return i.data(Qt::ForegroundRole).value<QBrush>().color();
    };
    const QColor inside = ink(20);
    const QColor outside = ink(28);
    ASSERT_TRUE(cellOf(20).isValid() && cellOf(28).isValid());
    EXPECT_NE(outside, inside) << "a day that cannot be chosen looks like one that can";
    EXPECT_LT(outside.alphaF(), 0.5) << outside.name(QColor::HexArgb).toStdString();
    EXPECT_EQ(ink(26), inside);
}

// ---- the staff pages from the keyboard

namespace {
struct KeyboardCase
{
    const char *label;
    QString route;
    const char *control;
};

void PrintTo(const KeyboardCase &c, std::ostream *os)
{
    *os << c.label;
}

class StaffKeyboard : public PagesTest<::testing::TestWithParam<KeyboardCase>> {};
}

// A control reached with Tab shows that it has the focus (it looks other than
// when it has none), and Return presses it as Space does.
TEST_P(StaffKeyboard, TheFocusShowsAndReturnPresses)
{
    const KeyboardCase &c = GetParam();
    FFRouter *router = open(c.route, {});
    QAbstractButton *control = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (control = router->currentPage()->findChild<QAbstractButton *>(QLatin1String(c.control))); }, 5000));
    settle(router);
    QWidget *window = router->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The control and the ring the mark draws around it.
    const auto shown = [&] {
        const int r = kFocusMarkReach;
        return window->grab(QRect(control->mapTo(window, QPoint()), control->size()).adjusted(-r, -r, r, r)).toImage();
    };
    const QImage unfocused = shown();
    // Tab until the control has the focus (a person's way there).
    for (int i = 0; i < 40 && !control->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    ASSERT_TRUE(control->hasFocus()) << "Tab never reaches " << c.control;
    QCoreApplication::processEvents();
    EXPECT_NE(shown(), unfocused) << "no mark shows the focus";
    int presses = 0;
    QObject::connect(control, &QAbstractButton::clicked, control, [&presses] { ++presses; });
    QTest::keyClick(control, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses == 1; }, 2000)) << "Return did not press " << c.control;
}

INSTANTIATE_TEST_SUITE_P(Controls, StaffKeyboard,
    ::testing::Values(KeyboardCase { "SettingsSwitch", "SettingsMain", "SettingsPersonImage" },
        KeyboardCase { "LoginButton", "Login", "LoginButton" },
        KeyboardCase { "LoginPasswordEye", "Login", "LoginPasswordVisibilityButton" },
        KeyboardCase { "LoginResetLink", "Login", "LoginResetPassword" },
        KeyboardCase { "SettingsArrow", "SettingsMain", "SettingsArrow_About" }),
    [](const auto &info) { return std::string(info.param.label); });

// ---- messages readable where they are drawn

namespace {
struct MessageCase
{
    const char *label;
    QString route;
    const char *trigger; // the button that makes the message show
    const char *message;
};

void PrintTo(const MessageCase &c, std::ostream *os)
{
    *os << c.label;
}

class ReadableMessages : public PagesTest<::testing::TestWithParam<std::tuple<MessageCase, bool>>> {};
}

// "Field is required" reads at 4.5:1 at least on its page, light or dark: its
// ink (the pixel furthest from the page) against the page beside it.
TEST_P(ReadableMessages, AtLeastFourAndAHalfToOne)
{
    const auto &[c, dark] = GetParam();
    const PagePalette palette(dark);
    FFRouter *router = open(c.route, c.route == "CreateNewPerson" ? FFQueryParams { { "currentClientId", "1" } } : FFQueryParams {});
    QWidget *trigger = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (trigger = router->currentPage()->findChild<QWidget *>(QLatin1String(c.trigger))); }, 5000));
    settle(router);
    QTest::mouseClick(trigger, Qt::LeftButton);
    QLabel *message = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (message = router->currentPage()->findChild<QLabel *>(QLatin1String(c.message))) && message->isVisible(); }, 5000));
    // As the screen shows it: the page behind it included.
    QWidget *window = router->window();
    const QImage img = window->grab(QRect(message->mapTo(window, QPoint()), message->size())).toImage();
    const QColor page = img.pixelColor(img.width() - 2, img.height() / 2);
    double best = 1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            best = std::max(best, wcagContrast(img.pixelColor(x, y), page));
    EXPECT_GE(best, 4.5) << c.message << " on " << page.name().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Messages, ReadableMessages,
    ::testing::Combine(::testing::Values(MessageCase { "LoginPassword", "Login", "LoginButton", "LoginPasswordError" },
                           MessageCase { "NewPersonFirstName", "CreateNewPerson", "Save", "FirstNameError" }),
        ::testing::Bool()),
    [](const auto &info) { return inEitherPalette(info); });

// ---- the page beside a dialog's card

namespace {
struct BackdropCase
{
    const char *label;
    QString route;
    FFQueryParams params;
    const char *opener; // the control whose tap opens the dialog (the first named so)
    const char *names;  // the page's name labels to look at
    const char *lengthen; // gives the names more width than the card has
};

void PrintTo(const BackdropCase &c, std::ostream *os)
{
    *os << c.label;
}

class DialogBackdrop : public PagesTest<::testing::TestWithParam<BackdropCase>> {};

// What the screen shows of `window` now: its backing store, not a fresh
// drawing; a pixel of the picture for each of the window's (a scaled screen has more).
QImage onScreen(QWidget *window)
{
    QScreen *screen = window->screen();
    const QRect g = window->geometry();
    const QImage shot = screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
    return shot.scaled(window->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}

// Where the cards of the overlays over `window` lie, in its coordinates.
QRegion cardsOver(QWidget *window)
{
    QRegion cards;
    for (TesselOverlay *o : window->findChildren<TesselOverlay *>())
        if (o->isVisible())
            for (QWidget *w : o->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (w->isVisible())
                    cards += QRect(w->mapTo(window, QPoint()), w->size());
    return cards;
}
}

// Behind a dialog the page is dimmed, not wiped: a name on the rows the card
// takes keeps every part the card does not cover, on the screen itself (the
// page is not drawn anew for the picture).
TEST_P(DialogBackdrop, TheNamesBesideTheCardStayDrawn)
{
    const BackdropCase &c = GetParam();
    exec(c.lengthen, { marked(QStringLiteral("Juniors and Seniors, the Saturday Open Mat")) });
    FFRouter *router = openOnScreen(c.route, c.params, QSize(1024, 600));
    QWidget *window = router->window();
    QWidget *opener = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *w : router->currentPage()->findChildren<QWidget *>())
                if (w->isVisible() && w->objectName().startsWith(QLatin1String(c.opener)))
                    return (opener = w) != nullptr;
            return false;
        },
        5000));
    settle(router);
    QCoreApplication::processEvents();
    const QImage before = onScreen(window);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, opener->mapTo(window, opener->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cardsOver(window).isEmpty(); }, 5000));
    const QRegion cards = cardsOver(window);
    // Until the screen shows the dimmed layer: a corner beside the card is darker than it was.
    const QPoint corner(2, window->height() - 3);
    ASSERT_FALSE(cards.contains(corner));
    QImage after;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            after = onScreen(window);
            return qGray(after.pixel(corner)) + 40 < qGray(before.pixel(corner));
        },
        5000))
        << "the screen shows no dimmed layer";
    int looked = 0;
    for (QLabel *name : router->currentPage()->findChildren<QLabel *>(QLatin1String(c.names))) {
        if (!name->isVisible())
            continue;
        const QRect r(name->mapTo(window, QPoint()), name->size());
        const QRect rows = cards.boundingRect();
        if (r.bottom() < rows.top() || r.top() > rows.bottom())
            continue;
        // Where the name had ink before and no card lies now, it still has ink, dimmed.
        int inked = 0, kept = 0;
        for (const QRect &part : (QRegion(r & window->rect()) - cards))
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x)
                    if (qGray(before.pixel(x, y)) < 90) {
                        ++inked;
                        kept += qGray(after.pixel(x, y)) < 60;
                    }
        if (inked == 0)
            continue;
        ++looked;
        EXPECT_GE(kept, inked * 9 / 10) << name->text().toStdString() << " wiped beside the card";
    }
    EXPECT_GT(looked, 0) << "no name shows beside the card";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogBackdrop,
    ::testing::Values(BackdropCase { "SessionDatePicker", "SessionSelect", {}, "SessionSelectCalendar",
                          "SessionCardName", "UPDATE SessionInstance SET Name = ?" },
        BackdropCase { "CrossTrainingMark", "CrossTraining",
            { { "sessionDate", PagesFixture::kToday }, { "sessionId", "5" }, { "sessionName", "Juniors" },
                { "sessionTime", "09:00 - 10:00" }, { "clientId", "1" } },
            "CrossTrainingAdd_", "CrossTrainingName", "UPDATE Person SET Surname = ?" }),
    [](const auto &info) { return std::string(info.param.label); });

// ---- nothing moves when a message appears

namespace {
class FormMessages : public PagesTest<>
{
protected:
    // Where the form's fields and buttons stand on its scrolling content.
    QList<std::pair<QString, QRect>> places(QWidget *page) const
    {
        QList<std::pair<QString, QRect>> out;
        for (QWidget *w : page->findChildren<QWidget *>())
            if (w->isVisible() && !w->objectName().isEmpty()
                && (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w)))
                out.append({ w->objectName(), QRect(w->mapTo(page, QPoint()), w->size()) });
        return out;
    }
};
}

// The new-person form keeps every field and button where it stands when
// "Field is required" or a contact's message appears under a field.
TEST_F(FormMessages, TheNewPersonFormMovesNothing)
{
    FFRouter *router = open("CreateNewPerson", { { "currentClientId", "1" } });
    QWidget *page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (page = router->currentPage()) && page->findChild<QWidget *>("Gender"); }, 5000));
    settle(router);
    const auto before = places(page);
    auto *save = page->findChild<QAbstractButton *>("Save");
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<QLabel *>("FirstNameError")->isVisible(); }, 5000));
    settle(router);
    EXPECT_EQ(places(page), before) << "after \"Field is required\"";

    QTest::keyClicks(page->findChild<QLineEdit *>("FirstName"), "Ann");
    QTest::keyClicks(page->findChild<QLineEdit *>("LastName"), "Lee");
    QTest::keyClicks(page->findChild<QLineEdit *>("Email"), "not-an-address");
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->findChild<QLabel *>("EmailError")->isVisible(); }, 5000));
    settle(router);
    EXPECT_EQ(places(page), before) << "after the e-mail's message";

    // The emergency contact's number, the last message above the buttons.
    QTest::keyClicks(page->findChild<QLineEdit *>("EmergencyMobile"), "123");
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *error = page->findChild<QLabel *>("EmergencyMobileError");
            return error->isVisible() && error->text() == QStringLiteral("Invalid emergency mobile");
        },
        5000));
    settle(router);
    EXPECT_EQ(places(page), before) << "after \"Invalid emergency mobile\"";
}

// ---- a name cut where it is drawn

namespace {
class RegisterNames : public PagesTest<> {};
}

// A register tile's name longer than 25 characters is cut to its first 25 and
// "…"; where even that does not fit the tile at the least size, the name shows
// from its start and ends in "…", never cut off at its left edge.
TEST_F(RegisterNames, ALongNameShowsItsStart)
{
    FFRouter *router = open("AdminAttendance",
        { { "sessionId", "5" }, { "sessionDate", PagesFixture::kToday }, { "sessionName", "Juniors" },
            { "clientId", "1" }, { "sessionTime", "09:00 - 10:00" }, { "sessionType", "2" },
            { "bookingEnabled", "true" } });
    QLabel *name = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget *tile = router->currentPage()->findChild<QWidget *>("RegisterTile_1");
            return tile && (name = tile->findChild<QLabel *>("RegisterTileName"));
        },
        5000));
    settle(router);
    // Ann Lee's name holds markup, as written: longer than 25 characters, so
    // its first 25 and "…".
    ASSERT_EQ(name->text(), (marked("Ann") + QStringLiteral(" ") + marked("Lee")).left(25) + QStringLiteral("…"));
    const QString shown = name->fontMetrics().elidedText(name->text(), Qt::ElideRight, name->contentsRect().width());
    ASSERT_NE(shown, name->text()) << "the name fits: nothing to show";
    // What the tile draws is the name's start and "…", centred, as a label holding just that draws it.
    QLabel expected(shown);
    expected.setFont(name->font());
    // Its colours as the name has them, inherited ones too.
    QPalette colours = expected.palette();
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Window })
        colours.setColor(role, name->palette().color(role));
    expected.setPalette(colours);
    expected.setStyleSheet(name->styleSheet());
    expected.setTextFormat(Qt::PlainText);
    expected.setAlignment(name->alignment());
    expected.setAttribute(Qt::WA_DontShowOnScreen);
    expected.resize(name->size());
    expected.show();
    const auto onWhite = [](QWidget *w) {
        QImage img(w->size(), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.drawPixmap(0, 0, w->grab());
        return img;
    };
    EXPECT_EQ(onWhite(name), onWhite(&expected));
}
