#include "support/finger_drag.h"
#include "open_lists.h"
#include "page_openings.h"
#include "pages_fixture.h"

#include "support/child_tests.h"
#include "support/qt_printers.h"
#include "support/widget_rects.h"
#include "ui/tessel/tessel_drop_down.h"
#include "ui/tessel/tessel_overlay.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>
#include <optional>
#include <tuple>

// A finger drag scrolls every scrolling area: the pages, the lists and grids
// on them, the lists and dialogs they open, on a small panel (1024x600) and on
// that panel scaled by 1.5 (683x400 left to the pages), whether the screen
// sends touch points or a pointer's press and moves; and a drag never becomes
// a tap on the control it started on. An area whose content fits its window
// is first given more content than it shows, so that every area is dragged at
// every size (the lists as they are, which nothing scrolls, are dragged in
// test_drag_never_picks.cpp). Text fields (a drag selects text there) and a calendar's days
// are no scrolling areas.
namespace {

const PagesScreen kScreens[] = { { "1024x600", QSize(1024, 600) }, { "1024x600Scaled", QSize(683, 400) } };
// The panel of 1024x600 device pixels that the platform itself scales by 1.5: its whole screen.
const PagesScreen kScaledScreen { "1024x600AtScale1_5", QSize(683, 400) };

struct DragCase
{
    const char *label;
    QString route;
    FFQueryParams params;
    // Opens what the page leads to (a list, a dialog), once it has settled.
    std::function<void(PagesFixture &, FFRouter *)> then = {};
};

void PrintTo(const DragCase &c, std::ostream *os)
{
    *os << c.label;
}

// What a person calls the area in a message.
std::string nameOf(const QWidget *w)
{
    QString name;
    for (; w && name.count(QLatin1Char('/')) < 2; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            name = w->objectName() + (name.isEmpty() ? QString() : QStringLiteral("/") + name);
    return name.toStdString();
}

// The overlays up in the window, over it or over a page of it.
QList<TesselOverlay *> shownOverlays(const QWidget *window)
{
    QList<TesselOverlay *> out;
    for (TesselOverlay *o : window->findChildren<TesselOverlay *>())
        if (o->isVisible())
            out.append(o);
    return out;
}

// Which way the area scrolls: its bar's, or (a strip with no bar) the way its content runs on.
bool isVerticalArea(const QAbstractScrollArea *area)
{
    const bool across = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff || across)
        return !across || area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    if (area->horizontalScrollBar()->maximum() > 0 || area->verticalScrollBar()->maximum() > 0)
        return area->horizontalScrollBar()->maximum() == 0;
    return area->height() >= area->width();
}

QScrollBar *barOf(const QAbstractScrollArea *area)
{
    return isVerticalArea(area) ? area->verticalScrollBar() : area->horizontalScrollBar();
}

bool canScroll(const QAbstractScrollArea *area)
{
    const QScrollBar *bar = barOf(area);
    return bar->maximum() > bar->value();
}

// Every scrolling area a finger can reach now: those of an open list, else
// those of the topmost overlay, else the window's: what scrolls, but no text
// field and no calendar's days.
QList<QPointer<QAbstractScrollArea>> shownAreas(QWidget *window)
{
    QWidget *top = QApplication::activePopupWidget();
    if (!top) {
        const QList<TesselOverlay *> overlays = shownOverlays(window);
        top = overlays.isEmpty() ? window : overlays.last();
    }
    QList<QPointer<QAbstractScrollArea>> out;
    for (QAbstractScrollArea *area : top->findChildren<QAbstractScrollArea *>()) {
        if (!area->isVisible() || qobject_cast<QPlainTextEdit *>(area) || qobject_cast<QTextEdit *>(area))
            continue;
        bool days = false;
        for (QWidget *up = area->parentWidget(); up; up = up->parentWidget())
            days = days || qobject_cast<QCalendarWidget *>(up);
        if (!days)
            out.append(area);
    }
    return out;
}

// The area a drag at `at` (window coordinates) moves: the innermost one under
// it that can scroll in its direction.
QAbstractScrollArea *draggedAt(QWidget *window, QPoint at)
{
    for (QWidget *w = window->childAt(at); w && w != window; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && canScroll(area))
            return area;
    return nullptr;
}

// Gives `area` more content than it shows, when it has none beyond its edge;
// what it did, undone by calling it.
std::function<void()> overflow(QAbstractScrollArea *area)
{
    if (canScroll(area))
        return [] {};
    const bool vertical = isVerticalArea(area);
    std::function<void()> undo = [] {};
    if (auto *scroll = qobject_cast<QScrollArea *>(area); scroll && scroll->widget()) {
        QPointer<QWidget> content = scroll->widget();
        const QSize least = content->minimumSize();
        undo = [content, least] {
            if (content)
                content->setMinimumSize(least);
        };
        if (vertical)
            content->setMinimumHeight(area->viewport()->height() + 300);
        else
            content->setMinimumWidth(area->viewport()->width() + 300);
    } else if (auto *view = qobject_cast<QAbstractItemView *>(area)) {
        if (auto *model = qobject_cast<QStandardItemModel *>(view->model()))
            for (int i = 0; i < 30; ++i)
                model->appendRow(new QStandardItem(QStringLiteral("More %1").arg(i)));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    return undo;
}

// Brings an area that lies outside what its window shows into view, as a
// person scrolls to it first.
void bringIntoView(QAbstractScrollArea *area)
{
    for (QWidget *up = area->parentWidget(); up; up = up->parentWidget())
        if (auto *outer = qobject_cast<QScrollArea *>(up))
            outer->ensureWidgetVisible(area->viewport(), 0, 0);
    QCoreApplication::processEvents();
}

// A control a finger may land on: a button (not one whose menu opens as it is
// pressed), a field, a card or a tile.
bool fingerTarget(const QWidget *w)
{
    if (auto *tool = qobject_cast<const QToolButton *>(w); tool && tool->popupMode() == QToolButton::InstantPopup)
        return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const TesselDropDownBase *>(w)
        || (qobject_cast<const QFrame *>(w) && !w->objectName().isEmpty()
            && !qobject_cast<const QAbstractScrollArea *>(w) && !w->objectName().startsWith(QLatin1String("qt_")));
}

// Where a drag of `area` starts: on a control that the drag moves `area` from,
// else anywhere that it does; none when no point of the window drags it.
std::optional<QPoint> startOf(QAbstractScrollArea *area)
{
    QWidget *window = area->window();
    const QRect shown = shownInWindow(area->viewport()).adjusted(4, 4, -4, -4);
    if (shown.isEmpty())
        return std::nullopt;
    for (QWidget *w : area->viewport()->findChildren<QWidget *>()) {
        if (!w->isVisible() || !fingerTarget(w))
            continue;
        const QPoint centre = w->mapTo(window, w->rect().center());
        if (shown.contains(centre) && draggedAt(window, centre) == area)
            return centre;
    }
    for (int y = shown.top(); y <= shown.bottom(); y += 8)
        for (int x = shown.left(); x <= shown.right(); x += 8)
            if (draggedAt(window, QPoint(x, y)) == area)
                return QPoint(x, y);
    return std::nullopt;
}

// What a tap would have done: a button pressed, a page opened or left, an
// overlay or a list opened, a mark written (it asks for a sync).
struct Taps
{
    explicit Taps(PagesFixture &f, FFRouter *router)
        : m_fixture(f)
        , m_router(router)
        , m_location(router->currentLocation())
        , m_overlays(shownOverlays(router->window()).size())
        , m_popup(QApplication::activePopupWidget())
        , m_syncs(f.m_syncRequests.size())
    {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                QObject::connect(b, &QAbstractButton::clicked, &m_guard, [this, b] { m_pressed.push_back(nameOf(b)); });
    }

    std::string any() const
    {
        std::string out;
        for (const std::string &b : m_pressed)
            out += "pressed " + b + "; ";
        if (m_router->currentLocation() != m_location)
            out += "went to " + m_router->currentLocation().toStdString() + "; ";
        if (shownOverlays(m_router->window()).size() != m_overlays)
            out += "an overlay opened or closed; ";
        if (QApplication::activePopupWidget() != m_popup)
            out += "a list opened or closed; ";
        // A mark asks for sync track 1, a pull that refreshes for track 2.
        for (qsizetype i = m_syncs; i < m_fixture.m_syncRequests.size(); ++i)
            out += m_fixture.m_syncRequests.at(i) == 1 ? "a mark was written; " : "the list was refreshed; ";
        return out;
    }

private:
    PagesFixture &m_fixture;
    FFRouter *m_router;
    QString m_location;
    qsizetype m_overlays;
    QPointer<QWidget> m_popup;
    qsizetype m_syncs;
    QObject m_guard;
    std::vector<std::string> m_pressed;
};

class DragScroll : public PagesTest<::testing::TestWithParam<std::tuple<DragCase, PagesScreen, Input>>> {};
}

TEST_P(DragScroll, EveryAreaScrollsAndNothingIsTapped)
{
    const auto &[c, screen, input] = GetParam();
    FFRouter *router = openOnScreen(c.route, c.params, screen.size);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == c.route; }, 5000));
    settle(router);
    ASSERT_EQ(router->window()->size(), screen.size);
    if (qstrcmp(screen.name, kScaledScreen.name) == 0) {
        ASSERT_EQ(router->window()->devicePixelRatio(), 1.5) << "not on the scaled screen";
    }
    if (c.then) {
        c.then(*this, router);
        if (HasFatalFailure())
            return;
        settle(router);
    }
    // The innermost first: an area the drag of an outer one moved stays where it is.
    QList<QPointer<QAbstractScrollArea>> areas = shownAreas(router->window());
    const auto depth = [](const QWidget *w) {
        int d = 0;
        for (; w; w = w->parentWidget())
            ++d;
        return d;
    };
    std::stable_sort(areas.begin(), areas.end(), [&](const auto &a, const auto &b) { return depth(a) > depth(b); });
    ASSERT_FALSE(areas.isEmpty());
    QStringList dragged;
    for (const QPointer<QAbstractScrollArea> &area : areas) {
        if (!area || !area->isVisible())
            continue;
        SCOPED_TRACE(nameOf(area));
        const std::function<void()> undo = overflow(area);
        ASSERT_TRUE(canScroll(area)) << "no content beyond the edge of " << nameOf(area);
        if (shownInWindow(area->viewport()).isEmpty())
            bringIntoView(area);
        const std::optional<QPoint> from = startOf(area);
        ASSERT_TRUE(from.has_value()) << "no point of the window drags " << nameOf(area);
        QWidget *window = area->window();
        const QPointer<QWidget> under = window->childAt(*from);
        const bool vertical = isVerticalArea(area);
        const QRect shown = shownInWindow(area->viewport());
        const int length = qBound(60, (vertical ? shown.height() : shown.width()) / 2, 160);
        QScrollBar *bar = barOf(area);
        const int before = bar->value();
        const Taps taps(*this, router);

        drag(window, *from, vertical ? QPoint(0, -length) : QPoint(-length, 0), input);

        // The content follows the finger on the scroller's frames, and runs on after a flick.
        EXPECT_TRUE(QTest::qWaitFor([&] { return area && bar->value() > before; }, 3000))
            << "the drag moved nothing; it started on " << (under ? under->metaObject()->className() : "nothing")
            << " " << nameOf(under);
        // The flick comes to rest by itself, as under a finger that has lifted.
        if (area && QScroller::hasScroller(area->viewport())) {
            QScroller *scroller = QScroller::scroller(area->viewport());
            EXPECT_TRUE(QTest::qWaitFor([&] { return !area || scroller->state() == QScroller::Inactive; }, 5000));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(taps.any(), "") << "the drag tapped what it started on: " << nameOf(under);
        dragged << QString::fromStdString(nameOf(area));
        // The next area is dragged as the page was.
        undo();
        if (area)
            bar->setValue(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    RecordProperty("areas", dragged.join(QStringLiteral(", ")).toStdString());
}

namespace {
const FFQueryParams kRegister { { "sessionId", "5" }, { "sessionDate", PagesFixture::kToday },
    { "sessionName", "Juniors" }, { "clientId", "1" }, { "sessionTime", "09:00 - 10:00" }, { "sessionType", "2" },
    { "bookingEnabled", "true" } };
const FFQueryParams kNewPerson { { "currentClientId", "1" } };

// Every page as it opens (the route table's own list), then what some lead to.
const std::vector<DragCase> kPages = [] {
    const auto tilesShown = [](PagesFixture &, FFRouter *) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownNamed("RegisterTile_1") != nullptr; }, 5000));
    };
    std::vector<DragCase> cases;
    for (const PageOpening &page : everyPage()) {
        cases.push_back({ page.label, page.route, page.params });
        // The register is dragged once its tiles are in.
        if (page.route == QLatin1String("AdminAttendance"))
            cases.back().then = tilesShown;
    }
    const std::vector<DragCase> ledTo {
        { "SelfCheckInModesLocationList", "SelfCheckInModes", { { "hasLessons", "true" } },
            [](PagesFixture &, FFRouter *r) { openList(r, "LocationDropDown"); } },
        { "AdminAttendanceFilters", "AdminAttendance", kRegister,
            [tilesShown](PagesFixture &f, FFRouter *r) {
                tilesShown(f, r);
                tapThenWait(r, "AdminAttendanceFilter", "AdminAttendanceFilters");
            } },
        { "CreateNewPersonBirthDatePicker", "CreateNewPerson", kNewPerson,
            [](PagesFixture &, FFRouter *r) { tapThenWait(r, "DateOfBirthTap", "BirthDatePicker"); } },
        // Many conditions to tick: more rows than a small window has room for.
        { "CreateNewPersonConditionsList", "CreateNewPerson", kNewPerson,
            [](PagesFixture &f, FFRouter *r) {
                for (int i = 0; i < 20; ++i)
                    f.exec("INSERT INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) VALUES (1, ?, ?)",
                        { 100 + i, QStringLiteral("Condition %1").arg(i) });
                r->go("CreateNewPerson", { { "currentClientId", "1" } });
                settle(r);
                openList(r, "MedicalConditions");
            } },
    };
    cases.insert(cases.end(), ledTo.begin(), ledTo.end());
    return cases;
}();
}

