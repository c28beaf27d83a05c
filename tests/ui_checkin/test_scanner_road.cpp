#include "scanner_road_fixture.h"

#include "support/qt_printers.h"
#include "support/run_sync.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/lock/staff_lock.h"

#include <QLineEdit>
#include <functional>

namespace {

// ---- scans at every moment of the road

class ScannerRoad;

struct Moment
{
    const char *label;
    const char *displayTime;
    // Scans that bring the kiosk to the moment, and waits for it.
    std::function<void(ScannerRoad &)> reach;
    QString typed; // at the moment; '\n' is Enter
    QStringList lookups; // every code, in the order scanned
    QList<qint64> profiles; // the people whose "Profile" opened, in order
};

void PrintTo(const Moment &m, std::ostream *os)
{
    *os << m.label;
}

class ScannerRoad : public ::testing::TestWithParam<Moment>, public ScannerRoadFixture
{
protected:
    void SetUp() override { setUpRoad(); }
    void TearDown() override { tearDownRoad(); }
};

TEST_P(ScannerRoad, EveryCodeIsLookedUpOnceInOrder)
{
    const Moment &m = GetParam();
    displayTime(m.displayTime);
    m.reach(*this);
    if (HasFatalFailure())
        return;
    scanner().type(m.typed);

    const bool settled = QTest::qWaitFor(
        [&] { return scanner().idle() && lookups().size() >= m.lookups.size() && kioskIdle(); }, 15000);
    ASSERT_TRUE(settled) << "looked up: " << lookups().join(',').toStdString();
    // The last scan comes after everything before it has had its turn.
    scanner().scan("END");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookups().endsWith("END") && alert() != nullptr; }, 5000))
        << "looked up: " << lookups().join(',').toStdString();

    EXPECT_EQ(lookups(), m.lookups + QStringList { "END" });
    EXPECT_EQ(m_profiles, m.profiles);
    for (qint64 p : m.profiles)
        EXPECT_EQ(attendedRows(p), p <= 3 ? 1 : 0) << "person " << p;
    EXPECT_EQ(count("SELECT COUNT(*) FROM Attendance"),
        std::count_if(m.profiles.begin(), m.profiles.end(), [](qint64 p) { return p <= 3; }));
    QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alert() == nullptr; }, 2000));
}

INSTANTIATE_TEST_SUITE_P(Moments, ScannerRoad,
    ::testing::Values(Moment { "WhileASuccessSheetShows", "1 second",
                          [](ScannerRoad &r) {
                              r.scanner().scan("A100");
                              ASSERT_TRUE(r.waitSheet());
                          },
                          "B200\nC300\n", { "A100", "B200", "C300" }, { 1, 2, 3 } },
        Moment { "ThreeWhileOneSheetShows", "1 second",
            [](ScannerRoad &r) {
                r.scanner().scan("A100");
                ASSERT_TRUE(r.waitSheet());
            },
            "B200\nC300\nD400\n", { "A100", "B200", "C300", "D400" }, { 1, 2, 3, 4 } },
        Moment { "WhileAFailureSheetShows", "1 second",
            [](ScannerRoad &r) {
                r.scanner().scan("D400");
                ASSERT_TRUE(r.waitSheet());
            },
            "B200\n", { "D400", "B200" }, { 4, 2 } },
        Moment { "AsTheKioskReturnsToTheScanPage", "1 second",
            [](ScannerRoad &r) {
                r.scanner().scan("A100");
                ASSERT_TRUE(r.waitSheet());
                r.scanner().type("B2"); // the rest comes once the scan page is back
                ASSERT_TRUE(r.scanner().waitIdle());
                ASSERT_TRUE(r.waitRoute("BarcodeScan"));
            },
            "00\n", { "A100", "B200" }, { 1, 2 } },
        Moment { "WhileBarcodeNotFoundShows", "0 seconds",
            [](ScannerRoad &r) {
                r.scanner().scan("ZZZ9");
                ASSERT_TRUE(r.waitAlert());
            },
            "B200\n", { "ZZZ9", "B200" }, { 2 } },
        Moment { "RightAfterBarcodeNotFoundIsClosedByOk", "0 seconds",
            [](ScannerRoad &r) {
                r.scanner().scan("ZZZ9");
                ASSERT_TRUE(r.waitAlert());
                QTest::mouseClick(r.alert()->okButton(), Qt::LeftButton);
            },
            "B200\n", { "ZZZ9", "B200" }, { 2 } },
        Moment { "RightAfterBarcodeNotFoundIsClosedByATapBesideIt", "0 seconds",
            [](ScannerRoad &r) {
                r.scanner().scan("ZZZ9");
                ASSERT_TRUE(r.waitAlert());
                QTest::mouseClick(r.alert(), Qt::LeftButton, {}, QPoint(3, 3));
            },
            "B200\n", { "ZZZ9", "B200" }, { 2 } },
        Moment { "SeveralInARow", "0 seconds", [](ScannerRoad &) {}, "A100\nB200\nZZZ9\nC300\nD400\n",
            { "A100", "B200", "ZZZ9", "C300", "D400" }, { 1, 2, 3, 4 } }),
    [](const auto &info) { return std::string(info.param.label); });

// ---- the field after "Barcode not found"

