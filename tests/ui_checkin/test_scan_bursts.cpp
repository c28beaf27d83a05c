// A scanner's burst is a code of its own: keys a person typed into the code
// field and left there never join it, wherever the focus was when it came.
// A person typing a code by hand, slowly or fast, still has it looked up as
// typed. The keys carry their own time stamps, so each pace is what the keys
// say however busy the machine is.
#include "scanner_road_fixture.h"

#include "support/qt_printers.h"
#include "support/timed_keys.h"
#include "ui/components/scan_pace.h"

#include <QLabel>
#include <QLineEdit>
#include <functional>

namespace {

class ScanBursts;

constexpr int kLongAgoMs = 40'000; // how long the person's keys were left

struct BurstCase
{
    const char *label;
    std::function<void(ScanBursts &)> type;
    QStringList lookups; // every code looked up, in order
};

void PrintTo(const BurstCase &c, std::ostream *os)
{
    *os << c.label;
}

class ScanBursts : public ::testing::TestWithParam<BurstCase>, public ScannerRoadFixture
{
public:
    void SetUp() override
    {
        setUpRoad();
        barcode(2, "RST10000011");
    }
    void TearDown() override { tearDownRoad(); }

    QLineEdit *field() const { return scanPage()->codeField(); }
    // A tap on the page beside the field, which takes the focus from it.
    void tapBesideTheField()
    {
        auto *label = scanPage()->findChild<QLabel *>();
        ASSERT_NE(label, nullptr);
        QTest::mouseClick(label, Qt::LeftButton);
        ASSERT_FALSE(field()->hasFocus());
    }
    // A tap into the field: the focus, the cursor where the finger was, nothing selected.
    void tapIntoTheField()
    {
        QTest::mouseClick(field(), Qt::LeftButton, {}, QPoint(4, field()->height() / 2));
        ASSERT_TRUE(field()->hasFocus());
        ASSERT_FALSE(field()->hasSelectedText());
    }
    // The person's keys, left in the field.
    void handKeysLeft(const QString &keys = QStringLiteral("RST1"))
    {
        m_keys.personTypes(keys);
        ASSERT_EQ(field()->text(), keys);
        m_keys.pause(kLongAgoMs);
    }

    TimedKeys m_keys;
};

TEST_P(ScanBursts, EachCodeIsLookedUpAsScannedOrTyped)
{
    const BurstCase &c = GetParam();
    displayTime("0 seconds");
    c.type(*this);
    if (HasFatalFailure())
        return;
    const bool settled = QTest::qWaitFor(
        [&] { return lookups().size() >= c.lookups.size() && (kioskIdle() || alert() != nullptr); }, 10000);
    ASSERT_TRUE(settled) << "looked up: " << lookups().join(',').toStdString();
    if (alert() != nullptr) {
        QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return kioskIdle(); }, 5000));
    }
    // A last scan shows that nothing more was looked up.
    m_keys.pause(1000);
    m_keys.scannerTypes("END\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookups().endsWith("END") && alert() != nullptr; }, 5000))
        << "looked up: " << lookups().join(',').toStdString();
    EXPECT_EQ(lookups(), c.lookups + QStringList { "END" });
    QTest::mouseClick(alert()->okButton(), Qt::LeftButton);
}

const QString kCode = QStringLiteral("RST10000011");

