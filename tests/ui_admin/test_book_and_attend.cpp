/*
 * Opens the register with Ann Lee, person 7, on session 5, long-presses her tile to bring up the
 * book and attend popup, and checks what its buttons write to her Attendance row, the success
 * sheet, the single sync request and the register's reload once the popup closes. Some cases hold
 * the database with DatabaseGate to close the popup mid-write, or add abort triggers so the write
 * fails. The reload counter is what tells a test that the popup's work has finished.
 */
#include "register_fixture.h"

#include "core/async.h"
#include "database_gate.h"
#include "ui/components/result_widgets.h"
#include "ui/components/snack_bar.h"
#include "ui/tessel/ff_button_widget.h"

#include <optional>
#include <utility>

// The book and attend popup of the register: what each action writes, the
// success sheet, and when the register reloads.
class BookAndAttendTest : public RegisterPageTest
{
protected:
    StudentActionOptionsWidget *longPress(AdminAttendanceWidget *page, qint64 personId)
    {
        // The long press is started without awaiting it and the overlay is looked up at once, so
        // it must already be open; null if there is none or its content is not the popup.
        fireAndForget(page->longPress(personId), "test long press");
        OverlayDialog *overlay = openOverlay();
        return overlay ? qobject_cast<StudentActionOptionsWidget *>(overlay->content()) : nullptr;
    }

    // Ann Lee booked on the session, with `existing` (Attended, Booked) her
    // attendance if given, and the register open.
    AdminAttendanceWidget *annOnTheRegister(std::optional<std::pair<qint64, qint64>> existing = std::nullopt)
    {
        person(7, "Ann", "Lee");
        sessionPerson(kSession, 7);
        // existing is the Attended and Booked of a row written before the register opens.
        if (existing)
            attendance(7, kSession, kToday, existing->first, existing->second);
        return openRegister();
    }

    // Presses a button of the popup and waits until the register has reloaded after it closed.
    void pressAndWait(AdminAttendanceWidget *page, QWidget *button)
    {
        const int before = page->reloadsDone();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return page->reloadsDone() > before; }));
        // The reload comes after the popup closes; deferred deletions run before checking that no
        // overlay is left open.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(openOverlay());
    }
};

// One popup action: the starting row, which button to press and the label it must show, the row
// left afterwards, and the side she ends on.
struct ActionCase
{
    const char *label;
    std::optional<std::pair<qint64, qint64>> existing; // Attended, Booked
    bool book;
    const char *buttonText;
    QVariantList written; // Attended, Booked, SyncComplete
    bool attendedSide;
};

class BookAndAttendActionTest : public BookAndAttendTest, public ::testing::WithParamInterface<ActionCase>
{
};

TEST_P(BookAndAttendActionTest, WritesTheOppositeStateAndKeepsTheOtherValue)
{
    const ActionCase &c = GetParam();
    AdminAttendanceWidget *page = annOnTheRegister(c.existing);
    StudentActionOptionsWidget *popup = longPress(page, 7);
    ASSERT_TRUE(popup);
    // Book flips Booked and Attend flips Attended; the label names what a press will do from the
    // current row, e.g. Unbook when Booked is 1.
    FFButtonWidget *button = c.book ? popup->bookButton() : popup->attendButton();
    EXPECT_EQ(button->text(), c.buttonText);
    pressAndWait(page, button);
    EXPECT_EQ(attendanceRow(7), c.written);
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
    // One success sheet opened with that text and was already closed by the reload, the fixture's
    // display time being 0 seconds.
    EXPECT_EQ(m_sheetTexts, QStringList { "You're all set!" });
    EXPECT_TRUE(openResultSheets(page).isEmpty());
    runSync(page->showView(c.attendedSide));
    EXPECT_EQ(shownIds(page), QList<qint64> { 7 });
    EXPECT_EQ(route(), "AdminAttendance");
}

