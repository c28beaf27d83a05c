#include "open_lists.h"
#include "pages_fixture.h"

#include "support/qt_printers.h"
#include "support/widget_rects.h"
#include "ui/tessel/tessel_drop_down.h"

#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

// Dialogs, panels, lists and pages on a small panel and on scaled screens:
// 1024x600 scaled by 1.5 (683x400 left to the pages), 1280x800 scaled by 1.5
// (853x533) and 1024x600. Everything they hold lies inside the window, or
// scrolls into it; nothing lies over anything else, and nothing is squeezed.
namespace {

const PagesScreen kSmallScreens[] = { { "1024x600Scaled", QSize(683, 400) }, { "1280x800Scaled", QSize(853, 533) },
    { "1024x600", QSize(1024, 600) } };

std::string screenName(const ::testing::TestParamInfo<PagesScreen> &info)
{
    return info.param.name;
}

class SmallScreens : public PagesTest<::testing::TestWithParam<PagesScreen>>
{
protected:
    // `route` in a window of the screen's size, `tap` tapped on it once it is
    // there (scrolled into view first), and `opens` waited for.
    QWidget *openThenTap(const QString &route, const FFQueryParams &params, const char *tap, const char *opens)
    {
        FFRouter *router = openOnScreen(route, params, GetParam().size);
        QWidget *w = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (w = router->currentPage()->findChild<QWidget *>(QLatin1String(tap))) != nullptr; }, 5000))
            return nullptr;
        settle(router);
        scrollIntoView(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QWidget *opened = nullptr;
        (void)QTest::qWaitFor([&] { return (opened = shownNamed(opens)) != nullptr; }, 5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return opened;
    }
};
}

// The birth-date picker's card lies inside the window; where the window is
// lower than the calendar, the calendar scrolls in the card and the buttons
// stay below it, never over its days.
TEST_P(SmallScreens, TheBirthDatePickerFitsAndItsButtonsLieOverNoDay)
{
    QWidget *picker = openThenTap("CreateNewPerson", { { "currentClientId", "1" } }, "DateOfBirthTap", "BirthDatePicker");
    ASSERT_NE(picker, nullptr);
    QWidget *window = picker->window();
    auto *card = picker->findChild<QWidget *>(QStringLiteral("TesselDialogCard"));
    auto *calendar = picker->findChild<QCalendarWidget *>();
    auto *body = picker->findChild<QAbstractScrollArea *>(QStringLiteral("TesselDialogBody"));
    ASSERT_TRUE(card && calendar && body);
    EXPECT_TRUE(window->rect().contains(inWindow(card))) << rectText(inWindow(card));
    const QRect days = shownInWindow(body->viewport());
    for (const char *name : { "BirthDatePickerCancel", "BirthDatePickerOk" }) {
        QWidget *button = picker->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(window->rect().contains(inWindow(button))) << name << " at " << rectText(inWindow(button));
        EXPECT_FALSE(inWindow(button).intersects(days)) << name << " lies over the days at " << rectText(days);
    }
    // Every day can be scrolled into view, none squeezed below its finger's size;
    // where the window has room, the calendar shows whole.
    EXPECT_GE(body->viewport()->height() + body->verticalScrollBar()->maximum(), calendar->minimumHeight());
    EXPECT_GE(calendar->height(), calendar->minimumHeight());
    if (GetParam().size.height() >= 600) {
        EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << "the calendar scrolls in a window with room for it";
    }
}

