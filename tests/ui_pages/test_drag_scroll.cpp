#include "pages_fixture.h"

#include "support/qt_printers.h"
#include "ui/tessel/tessel_overlay.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLayout>
#include <QPointingDevice>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A finger drag scrolls every scrolling page, on a small panel (1024x600 at a
// scale of 1.5 leaves 683x400): whether the screen sends touch points or a
// pointer's press and moves, and the drag never becomes a tap on the control
// it started on. A page with nothing below the fold needs no drag.
namespace {

constexpr QSize kSmallPanel(683, 400);

enum class Input { pointer, touch };

struct DragCase
{
    const char *label;
    QString route;
    FFQueryParams params;
};

void PrintTo(const DragCase &c, std::ostream *os)
{
    *os << c.label;
}

// The innermost shown area under `at` (window coordinates) that can scroll up.
QAbstractScrollArea *scrollableAt(QWidget *window, QPoint at)
{
    QAbstractScrollArea *found = nullptr;
    for (QWidget *w = window->childAt(at); w && w != window; w = w->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w); area && !found
            && area->verticalScrollBar()->maximum() > area->verticalScrollBar()->value())
            found = area;
    return found;
}

// Where on the page a drag can start: down the middle, the first point over
// an area that has something below.
std::optional<QPoint> dragStart(QWidget *window)
{
    for (int y = window->height() * 3 / 10; y < window->height() * 9 / 10; y += 10)
        for (int x : { window->width() / 2, window->width() / 3, window->width() * 2 / 3 })
            if (scrollableAt(window, QPoint(x, y)))
                return QPoint(x, y);
    return std::nullopt;
}

// Some content lies beyond the window's foot.
bool somethingBelowTheFold(QWidget *window)
{
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || qobject_cast<QScrollBar *>(w))
            continue;
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (r.height() > 0 && r.top() >= window->height())
            return true;
    }
    return false;
}

// A finger's drag of `up` pixels over 12 frames of the screen (20 ms each):
// its pace, as a hand moves, not a wait for anything to happen.
void drag(QWidget *window, QPoint from, int up, Input input)
{
    constexpr int steps = 12;
    constexpr int frameMs = 20;
    if (input == Input::pointer) {
        // Through the window, as the window system hands a pointer's events: to what lies under it.
        QWindow *handle = window->windowHandle();
        QTest::mousePress(handle, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(frameMs);
            QTest::mouseMove(handle, from - QPoint(0, up * i / steps));
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(0, up));
        return;
    }
    static QPointingDevice *screen = QTest::createTouchDevice();
    QTest::touchEvent(window, screen).press(0, from, window);
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(frameMs);
        QTest::touchEvent(window, screen).move(0, from - QPoint(0, up * i / steps), window);
    }
    QTest::touchEvent(window, screen).release(0, from - QPoint(0, up), window);
}

class DragScroll : public ::testing::TestWithParam<std::tuple<DragCase, Input>>, protected PagesFixture
{
protected:
    void SetUp() override { setUpPages(); }
    void TearDown() override { tearDownPages(); }
};
}

TEST_P(DragScroll, ADragScrollsThePageAndTapsNothing)
{
    const auto &[c, input] = GetParam();
    FFRouter *router = openOnScreen(c.route, c.params, kSmallPanel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == c.route; }, 5000));
    QWidget *window = router->window();
    settle(router);
    ASSERT_EQ(window->size(), kSmallPanel);
    const std::optional<QPoint> from = dragStart(window);
    if (!from) {
        // Nothing to scroll: then the page fits, neither cut off nor squeezed.
        EXPECT_FALSE(somethingBelowTheFold(window)) << "content below the fold that no drag reaches";
        const QSize least = router->currentPage()->minimumSizeHint();
        EXPECT_LE(least.height(), router->height()) << "the page squeezed below its least size";
        return;
    }
    QAbstractScrollArea *area = scrollableAt(window, *from);
    ASSERT_NE(area, nullptr);
    const int before = area->verticalScrollBar()->value();
    int taps = 0;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        QObject::connect(b, &QAbstractButton::clicked, b, [&taps] { ++taps; });
    const QString location = router->currentLocation();

    drag(window, *from, 200, input);

    // The content follows the finger on the scroller's frames, and runs on after a flick.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->value() > before; }, 3000))
        << "the drag moved the page; it started on " << window->childAt(*from)->metaObject()->className() << " "
        << window->childAt(*from)->objectName().toStdString() << " in " << area->objectName().toStdString();
    if (QScroller::hasScroller(area->viewport()))
        QScroller::scroller(area->viewport())->stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(taps, 0) << "the drag tapped the control it started on";
    EXPECT_EQ(router->currentLocation(), location);
    EXPECT_TRUE(TesselOverlay::overWindow(window).isEmpty());
}

