#include "support/finger_drag.h"
#include "open_lists.h"
#include "pages_fixture.h"

#include "support/qt_printers.h"
#include "support/widget_rects.h"
#include "ui/tessel/tessel_app_rules.h"
#include "ui/tessel/tessel_drop_down.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QPointingDevice>
#include <QScroller>
#include <QSet>
#include <QStyleHints>
#include <QTableView>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// A press that moves past the tap distance chooses nothing in any list that
// offers a choice: the drop-downs' lists, the date pickers' months and days,
// the kiosk's pickers and the school chooser. Each is dragged up and down from
// a row, by a finger's touch points or a pointer, with the rows it really has
// (it fits: nothing scrolls under the finger) and, where its rows can be more,
// grown past what it shows. Nothing chosen: every value the page shows stays,
// and the page loads nothing anew. A tap still chooses.
namespace {

const QSize kScreen(1280, 800);
const FFQueryParams kFormOpening { { "currentClientId", "1" } };
const FFQueryParams kPickerOpening { { "originalPage", "BarcodeScan" }, { "locationId", "0" } };

// A list open on its page: the window its rows lie in and where they are
// shown there, in its coordinates.
struct ShownRows
{
    QPointer<QWidget> window;
    QList<QRect> rows;
    // The row of the present choice, if one shows it.
    qsizetype chosen = -1;
    // How many rows the list has, shown or not.
    qsizetype all = 0;
};

using Step = std::function<void(PagesFixture &, FFRouter *)>;

struct ListCase
{
    const char *label;
    QString route;
    FFQueryParams params;
    // Opens the list on the settled page, unless it is open.
    Step open;
    // Where its rows are.
    std::function<ShownRows(FFRouter *)> rows;
    // Gives it more rows than it shows (before it opens); none where its rows are fixed.
    Step grow = {};
};

// The rows of the open popup list: a menu's items, a list view's rows, a ticked menu's rows.
ShownRows popupRows(FFRouter *)
{
    ShownRows out;
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup)
        return out;
    out.window = popup;
    if (auto *menu = qobject_cast<QMenu *>(popup)) {
        const QCalendarWidget *calendar = shownCalendar();
        for (QAction *a : menu->actions()) {
            if (!a->isVisible() || !a->isEnabled() || a->isSeparator())
                continue;
            ++out.all;
            if (menu->rect().contains(menu->actionGeometry(a))) {
                if (calendar && a->data().toInt() == calendar->monthShown() && out.chosen < 0)
                    out.chosen = out.rows.size();
                out.rows << menu->actionGeometry(a);
            }
        }
        return out;
    }
    if (auto *view = popup->findChild<QAbstractItemView *>()) {
        const QRect shown = shownInWindow(view->viewport());
        const auto *combo = qobject_cast<const QComboBox *>(popup->parentWidget());
        out.all = view->model()->rowCount();
        for (int i = 0; i < view->model()->rowCount(); ++i) {
            const QRect r = view->visualRect(view->model()->index(i, 0));
            const QRect at(view->viewport()->mapTo(popup, r.topLeft()), r.size());
            if (!shown.contains(at.center()))
                continue;
            if (combo && combo->currentIndex() == i)
                out.chosen = out.rows.size();
            out.rows << at;
        }
        return out;
    }
    const QList<QCheckBox *> ticks = popup->findChildren<QCheckBox *>();
    out.all = ticks.size();
    for (QCheckBox *row : ticks)
        if (row->isVisible() && shownInWindow(row).contains(QRect(row->mapTo(popup, QPoint()), row->size()).center()))
            out.rows << shownInWindow(row);
    return out;
}

// The days of the shown calendar that may be chosen.
ShownRows calendarDays(FFRouter *router)
{
    ShownRows out;
    QCalendarWidget *calendar = shownCalendar();
    auto *days = calendar ? calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview")) : nullptr;
    if (!days)
        return out;
    out.window = router->window();
    for (int r = 1; r < days->model()->rowCount(); ++r)
        for (int c = 0; c < days->model()->columnCount(); ++c) {
            const QModelIndex i = days->model()->index(r, c);
            if (!(i.flags() & Qt::ItemIsEnabled))
                continue;
            if (i == days->currentIndex())
                out.chosen = out.rows.size();
            ++out.all;
            const QRect cell = days->visualRect(i);
            out.rows << QRect(days->viewport()->mapTo(out.window, cell.topLeft()), cell.size());
        }
    return out;
}