INSTANTIATE_TEST_SUITE_P(Cases, ScanBursts,
    ::testing::Values(
        BurstCase { "HandKeysLeftThenABurst",
            [](ScanBursts &t) {
                t.handKeysLeft();
                t.m_keys.scannerTypes(kCode + "\n");
            },
            { kCode } },
        BurstCase { "HandKeysLeftThenABurstWithoutEnter",
            [](ScanBursts &t) {
                t.handKeysLeft();
                t.m_keys.scannerTypes(kCode);
                EXPECT_EQ(t.field()->text(), kCode);
                t.m_keys.pause(1000);
                t.m_keys.personTypes("\n");
            },
            { kCode } },
        BurstCase { "HandKeysLeftThenABurstAtTheSlowestScannerPace",
            [](ScanBursts &t) {
                t.handKeysLeft();
                t.m_keys.type(kCode + "\n", int(ScanPace::kScanPaceMs));
            },
            { kCode } },
        BurstCase { "HandKeysLeftThenABurstAtTheFastestScannerPace",
            [](ScanBursts &t) {
                t.handKeysLeft();
                t.m_keys.type(kCode + "\n", 0);
            },
            { kCode } },
        BurstCase { "ABurstAlone",
            [](ScanBursts &t) {
                t.m_keys.scannerTypes(kCode);
                EXPECT_EQ(t.field()->text(), kCode);
                t.m_keys.pause(1000);
                t.m_keys.personTypes("\n");
            },
            { kCode } },
        BurstCase { "ABurstWithEnter", [](ScanBursts &t) { t.m_keys.scannerTypes(kCode + "\n"); }, { kCode } },
        BurstCase { "ASlowTypistAndEnter", [](ScanBursts &t) { t.m_keys.type(kCode + "\n", 600); }, { kCode } },
        BurstCase { "AFastTypistAndEnter", [](ScanBursts &t) { t.m_keys.type(kCode + "\n", 80); }, { kCode } },
        // Two keys at a scanner's pace, after a pause shorter than the idle
        // limit: a quick typist's, which join what they typed before.
        BurstCase { "HandKeysThenAShortPauseThenQuickKeys",
            [](ScanBursts &t) {
                t.m_keys.personTypes("RST1");
                t.m_keys.pause(int(ScanPace::kLeftMs) / 2);
                t.m_keys.type("00", 30);
                t.m_keys.personTypes("00011\n");
            },
            { kCode } },
        BurstCase { "HandKeysThenAShortPauseThenTheRestAndEnter",
            [](ScanBursts &t) {
                t.m_keys.personTypes("RST1");
                t.m_keys.pause(int(ScanPace::kLeftMs) - 100);
                t.m_keys.personTypes("0000011\n");
            },
            { kCode } },
        BurstCase { "HandKeysLeftThenABurstOnceTheFieldHasNoFocus",
            [](ScanBursts &t) {
                t.handKeysLeft();
                t.tapBesideTheField();
                t.m_keys.scannerTypes(kCode + "\n");
            },
            { kCode } },
        BurstCase { "HandKeysLeftThenABurstAfterATapBackIntoTheField",
            [](ScanBursts &t) {
                t.handKeysLeft();
                t.tapBesideTheField();
                t.tapIntoTheField();
                t.m_keys.scannerTypes(kCode + "\n");
            },
            { kCode } },
        // The code "Barcode not found" left in the field, tapped into.
        BurstCase { "AnUnknownCodeLeftThenABurst",
            [](ScanBursts &t) {
                t.m_keys.scannerTypes("ZZZ9\n");
                ASSERT_TRUE(t.waitAlert());
                QTest::mouseClick(t.alert()->okButton(), Qt::LeftButton);
                ASSERT_TRUE(QTest::qWaitFor([&] { return t.kioskIdle() && t.field()->hasFocus(); }, 5000));
                t.tapIntoTheField();
                t.m_keys.pause(kLongAgoMs);
                t.m_keys.scannerTypes(kCode + "\n");
            },
            { "ZZZ9", kCode } },
        // Keys a person typed over a result sheet are kept for the page, as a
        // scan's would be; the burst after them is a code of its own.
        BurstCase { "HandKeysOverASheetThenABurst",
            [](ScanBursts &t) {
                t.displayTime("2 seconds");
                t.m_keys.scannerTypes("A100\n");
                ASSERT_TRUE(t.waitSheet());
                t.m_keys.personTypes("RST1");
                t.m_keys.pause(kLongAgoMs);
                t.m_keys.scannerTypes(kCode + "\n");
            },
            { "A100", kCode } }),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