std::string dragCaseName(const ::testing::TestParamInfo<std::tuple<DragCase, PagesScreen, Input>> &info)
{
    return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).name
        + (std::get<2>(info.param) == Input::pointer ? "_Pointer" : "_Touch");
}

INSTANTIATE_TEST_SUITE_P(Pages, DragScroll,
    ::testing::Combine(::testing::ValuesIn(kPages), ::testing::ValuesIn(kScreens),
        ::testing::Values(Input::pointer, Input::touch)),
    dragCaseName);

// Not tests of their own: the table again in a process whose platform scales
// by 1.5 (QT_SCALE_FACTOR), as a panel set to scale its desktop does; the
// ChildProcess suites run only under the test below.
INSTANTIATE_TEST_SUITE_P(ChildProcessScaled, DragScroll,
    ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(kScaledScreen),
        ::testing::Values(Input::pointer, Input::touch)),
    dragCaseName);

namespace {
class TouchscreenMode : public PagesTest<::testing::TestWithParam<std::tuple<PagesScreen, Input>>> {};
}

// On a small or scaled panel " Touchscreen Mode" lies below the fold of the
// mode chooser: a finger's drags bring it up, and its tap opens the birth-month page.
TEST_P(TouchscreenMode, ADragBringsItUpAndATapOpensTheMonthPage)
{
    const auto &[screen, input] = GetParam();
    FFRouter *router = openOnScreen("SelfCheckInModes", { { "hasLessons", "true" } }, screen.size);
    QWidget *button = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (button = router->currentPage()->findChild<QWidget *>(QStringLiteral("TouchscreenModeButton"))); }, 5000));
    settle(router);
    QWidget *window = router->window();
    if (qstrcmp(screen.name, kScaledScreen.name) == 0) {
        ASSERT_EQ(window->devicePixelRatio(), 1.5) << "not on the scaled screen";
    }
    const auto whole = [&] { return shownInWindow(button) == QRect(button->mapTo(window, QPoint()), button->size()); };
    // Up from the middle of the chooser, as often as it takes a person.
    for (int i = 0; i < 6 && !whole(); ++i) {
        QAbstractScrollArea *area = nullptr;
        for (QWidget *up = button->parentWidget(); up && !area; up = up->parentWidget())
            if (auto *a = qobject_cast<QAbstractScrollArea *>(up); a && canScroll(a))
                area = a;
        ASSERT_NE(area, nullptr) << "Touchscreen Mode is not whole and nothing above it scrolls";
        const QRect shown = shownInWindow(area->viewport());
        drag(window, QPoint(shown.center().x(), shown.bottom() - 10), QPoint(0, -qMin(150, shown.height() - 20)), input);
        QScroller *scroller = QScroller::scroller(area->viewport());
        ASSERT_TRUE(QTest::qWaitFor([&] { return scroller->state() == QScroller::Inactive; }, 5000));
    }
    ASSERT_TRUE(whole()) << "Touchscreen Mode stays below the fold";
    const QPoint at = button->mapTo(window, button->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == "MonthPage"; }, 5000));
}