namespace {
const FFQueryParams kRegister { { "sessionId", "5" }, { "sessionDate", PagesFixture::kToday },
    { "sessionName", "Juniors" }, { "clientId", "1" }, { "sessionTime", "09:00 - 10:00" }, { "sessionType", "2" },
    { "bookingEnabled", "true" } };
const FFQueryParams kPicker { { "originalPage", "BarcodeScan" }, { "locationId", "0" } };

const DragCase kPages[] = {
    { "Login", "Login", {} },
    { "Home", "Home", {} },
    { "SchoolSelect", "SchoolSelect", {} },
    { "SettingsMain", "SettingsMain", {} },
    { "SoundOptions", "SoundOptions", {} },
    { "MessageDisplayTime", "MessageDisplayTime", {} },
    { "About", "About", {} },
    { "SelfCheckInModes", "SelfCheckInModes", { { "hasLessons", "true" } } },
    { "MonthPage", "MonthPage", kPicker },
    { "DayPage", "DayPage", kPicker },
    { "SelectProfile", "SelectProfile", kPicker },
    { "SuccessRegistration", "SuccessRegistration", {} },
    { "FailedRegistration", "FailedRegistration", {} },
    { "QRCodeLocation", "QRCodeLocation", { { "hasLessons", "true" } } },
    { "QRCode", "QRCode", { { "locationId", "1" } } },
    { "ScanModeV2", "ScanModeV2", { { "locationId", "0" } } },
    { "BarcodeScan", "BarcodeScan", { { "locationId", "0" } } },
    { "Profile", "Profile",
        { { "studentId", "1" }, { "studentFullName", "Ann Lee" }, { "previousPage", "BarcodeScan" },
            { "locationId", "0" }, { "isProspect", "false" } } },
    { "SessionSelect", "SessionSelect", {} },
    { "AdminAttendance", "AdminAttendance", kRegister },
    { "CrossTraining", "CrossTraining",
        { { "sessionDate", PagesFixture::kToday }, { "sessionId", "5" }, { "sessionName", "Juniors" },
            { "sessionTime", "09:00 - 10:00" }, { "clientId", "1" } } },
    { "AppointmentList", "AppointmentList", { { "showDate", "2026-03-12T12:00:00.000" } } },
    { "LessonNote", "LessonNote", { { "sessionId", "5" } } },
    { "StudentNote", "StudentNote", { { "personId", "1" }, { "fullName", "Ann Lee" }, { "clientId", "1" } } },
    { "PersonDetails", "PersonDetails", { { "personId", "1" }, { "clientId", "1" } } },
    { "ProspectDetails", "ProspectDetails", { { "personId", "2" }, { "clientId", "1" } } },
    { "CreateNewPerson", "CreateNewPerson", { { "currentClientId", "1" } } },
    { "Sync", "Sync", {} },
    { "DiagnosticsPage", "DiagnosticsPage", {} },
    { "DevUtilsPage", "DevUtilsPage", {} },
    { "Notification", "Notification", {} },
    { "Message", "Message", {} },
    { "Conversation", "Conversation", {} },
};
}

INSTANTIATE_TEST_SUITE_P(Pages, DragScroll,
    ::testing::Combine(::testing::ValuesIn(kPages), ::testing::Values(Input::pointer, Input::touch)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).label)
            + (std::get<1>(info.param) == Input::pointer ? "_Pointer" : "_Touch");
    });