// The tiles of a picker page, shown whole or in part.
ShownRows pickerTiles(FFRouter *router)
{
    ShownRows out;
    out.window = router->window();
    for (QWidget *w : router->currentPage()->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (!w->isVisible() || !w->isEnabled()
            || !(name.startsWith(QLatin1String("KioskGridCell_")) || name == QLatin1String("ProfileTile")
                || name.startsWith(QLatin1String("SchoolTile_"))))
            continue;
        ++out.all;
        if (const QRect shown = shownInWindow(w); shown.height() > 10)
            out.rows << shown;
    }
    std::sort(out.rows.begin(), out.rows.end(),
        [](const QRect &a, const QRect &b) { return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left(); });
    return out;
}

Step dropDown(const char *name)
{
    return [name](PagesFixture &, FFRouter *r) { openList(r, name); };
}

// A drop-down's list with 30 rows more than its options.
Step moreRows(const char *name)
{
    return [name](PagesFixture &, FFRouter *r) {
        TesselDropDownBase *d = dropDownNamed(r, name);
        ASSERT_NE(d, nullptr) << name;
        auto *combo = d->findChild<QComboBox *>();
        ASSERT_NE(combo, nullptr) << name;
        for (int i = 0; i < 30; ++i)
            combo->addItem(QStringLiteral("More %1").arg(i));
    };
}

// The month list of the date picker that a tap on `tap` opens.
Step monthList(const char *tap, const char *picker)
{
    return [tap, picker](PagesFixture &, FFRouter *r) {
        if (!shownNamed(picker))
            tapThenWait(r, tap, picker);
        QCalendarWidget *calendar = shownCalendar();
        ASSERT_NE(calendar, nullptr);
        auto *button = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_TRUE(button && button->menu());
        if (!button->menu()->isVisible())
            button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == button->menu(); }, 2000));
    };
}

Step datePicker(const char *tap, const char *picker)
{
    return [tap, picker](PagesFixture &, FFRouter *r) {
        if (!shownNamed(picker))
            tapThenWait(r, tap, picker);
    };
}

Step tilesShown(const char *name)
{
    return [name](PagesFixture &, FFRouter *r) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget *w : r->currentPage()->findChildren<QWidget *>())
                    if (w->isVisible() && w->objectName().startsWith(QLatin1String(name)))
                        return true;
                return false;
            },
            5000))
            << name;
    };
}

// Rows the page reads from the database, added and read again.
Step moreFromDatabase(std::function<void(PagesFixture &)> add, QString route, FFQueryParams params)
{
    return [add = std::move(add), route = std::move(route), params = std::move(params)](PagesFixture &f, FFRouter *r) {
        add(f);
        r->go(QStringLiteral("Home"));
        r->push(route, params);
        ASSERT_TRUE(QTest::qWaitFor([&] { return r->currentRouteName() == route; }, 5000));
        settle(r);
    };
}

void moreConditions(PagesFixture &f)
{
    for (int i = 0; i < 30; ++i)
        f.exec("INSERT INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) VALUES (1, ?, ?)",
            { 200 + i, QStringLiteral("Condition %1").arg(i) });
}

void moreBornOnTheDay(PagesFixture &f)
{
    for (int i = 0; i < 30; ++i) {
        f.person(500 + i, QStringLiteral("Kid%1").arg(i), QStringLiteral("Lee"), "2012-03-09");
        f.exec("INSERT INTO ClientPerson (ClientId, PersonId, RoleId) VALUES (1, ?, 14)", { 500 + i });
        f.sessionPerson(5, 500 + i);
    }
}