class ScannerField : public ::testing::Test, public ScannerRoadFixture
{
protected:
    void SetUp() override { setUpRoad(); }
    void TearDown() override { tearDownRoad(); }
};

TEST_F(ScannerField, AfterBarcodeNotFoundTheNextCodeReplacesTheOld)
{
    scanner().scan("ZZZ9");
    ASSERT_TRUE(waitAlert());
    QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert() == nullptr; }, 2000));
    QLineEdit *field = scanPage()->codeField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 2000));
    EXPECT_EQ(field->text(), "ZZZ9"); // still shown until the next code
    EXPECT_EQ(field->selectedText(), "ZZZ9");
    scanner().type("B2");
    ASSERT_TRUE(scanner().waitIdle());
    EXPECT_EQ(field->text(), "B2");
    EXPECT_EQ(lookups(), QStringList { "ZZZ9" }); // typing alone looks nothing up
}

// ---- what the capture leaves alone

TEST_F(ScannerField, KeysForTheStaffLockReachTheLock)
{
    InstallationSettings::instance().defaultAppPin = QStringLiteral("2468");
    FFAppState::instance().updateSettingsStruct([](SettingsStruct &s) { s.PIN = std::nullopt; });
    QCoro::Task<void> lock = navBioPin(scanPage());
    PinPadWidget *pad = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (pad = window()->findChild<PinPadWidget *>()) != nullptr; }, 2000));
    scanner().type("13");
    ASSERT_TRUE(scanner().waitIdle());
    // Digits without an Enter are typing, however fast: they reach the PIN once the burst is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pad->enteredCount() == 2; }, 2000));
    QTest::keyClick(window()->windowHandle(), Qt::Key_Escape);
    runSync(std::move(lock));
    EXPECT_EQ(route(), "BarcodeScan");
    EXPECT_TRUE(scanPage()->codeField()->text().isEmpty());
    EXPECT_TRUE(lookups().isEmpty());
    // The lock has gone: the field has the focus again and takes the next scan.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanPage()->codeField()->hasFocus(); }, 2000));
    const qsizetype before = m_visited.size();
    scanner().scan("A100");
    ASSERT_TRUE(waitVisited("Profile", before));
    EXPECT_EQ(lookups(), QStringList { "A100" });
    ASSERT_TRUE(QTest::qWaitFor([&] { return kioskIdle(); }, 5000));
}

} // namespace

// ---- a scan on the birth-date road of External Scanner mode

// "Go to DOB Touchscreen" leads a student into the pickers; a card scanned on
// any of their pages is looked up at once, and its student checked in, as
// over a "Profile" that waits for a tap: the kiosk goes back to the scanner's
// page with the code. The pickers reached by a back button are still on the
// road.
struct PickerCase
{
    const char *label;
    std::function<void(ScannerRoadFixture &)> reach;
    const char *route;
};

void PrintTo(const PickerCase &c, std::ostream *os)
{
    *os << c.label;
}

class ScanOnThePickers : public ::testing::TestWithParam<PickerCase>, public ScannerRoadFixture
{
protected:
    void SetUp() override { setUpRoad(); }
    void TearDown() override { tearDownRoad(); }
};

TEST_P(ScanOnThePickers, IsLookedUpAtOnce)
{
    const PickerCase &c = GetParam();
    displayTime("0 seconds");
    ASSERT_TRUE(scanPage()->dobBox()->isVisible());
    QTest::mouseClick(scanPage()->dobBox(), Qt::LeftButton);
    ASSERT_TRUE(waitRoute("MonthPage"));
    c.reach(*this);
    ASSERT_TRUE(waitRoute(QString::fromLatin1(c.route)));

    scanner().scan("B200");
    ASSERT_TRUE(QTest::qWaitFor([&] { return scanner().idle() && lookups().size() == 1 && kioskIdle(); }, 10000))
        << "looked up: " << lookups().join(',').toStdString() << " on " << route().toStdString();
    EXPECT_EQ(lookups(), QStringList { "B200" });
    EXPECT_EQ(m_profiles, QList<qint64> { 2 });
    EXPECT_EQ(attendedRows(2), 1);
    EXPECT_EQ(route(), "BarcodeScan");
}

FFQueryParams fromTheScanner()
{
    return { { "originalPage", "BarcodeScan" }, { "locationId", "0" } };
}

INSTANTIATE_TEST_SUITE_P(Pages, ScanOnThePickers,
    ::testing::Values(PickerCase { "MonthPage", [](ScannerRoadFixture &) {}, "MonthPage" },
        PickerCase { "DayPage", [](ScannerRoadFixture &f) { f.router()->push("DayPage", fromTheScanner()); },
            "DayPage" },
        PickerCase { "SelectProfile",
            [](ScannerRoadFixture &f) {
                f.router()->push("DayPage", fromTheScanner());
                f.router()->push("SelectProfile", fromTheScanner());
            },
            "SelectProfile" },
        // The day page's back button: the month page without where the kiosk came from.
        PickerCase { "MonthPageAfterTheBackButton",
            [](ScannerRoadFixture &f) {
                f.router()->push("DayPage", fromTheScanner());
                f.router()->go("MonthPage", { { "locationId", "0" } });
            },
            "MonthPage" }),
    [](const auto &info) { return std::string(info.param.label); });