std::string touchscreenName(const ::testing::TestParamInfo<std::tuple<PagesScreen, Input>> &info)
{
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == Input::pointer ? "_Pointer" : "_Touch");
}

INSTANTIATE_TEST_SUITE_P(Screens, TouchscreenMode,
    ::testing::Combine(::testing::ValuesIn(kScreens), ::testing::Values(Input::pointer, Input::touch)), touchscreenName);
INSTANTIATE_TEST_SUITE_P(ChildProcessScaled, TouchscreenMode,
    ::testing::Combine(::testing::Values(kScaledScreen), ::testing::Values(Input::pointer, Input::touch)),
    touchscreenName);

namespace {
class DragScrollScaled : public ::testing::TestWithParam<DragCase>
{
};

// This binary again, on an offscreen screen of 1024x600 device pixels that
// the platform scales by 1.5, running the tests `filter` names.
ChildTestRun runScaled(const QString &filter)
{
    QTemporaryDir dir;
    ChildTestRun failed;
    if (!dir.isValid())
        return failed;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    if (!config.open(QIODevice::WriteOnly))
        return failed;
    config.write(R"({ "windowFrameMargins": false, "screens": [ { "name": "panel", "x": 0, "y": 0, "width": 1024,
        "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] })");
    config.close();
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    return runChildTests(filter, env, 40000);
}
}

