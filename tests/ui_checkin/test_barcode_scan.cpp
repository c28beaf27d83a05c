/*
 * Tests the barcode scan page. A code entered with Enter or the enter button is looked up by exact
 * match and opens the person's profile with the page's location. An unknown or empty code raises a
 * dismissible alert. The clear icon appears only after a rebuild, and a double Enter starts a
 * single lookup. The page's touchscreen links and the back gesture are also checked. Each test
 * builds its rows with the Kiosk fixture helpers and opens the page with openScan, which navigates
 * to it with the given locationId or with none.
 */
#include "kiosk_fixture.h"

#include "core/installation_settings.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/tessel/ff_button_widget.h"

#include <QAction>
#include <QLineEdit>

namespace {

class BarcodeScan : public Kiosk
{
protected:
    // A nullopt location is dropped by withoutNulls, so the route then carries no locationId at
    // all; the default is "2".
    BarcodeScanWidget *openScan(std::optional<QString> locationId = QStringLiteral("2"))
    {
        router()->go("BarcodeScan", withoutNulls({ { "locationId", locationId } }));
        auto *w = page<BarcodeScanWidget>();
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void.
        EXPECT_NE(w, nullptr);
        return w;
    }
};

TEST_F(BarcodeScan, EnterLooksTheCodeUpAndOpensProfile)
{
    person(1, "Amy", "Pond", QVariant(), 16);
    // With no image, the expected profile location has no studentImage parameter.
    exec("UPDATE Person SET ImageUrl = NULL WHERE PersonId = 1");
    barcode(1, "A100");
    BarcodeScanWidget *w = openScan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->codeField()->hasFocus(); }, 2000));
    QTest::keyClicks(w->codeField(), "A100");
    QTest::keyClick(w->codeField(), Qt::Key_Return);
    // With nothing open for Amy the page shows its 0-second sheet and goes back at once.
    ASSERT_TRUE(waitVisited("Profile"));
    // The depth recorded at the Profile visit is 1, so Profile replaced the scan page rather than
    // going on top of it.
    EXPECT_EQ(m_visitedDepths.at(m_visited.indexOf(*visited("Profile"))), 1);
    EXPECT_EQ(*visited("Profile"),
        "/profile?studentId=1&studentFullName=Amy%20Pond&previousPage=BarcodeScan&locationId=2&isProspect=true");
}

TEST_F(BarcodeScan, WithoutLocationTheProfileOpensWithoutOne)
{
    person(1, "Amy", "Pond");
    // The image URL reaches the profile location percent-encoded in studentImage.
    exec("UPDATE Person SET ImageUrl = 'http://127.0.0.1:1/amy.png' WHERE PersonId = 1");
    barcode(1, "A100");
    BarcodeScanWidget *w = openScan(std::nullopt);
    QTest::keyClicks(w->codeField(), "A100");
    // The enter button starts the same lookup that Enter does.
    QTest::mouseClick(w->enterButton(), Qt::LeftButton);
    ASSERT_TRUE(waitVisited("Profile"));
    EXPECT_EQ(*visited("Profile"),
        "/profile?studentId=1&studentImage=http%3A%2F%2F127.0.0.1%3A1%2Famy.png&studentFullName=Amy%20Pond"
        "&previousPage=BarcodeScan&isProspect=false");
}

TEST_F(BarcodeScan, UnknownCodeShowsBarcodeNotFoundAndKeepsTheTextForTheNextCodeToReplace)
{
    person(1, "Amy", "Pond");
    barcode(1, "A100");
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    BarcodeScanWidget *w = openScan();
    QTest::keyClicks(w->codeField(), "a100"); // exact match only
    QTest::keyClick(w->codeField(), Qt::Key_Return);
    ASSERT_TRUE(waitAlert());
    EXPECT_EQ(alert()->title(), "Barcode not found");
    EXPECT_EQ(alert()->text(), "The scanned barcode does not relate to a known person. Please try again.");
    // The barrier being dismissible is what lets a tap beside the alert close it, as the next test
    // shows.
    EXPECT_TRUE(alert()->barrierDismissible());
    QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert() == nullptr; }, 2000));
    // An unattended kiosk takes the next scan: the field has the focus, and
    // the code still shown is selected so that the next one replaces it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->codeField()->hasFocus(); }, 2000));
    // The unknown code stays in the field, and because it is selected the next scan overwrites it
    // instead of appending.
    EXPECT_EQ(w->codeField()->text(), "a100");
    EXPECT_EQ(w->codeField()->selectedText(), "a100");
    EXPECT_EQ(route(), "BarcodeScan");
    // A failed lookup writes nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"), 0);
}

TEST_F(BarcodeScan, ATapBesideTheAlertClosesIt)
{
    BarcodeScanWidget *w = openScan();
    // Enter on an empty field is enough to raise an alert here.
    QTest::keyClick(w->codeField(), Qt::Key_Return);
    ASSERT_TRUE(waitAlert());
    // A click at (3, 3) of the alert widget, beside its content, dismisses it.
    QTest::mouseClick(alert(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(QTest::qWaitFor([&] { return alert() == nullptr; }, 2000));
}

TEST_F(BarcodeScan, TypingAloneLooksNothingUpAndShowsTheClearIconLater)
{
    BarcodeScanWidget *w = openScan();
    EXPECT_FALSE(w->clearAction()->isVisible());
    QTest::keyClicks(w->codeField(), "A10");
    EXPECT_FALSE(w->clearAction()->isVisible()); // decided at the next rebuild
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->clearAction()->isVisible(); }, 4000));
    // Typing alone never starts a lookup; only Enter or the enter button does.
    EXPECT_EQ(w->model()->lookupsStarted(), 0);
    EXPECT_EQ(alert(), nullptr);
    // Triggering the action empties the field and hides the icon at once, without waiting for a
    // rebuild.
    w->clearAction()->trigger();
    EXPECT_EQ(w->codeField()->text(), "");
    EXPECT_FALSE(w->clearAction()->isVisible());
    EXPECT_EQ(w->model()->lookupsStarted(), 0);
}