// The photo's source sheet over a page taller than its window lies across the
// foot of the window, not of the page below it: both its choices are seen.
TEST_P(SmallScreens, ThePhotoSourceSheetLiesAtTheFootOfTheWindow)
{
    QWidget *sheet = openThenTap("PersonDetails", { { "personId", "1" }, { "clientId", "1" } }, "EditableStudentPhoto",
        "MediaSourceSheet");
    ASSERT_NE(sheet, nullptr);
    QWidget *window = sheet->window();
    for (const char *name : { "MediaSourceGallery", "MediaSourceCamera" }) {
        QWidget *choice = sheet->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(choice, nullptr) << name;
        EXPECT_EQ(shownInWindow(choice), inWindow(choice)) << name << " cut off at " << rectText(inWindow(choice));
    }
    auto *card = sheet->findChild<QWidget *>(QStringLiteral("TesselDialogCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(inWindow(card).bottom(), window->rect().bottom()) << rectText(inWindow(card));
}

// The register's filter panel (330 by 650 where the window has room) is never
// taller than the window: its last buttons scroll into view inside it.
TEST_P(SmallScreens, TheFilterPanelFitsAndScrollsToItsLastButtons)
{
    QWidget *panel = openThenTap("AdminAttendance",
        { { "sessionId", "5" }, { "sessionDate", PagesFixture::kToday }, { "sessionName", "Juniors" },
            { "clientId", "1" }, { "sessionTime", "09:00 - 10:00" }, { "sessionType", "2" },
            { "bookingEnabled", "true" } },
        "AdminAttendanceFilter", "AdminAttendanceFilters");
    ASSERT_NE(panel, nullptr);
    QWidget *window = panel->window();
    EXPECT_TRUE(window->rect().contains(inWindow(panel))) << rectText(inWindow(panel));
    EXPECT_EQ(panel->width(), 330);
    EXPECT_EQ(panel->height(), qMin(650, window->height()));
    auto *scroll = panel->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    for (const char *name : { "FilterPhotoConsent", "FilterNoConsent" }) {
        QWidget *button = panel->findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        scroll->ensureWidgetVisible(button, 0, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(shownInWindow(button), inWindow(button)) << name << " not reachable: " << rectText(inWindow(button));
    }
}

// A drop-down's ticked menu with more rows than the window has room for lies
// inside the window; the rows it cannot show scroll inside it.
TEST_P(SmallScreens, AMenuOfManyRowsLiesInsideTheWindow)
{
    for (int i = 0; i < 20; ++i)
        exec("INSERT INTO LookupMedicalCondition (ClientId, MedicalConditionId, Description) VALUES (1, ?, ?)",
            { 100 + i, QStringLiteral("Condition %1").arg(i) });
    FFRouter *router = openOnScreen("CreateNewPerson", { { "currentClientId", "1" } }, GetParam().size);
    TesselDropDownBase *conditions = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (conditions = router->currentPage()->findChild<TesselDropDownBase *>(QStringLiteral("MedicalConditions")));
        },
        5000));
    settle(router);
    for (QWidget *up = conditions->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up))
            area->ensureWidgetVisible(conditions, 0, 0);
    QCoreApplication::processEvents();
    conditions->openMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return conditions->menuOpen(); }, 2000));
    QWidget *menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    const QRect window(router->window()->mapToGlobal(QPoint()), router->window()->size());
    EXPECT_TRUE(window.contains(menu->geometry())) << rectText(menu->geometry()) << " in " << rectText(window);
    auto *rows = menu->findChild<QAbstractScrollArea *>(QStringLiteral("dropDownMenuRows"));
    ASSERT_NE(rows, nullptr);
    EXPECT_GT(rows->verticalScrollBar()->maximum(), 0) << "21 rows of 48 fit a window of " << window.height();
    auto *last = menu->findChild<QWidget *>(QStringLiteral("dropDownOption_20"));
    ASSERT_NE(last, nullptr);
    rows->verticalScrollBar()->setValue(rows->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(shownInWindow(last), inWindow(last)) << "the last row cannot be reached";
}

// The location's QR code page keeps its logo (120 square), its name and its
// code (330 square) whole and apart; what does not fit scrolls above the footer.
TEST_P(SmallScreens, TheQrCodePageKeepsItsLogoNameAndCode)
{
    FFRouter *router = openOnScreen("QRCode", { { "locationId", "1" } }, GetParam().size);
    QWidget *page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (page = router->currentPage()) && page->findChild<QWidget *>("QRCodeLocationName"); }, 5000));
    settle(router);
    auto *logo = page->findChild<QWidget *>(QStringLiteral("CompanyLogoImage"));
    auto *name = page->findChild<QWidget *>(QStringLiteral("QRCodeLocationName"));
    auto *code = page->findChild<QWidget *>(QStringLiteral("QrCodeView"));
    auto *footer = page->findChild<QWidget *>(QStringLiteral("VarnFooter"));
    ASSERT_TRUE(logo && name && code && footer);
    EXPECT_EQ(logo->size(), QSize(120, 120));
    EXPECT_EQ(code->size(), QSize(330, 330));
    EXPECT_GE(name->height(), name->minimumSizeHint().height());
    EXPECT_FALSE(inWindow(logo).intersects(inWindow(name)));
    EXPECT_FALSE(inWindow(name).intersects(inWindow(code)));
    EXPECT_EQ(shownInWindow(footer), inWindow(footer)) << "the footer leaves the window";
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreens, ::testing::ValuesIn(kSmallScreens), screenName);