// unbook_attended starts at 1, 1; removing the booking gives 1, 0 and she stays on the attended
// side.
INSTANTIATE_TEST_SUITE_P(Cases, BookAndAttendActionTest,
    ::testing::Values(ActionCase { "book_without_row", std::nullopt, true, "Book", { 0, 1, 0 }, false },
        ActionCase { "unbook_attended", std::pair<qint64, qint64> { 1, 1 }, true, "Unbook", { 1, 0, 0 }, true },
        ActionCase { "attend_booked", std::pair<qint64, qint64> { 0, 1 }, false, "Attend", { 1, 1, 0 }, true },
        ActionCase { "unattend_attended", std::pair<qint64, qint64> { 1, 0 }, false, "Unattend", { 0, 0, 0 }, false },
        ActionCase { "attend_without_row", std::nullopt, false, "Attend", { 1, 0, 0 }, true }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(BookAndAttendTest, CloseButtonWritesNothingAndTheRegisterStillReloads)
{
    AdminAttendanceWidget *page = annOnTheRegister();
    StudentActionOptionsWidget *popup = longPress(page, 7);
    ASSERT_TRUE(popup);
    pressAndWait(page, popup->findChild<QWidget *>("StudentActionClose"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
    EXPECT_TRUE(m_syncRequests.isEmpty());
    EXPECT_TRUE(m_sheets.isEmpty());
}

// The popup closed while its write waits for the database: the change is
// written, shown nowhere, and still goes up.
TEST_P(BookAndAttendActionTest, APopupClosedWhileItWritesStillAsksForTheSync)
{
    const ActionCase &c = GetParam();
    AdminAttendanceWidget *page = annOnTheRegister(c.existing);
    QPointer<StudentActionOptionsWidget> popup = longPress(page, 7);
    ASSERT_TRUE(popup);
    const int before = page->reloadsDone();
    {
        // While the gate lives the write cannot finish, so the popup closes first and no sync has
        // been asked for yet.
        DatabaseGate gate;
        QTest::mouseClick(c.book ? popup->bookButton() : popup->attendButton(), Qt::LeftButton);
        QTest::mouseClick(popup->findChild<QWidget *>("StudentActionClose"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !popup;
        }));
        EXPECT_TRUE(m_syncRequests.isEmpty());
    }
    // Once the gate is gone the write finishes, the register reloads and the sync is asked for.
    ASSERT_TRUE(waitFor([&] { return page->reloadsDone() > before && !m_syncRequests.isEmpty(); }));
    settleDatabase();
    EXPECT_EQ(attendanceRow(7), c.written);
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
    // No sheet opened, since the popup had already gone.
    EXPECT_TRUE(m_sheetTexts.isEmpty());
    EXPECT_FALSE(openOverlay());
}

TEST_F(BookAndAttendTest, HoldingATileOpensThePopup)
{
    AdminAttendanceWidget *page = annOnTheRegister();
    QWidget *tile = page->findChild<QWidget *>("RegisterTile_7");
    // A press held without release opens the popup; the release that follows must not count as a
    // tap.
    QTest::mousePress(tile, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return openOverlay() != nullptr; }));
    QTest::mouseRelease(tile, Qt::LeftButton);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0); // the hold is no tap
    auto *popup = qobject_cast<StudentActionOptionsWidget *>(openOverlay()->content());
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->bookButton()->text(), "Book");
    EXPECT_EQ(popup->attendButton()->text(), "Attend");
}

struct NoPopupCase
{
    const char *label;
    qint64 role;
    bool bookingEnabled;
};

class NoPopupTest : public BookAndAttendTest, public ::testing::WithParamInterface<NoPopupCase>
{
};

TEST_P(NoPopupTest, LongPressDoesNothing)
{
    person(7, "Pat", "New", QVariant(), GetParam().role);
    sessionPerson(kSession, 7);
    // For a prospect, or with booking not enabled, the long press runs to its end and opens no
    // overlay.
    AdminAttendanceWidget *page = openRegister(GetParam().bookingEnabled);
    runSync(page->longPress(7));
    EXPECT_FALSE(openOverlay());
}

INSTANTIATE_TEST_SUITE_P(Cases, NoPopupTest,
    ::testing::Values(NoPopupCase { "prospect", 16, true }, NoPopupCase { "no_booking_needed", 14, false }),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(BookAndAttendTest, FailedWriteKeepsThePopupOpenWithAMessage)
{
    AdminAttendanceWidget *page = annOnTheRegister();
    StudentActionOptionsWidget *popup = longPress(page, 7);
    ASSERT_TRUE(popup);
    // The triggers make the booking's insert abort.
    failWrites("Attendance");
    QTest::mouseClick(popup->bookButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !currentSnackBarText(page).isEmpty(); }));
    EXPECT_EQ(currentSnackBarText(page), "The change could not be saved. Please try again.");
    // After the failure the button stops loading, both buttons can be pressed again, and the same
    // popup's overlay is still the open one.
    ASSERT_TRUE(waitFor([&] { return !popup->bookButton()->loading(); }));
    EXPECT_TRUE(popup->bookButton()->isEnabled());
    EXPECT_TRUE(popup->attendButton()->isEnabled());
    EXPECT_EQ(openOverlay(), OverlayDialog::of(popup));
    EXPECT_TRUE(m_sheets.isEmpty());
    EXPECT_TRUE(m_syncRequests.isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
}

TEST_F(BookAndAttendTest, SheetClosedEarlyByATapStillClosesThePopupAfterTheWait)
{
    // A display time of one second lets a tap close the sheet before the popup's wait ends.
    FFAppState::instance().updateSettingsStruct(
        [](SettingsStruct &s) { s.MessageDisplayTime = QStringLiteral("1 seconds"); });
    AdminAttendanceWidget *page = annOnTheRegister();
    StudentActionOptionsWidget *popup = longPress(page, 7);
    ASSERT_TRUE(popup);
    const int before = page->reloadsDone();
    QTest::mouseClick(popup->attendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !m_sheets.isEmpty(); }));
    QPointer<ResultSheet> sheet = m_sheets.first();
    ASSERT_TRUE(sheet);
    // A click at (10, 10) on the sheet, above its panel, closes the sheet at once.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10)); // above the panel
    EXPECT_TRUE(openResultSheets(page).isEmpty());
    // The popup stays open until the display time has passed; only then does it close and the
    // register reload.
    EXPECT_TRUE(openOverlay()); // the popup waits out the display time
    ASSERT_TRUE(waitFor([&] { return page->reloadsDone() > before; }));
    EXPECT_FALSE(openOverlay());
    EXPECT_EQ(route(), "AdminAttendance");
    EXPECT_EQ(m_syncRequests, QList<int> { 1 });
}