// " Touchscreen Mode" through the platform's own scaling.
TEST(TouchscreenModeScaled, ADragBringsItUpAtAScaleOfOneAndAHalf)
{
    const ChildTestRun run = runScaled(QStringLiteral("ChildProcessScaled/TouchscreenMode.*"));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 2 tests")));
}

// Each page's row of the table, by pointer and by touch, in this binary again
// on an offscreen screen of 1024x600 device pixels scaled by 1.5: the input
// goes through the platform's scaling, as a scaled panel's does.
TEST_P(DragScrollScaled, EveryAreaScrollsAtAScaleOfOneAndAHalf)
{
    const ChildTestRun run
        = runScaled(QStringLiteral("ChildProcessScaled/DragScroll.*/%1_*").arg(QLatin1String(GetParam().label)));
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 2 tests")));
}

INSTANTIATE_TEST_SUITE_P(Pages, DragScrollScaled, ::testing::ValuesIn(kPages),
    [](const auto &info) { return std::string(info.param.label); });

namespace {
struct PullCase
{
    const char *label;
    QString route;
    FFQueryParams params;
    const char *list;
};

void PrintTo(const PullCase &c, std::ostream *os)
{
    *os << c.label;
}

class PullToRefresh : public PagesTest<::testing::TestWithParam<std::tuple<PullCase, Input>>> {};
}