TEST_F(BarcodeScan, ADoubleEnterWritesOneAttendance)
{
    person(1, "Amy", "Pond");
    barcode(1, "A100");
    today(10, "Juniors");
    sessionPerson(10, 1);
    exec("CREATE TABLE Writes (SessionId integer)");
    // The trigger copies every Attendance insert into Writes, so the count below sees each insert
    // that was made.
    exec("CREATE TRIGGER CountWrites AFTER INSERT ON Attendance BEGIN INSERT INTO Writes VALUES (NEW.SessionId); END");
    BarcodeScanWidget *w = openScan(QStringLiteral("0"));
    QTest::keyClicks(w->codeField(), "A100");
    QTest::keyClick(w->codeField(), Qt::Key_Return);
    // Focus is given back so the second Enter reaches the field.
    w->codeField()->setFocus();
    QTest::keyClick(w->codeField(), Qt::Key_Return); // the scanner sent Enter twice
    QTest::mouseClick(w->enterButton(), Qt::LeftButton);
    // The second Enter and the button click add no lookup while the first one runs.
    EXPECT_EQ(w->model()->lookupsStarted(), 1);
    ASSERT_TRUE(waitVisited("Profile"));
    // The first visit ends back on a new scan page once its sync request has gone out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return route() == "BarcodeScan" && m_syncRequests.size() == 1; }, 5000));
    // A rescan on the new page finds nothing left to check in to.
    auto *again = page<BarcodeScanWidget>();
    // The number of visits so far, so that waitVisited looks only at later ones.
    const qsizetype rescan = m_visited.size();
    QTest::keyClicks(again->codeField(), "A100");
    QTest::keyClick(again->codeField(), Qt::Key_Return);
    ASSERT_TRUE(waitVisited("Profile", rescan));
    ASSERT_TRUE(QTest::qWaitFor([&] { return route() == "BarcodeScan" && m_syncRequests.size() == 2; }, 5000));
    EXPECT_EQ(count("SELECT COUNT(*) FROM Writes"), 1);
    EXPECT_EQ(attendedRows(1), 1);
    // The first scan's success sheet, then the rescan's failure sheet, because the one session is
    // already attended.
    EXPECT_EQ(m_sheets,
        (QStringList { "SuccessWidget: You're all set for Juniors", "FailedWidget: Looks like there's a problem" }));
}

TEST_F(BarcodeScan, KeyboardHidesTheFooter)
{
    BarcodeScanWidget *w = openScan();
    EXPECT_TRUE(w->footer()->isVisible());
    // The footer's visibility follows the keyboard flag both ways.
    w->setKeyboardVisible(true);
    EXPECT_FALSE(w->footer()->isVisible());
    w->setKeyboardVisible(false);
    EXPECT_TRUE(w->footer()->isVisible());
}

TEST_F(BarcodeScan, TouchscreenReplacesThisPageByTheMonthPage)
{
    router()->go("SelfCheckInModes");
    // Pushed over SelfCheckInModes so the test can see what MonthPage does to the stack.
    router()->push("BarcodeScan", { { "locationId", "5" } });
    auto *w = page<BarcodeScanWidget>();
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->dobBox(), Qt::LeftButton);
    ASSERT_TRUE(waitRoute("MonthPage"));
    // MonthPage takes BarcodeScan's place and leaves SelfCheckInModes under it.
    EXPECT_EQ(router()->stackRouteNames(), (QStringList { "SelfCheckInModes", "MonthPage" }));
    // MonthPage receives the page it came from and the location.
    EXPECT_EQ(router()->currentLocation(), "/monthPage?originalPage=BarcodeScan&locationId=5");
}

TEST_F(BarcodeScan, ScanModeClearsTheStoredCodeAndGoesToTheMonthPage)
{
    // A stored code that opening the scan mode page must clear.
    FFAppState::instance().setScannedCodeV2("X42");
    router()->go("SelfCheckInModes");
    router()->push("ScanModeV2", { { "locationId", "7" } });
    auto *w = page<ScanModeV2Widget>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return FFAppState::instance().scannedCodeV2().isEmpty(); }, 2000));
    // The facing is recorded first, so the test sees the switch toggle it in whichever direction
    // it starts.
    const bool facing = FFAppState::instance().cameraFacingBack();
    QTest::mouseClick(w->cameraSwitch(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return FFAppState::instance().cameraFacingBack() != facing; }, 2000));
    QTest::mouseClick(w->dobBox(), Qt::LeftButton);
    ASSERT_TRUE(waitRoute("MonthPage"));
    // Here MonthPage replaces the whole stack, SelfCheckInModes included, where the barcode page's
    // link kept it.
    EXPECT_EQ(router()->depth(), 1);
    EXPECT_EQ(router()->currentLocation(), "/monthPage?originalPage=ScanModeV2&locationId=7");
}

TEST_F(BarcodeScan, IdentificationPagesRefuseTheBackGesture)
{
    router()->go("SelfCheckInModes");
    router()->push("BarcodeScan");
    // handleBack returns false on each of the three pages, so the back gesture is not taken.
    EXPECT_FALSE(router()->handleBack());
    router()->push("ScanModeV2");
    EXPECT_FALSE(router()->handleBack());
    router()->push("Profile", { { "studentId", "1" } });
    EXPECT_FALSE(router()->handleBack());
}

} // namespace