void moreSchools(PagesFixture &f)
{
    for (int i = 0; i < 30; ++i)
        f.exec("INSERT INTO Client (ClientId, ClientName, AllowOvertraining) VALUES (?, ?, 0)",
            { 100 + i, QStringLiteral("School %1").arg(i) });
}

const ListCase kLists[] = {
    { "KioskLocation", "SelfCheckInModes", { { "hasLessons", "true" } }, dropDown("LocationDropDown"), popupRows,
        moreRows("LocationDropDown") },
    { "QRCodeLocation", "QRCodeLocation", { { "hasLessons", "true" } }, dropDown("LocationDropDown"), popupRows,
        moreRows("LocationDropDown") },
    { "SessionSelectLocation", "SessionSelect", {}, dropDown("LocationDropDown"), popupRows,
        moreRows("LocationDropDown") },
    { "NewPersonSchool", "CreateNewPerson", kFormOpening, dropDown("School"), popupRows, moreRows("School") },
    { "NewPersonGender", "CreateNewPerson", kFormOpening, dropDown("Gender"), popupRows, moreRows("Gender") },
    { "NewPersonType", "CreateNewPerson", kFormOpening, dropDown("PersonType"), popupRows, moreRows("PersonType") },
    { "NewPersonSource", "CreateNewPerson", kFormOpening, dropDown("ProspectSource"), popupRows,
        moreRows("ProspectSource") },
    { "NewPersonStage", "CreateNewPerson", kFormOpening, dropDown("ProspectStage"), popupRows,
        moreRows("ProspectStage") },
    { "NewPersonRelationship", "CreateNewPerson", kFormOpening, dropDown("Relationship"), popupRows,
        moreRows("Relationship") },
    { "NewPersonConditions", "CreateNewPerson", kFormOpening, dropDown("MedicalConditions"), popupRows,
        moreFromDatabase(moreConditions, "CreateNewPerson", kFormOpening) },
    // Twelve months at most, and a menu taller than its screen stands in columns.
    { "SessionDateMonths", "SessionSelect", {}, monthList("SessionSelectCalendar", "DatePicker"), popupRows },
    { "BirthDateMonths", "CreateNewPerson", kFormOpening, monthList("DateOfBirthTap", "BirthDatePicker"), popupRows },
    { "SessionDateDays", "SessionSelect", {}, datePicker("SessionSelectCalendar", "DatePicker"), calendarDays },
    { "BirthDateDays", "CreateNewPerson", kFormOpening, datePicker("DateOfBirthTap", "BirthDatePicker"), calendarDays },
    { "MonthPage", "MonthPage", kPickerOpening, tilesShown("KioskGridCell_"), pickerTiles },
    { "DayPage", "DayPage", kPickerOpening, tilesShown("KioskGridCell_"), pickerTiles },
    { "SelectProfile", "SelectProfile", kPickerOpening, tilesShown("ProfileTile"), pickerTiles,
        moreFromDatabase(moreBornOnTheDay, "SelectProfile", kPickerOpening) },
    { "SchoolSelect", "SchoolSelect", {}, tilesShown("SchoolTile_"), pickerTiles,
        moreFromDatabase(moreSchools, "SchoolSelect", {}) },
};

struct ListVariant
{
    ListCase list;
    bool grown;
    Input input;
};

void PrintTo(const ListVariant &v, std::ostream *os)
{
    *os << v.list.label << (v.grown ? " grown" : "");
}

std::vector<ListVariant> variants()
{
    std::vector<ListVariant> out;
    for (const ListCase &c : kLists)
        for (Input input : { Input::pointer, Input::touch }) {
            out.push_back({ c, false, input });
            if (c.grow)
                out.push_back({ c, true, input });
        }
    return out;
}

std::string variantName(const ::testing::TestParamInfo<ListVariant> &info)
{
    return std::string(info.param.list.label) + (info.param.grown ? "_Grown" : "")
        + (info.param.input == Input::pointer ? "_Pointer" : "_Touch");
}

// The page's widgets: a page that loads anew builds others.
QSet<QWidget *> pageWidgets(FFRouter *router)
{
    const QList<QWidget *> all = router->currentPage()->findChildren<QWidget *>();
    return QSet<QWidget *>(all.cbegin(), all.cend());
}