// A finger that pulls a staff list down past its top refreshes it: a sync of
// track 2 is asked for, once.
TEST_P(PullToRefresh, AFingerPullingTheListDownRefreshesIt)
{
    const auto &[c, input] = GetParam();
    FFRouter *router = openOnScreen(c.route, c.params, QSize(1024, 600));
    QAbstractScrollArea *list = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (list = router->currentPage()->findChild<QAbstractScrollArea *>(QLatin1String(c.list))); }, 5000));
    settle(router);
    ASSERT_EQ(list->verticalScrollBar()->value(), 0);
    const QRect shown = shownInWindow(list->viewport());
    const QPoint from(shown.center().x(), shown.top() + 20);
    drag(router->window(), from, QPoint(0, 150), input);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_syncRequests.contains(2); }, 5000));
    EXPECT_EQ(m_syncRequests.count(2), 1);
}

INSTANTIATE_TEST_SUITE_P(Lists, PullToRefresh,
    ::testing::Combine(::testing::Values(PullCase { "SessionSelect", "SessionSelect", {}, "SessionSelectList" },
                           PullCase { "Register", "AdminAttendance", kRegister, "AdminAttendanceArea" }),
        ::testing::Values(Input::pointer, Input::touch)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).label)
            + (std::get<1>(info.param) == Input::pointer ? "_Pointer" : "_Touch");
    });