// Until the finger's flick has come to rest and what it started has been read.
void rest(FFRouter *router)
{
    (void)QTest::qWaitFor([] { return QScroller::activeScrollers().isEmpty(); }, 5000);
    QCoreApplication::processEvents();
    settle(router);
}

class DragNeverPicks : public PagesTest<::testing::TestWithParam<ListVariant>>
{
protected:
    // The page with the list open, its rows as they really are or grown.
    FFRouter *openTheList(const ListVariant &v)
    {
        seedRealLists(*this);
        FFRouter *router = openOnScreen(v.list.route, v.list.params, kScreen);
        EXPECT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == v.list.route; }, 5000));
        settle(router);
        if (v.grown)
            v.list.grow(*this, router);
        settle(router);
        v.list.open(*this, router);
        settle(router);
        return router;
    }
};
}

TEST_P(DragNeverPicks, UpOrDownPastTheTapDistance)
{
    const ListVariant &v = GetParam();
    FFRouter *router = openTheList(v);
    if (HasFatalFailure())
        return;
    const QStringList before = choices(router);
    const QSet<QWidget *> built = pageWidgets(router);
    if (v.grown) {
        const ShownRows shown = v.list.rows(router);
        ASSERT_LT(shown.rows.size(), shown.all) << "every row is shown: the list did not grow past what it shows";
    }
    const int tap = int(std::ceil(tapDistance(router->window())));
    for (const int distance : { tap + 2, 96, 144 })
        for (const int direction : { 1, -1 }) {
            v.list.open(*this, router);
            if (HasFatalFailure())
                return;
            const ShownRows shown = v.list.rows(router);
            ASSERT_TRUE(shown.window && !shown.rows.isEmpty()) << "no row shown";
            // Down from the first row shown, up from the last.
            const QPoint from = (direction > 0 ? shown.rows.first() : shown.rows.last()).center();
            SCOPED_TRACE(testing::Message() << (direction > 0 ? "down " : "up ") << distance << " px from " << from.x()
                                            << "," << from.y() << " of " << shown.rows.size() << " rows");
            drag(shown.window, from, QPoint(0, direction * distance), v.input);
            rest(router);
            EXPECT_EQ(choices(router), before) << "the drag chose";
            EXPECT_TRUE(pageWidgets(router) == built) << "the page loaded anew";
        }
}

namespace {
// A finger's tap: down and up in place, with the wobble of a finger (less than the tap distance).
void fingerTap(QWidget *window, QPoint at, Input input)
{
    const int wobble = int(tapDistance(window) / 3);
    if (input == Input::pointer) {
        QWindow *handle = window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, at);
        QTest::mouseMove(handle, at + QPoint(0, wobble));
        QTest::mouseMove(handle, at);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        return;
    }
    // Touch points carry the time they come at: a tap of the test before is
    // no double tap with this one.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    QPointingDevice *screen = touchScreen();
    QTest::touchEvent(window, screen).press(0, at, window);
    QTest::touchEvent(window, screen).move(0, at + QPoint(0, wobble), window);
    QTest::touchEvent(window, screen).move(0, at, window);
    QTest::touchEvent(window, screen).release(0, at, window);
}
}

// A tap on a row other than the one chosen chooses it.
TEST_P(DragNeverPicks, ATapStillChooses)
{
    const ListVariant &v = GetParam();
    FFRouter *router = openTheList(v);
    if (HasFatalFailure())
        return;
    const QStringList before = choices(router);
    const ShownRows shown = v.list.rows(router);
    ASSERT_TRUE(shown.window);
    const qsizetype row = shown.chosen == 0 ? 1 : 0;
    ASSERT_LT(row, shown.rows.size()) << "no row to choose";
    fingerTap(shown.window, shown.rows.at(row).center(), v.input);
    rest(router);
    EXPECT_NE(choices(router), before) << "the tap chose nothing";
}

INSTANTIATE_TEST_SUITE_P(Lists, DragNeverPicks, ::testing::ValuesIn(variants()), variantName);
