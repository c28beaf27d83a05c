// The kit's overlays as a person meets them: each lies over the whole window
// under its own name, keeps every key and tap from the page below, closes
// only the way it says, and closes once.
#include "ui/components/admin_common.h"
#include "ui/components/result_sheet.h"
#include "ui/pages/admin_notes/cross_training_mark_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"
#include "ui/tessel/tessel_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A page that counts the keys and presses that reach it.
class InputCountingPage : public QWidget
{
public:
    // Keys that got past any overlay to the page; the test expects zero while an overlay is open.
    int keys = 0;
    int presses = 0;

protected:
    // Accepting the key keeps it from propagating further, so each one counted here is one that
    // reached the page.
    void keyPressEvent(QKeyEvent *e) override
    {
        ++keys;
        e->accept();
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        ++presses;
        e->accept();
    }
};

// One kind of overlay: how to open it over a page, the object name and cover it must report, and
// whether a tap beside its content closes it.
struct OverlayCase
{
    const char *name;
    // Receives the page the overlay is opened over and returns the overlay, already opened.
    std::function<TesselOverlay *(QWidget *page)> open;
    const char *objectName;
    bool tapBesideCloses;
    TesselOverlay::Cover cover;
};

void PrintTo(const OverlayCase &c, std::ostream *os)
{
    *os << c.name;
}

// A parentless panel of fixed size, handed to the overlays that show content.
QWidget *overlayPanel()
{
    auto *w = new QWidget;
    w->setFixedSize(200, 120);
    return w;
}

class Overlays : public ::testing::TestWithParam<OverlayCase>
{
protected:
    void SetUp() override
    {
        // The counting page fills the window edge to edge, with zero margins, and carries a line
        // edit that would take typed keys or Tab focus if an overlay let them through.
        m_window.resize(1024, 768);
        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new InputCountingPage;
        layout->addWidget(m_page);
        m_field = new QLineEdit(m_page);
        m_window.show();
        // Overlays are opened only after the window is exposed, so the visibility and geometry
        // checks see a shown window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    QWidget m_window;
    InputCountingPage *m_page = nullptr;
    QLineEdit *m_field = nullptr;
};

TEST_P(Overlays, CoverTheWindowKeepInputFromThePageAndCloseOnce)
{
    const OverlayCase &c = GetParam();
    // A QPointer, because closing may delete the overlay; every later use first checks it for
    // null.
    QPointer<TesselOverlay> o = c.open(m_page);
    ASSERT_NE(o, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return o->isVisible(); }, 2000));
    EXPECT_EQ(o->objectName(), c.objectName);
    EXPECT_EQ(o->cover(), c.cover);
    // The overlay is a child widget rather than a window of its own, sits at the window's origin
    // and matches its size.
    EXPECT_FALSE(o->isWindow());
    EXPECT_EQ(o->mapTo(&m_window, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(o->size(), m_window.size());
    // The resize to 800 x 1000 checks that the overlay follows the window's size, not only the
    // size it had when opened.
    m_window.resize(800, 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return o->size() == m_window.size(); }, 2000));

    // Keys that close nothing stay with the overlay.
    for (Qt::Key key : { Qt::Key_A, Qt::Key_5, Qt::Key_Tab, Qt::Key_Backtab })
        QTest::keyClick(m_window.windowHandle(), key);
    EXPECT_EQ(m_page->keys, 0);
    EXPECT_TRUE(m_field->text().isEmpty());
    EXPECT_FALSE(m_field->hasFocus()); // Tab went round the overlay only
    EXPECT_TRUE(o->isVisible());

    QSignalSpy closed(o.data(), &TesselOverlay::overlayClosed);
    QSignalSpy finished(o.data(), &QDialog::finished);
    // A left click at (3, 3), next to the window's corner; the page must not see it whatever the
    // overlay does with it.
    QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(m_page->presses, 0);
    // Closed means deleted or hidden, and it must match tapBesideCloses for this kind.
    EXPECT_EQ(!o || !o->isVisible(), c.tapBesideCloses);
    // If the tap did not close it, it is accepted now; the rejection that follows hits an overlay
    // already finished, and the counts of one check that neither signal fires twice.
    if (o && !o->isClosed())
        o->done(QDialog::Accepted);
    if (o)
        o->done(QDialog::Rejected);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(!o || !o->isVisible());
}

TesselOverlay *openTestDialog(QWidget *page, bool dismissible)
{
    // Both dialog cases build the same alert, differing only in the dismissible flag, and open it
    // over the page.
    auto *d = TesselDialog::alert(page, QStringLiteral("TestAlert"), QStringLiteral("Session Expired"),
        QStringLiteral("Your session has expired."), QStringLiteral("OK"), dismissible);
    d->open();
    return d;
}

// Dialogs report the staff cover, kiosk alerts studentTap and result sheets timed; of the two
// sheets, only the staff one closes on a tap beside it.
INSTANTIATE_TEST_SUITE_P(Kinds, Overlays,
    ::testing::Values(OverlayCase { "DismissibleDialog", [](QWidget *p) { return openTestDialog(p, true); },
                          "TestAlert", true, TesselOverlay::Cover::staff },
        OverlayCase { "Dialog", [](QWidget *p) { return openTestDialog(p, false); }, "TestAlert", false,
            TesselOverlay::Cover::staff },
        OverlayCase { "DismissibleKioskAlert",
            [](QWidget *p) -> TesselOverlay * {
                return KioskAlert::open(p, QStringLiteral("Barcode not found"), QStringLiteral("Try again."), true);
            },
            "KioskAlert", true, TesselOverlay::Cover::studentTap },
        OverlayCase { "KioskAlert",
            [](QWidget *p) -> TesselOverlay * {
                return KioskAlert::open(p, QStringLiteral("Attendance Failed"), QStringLiteral("No allowance."), false);
            },
            "KioskAlert", false, TesselOverlay::Cover::studentTap },
        OverlayCase { "ResultSheet", [](QWidget *p) -> TesselOverlay * { return ResultSheet::open(p, overlayPanel()); },
            "ResultSheet", false, TesselOverlay::Cover::timed },
        OverlayCase { "StaffResultSheet",
            [](QWidget *p) -> TesselOverlay * { return openStaffResultSheet(p, overlayPanel()); }, "ResultSheet", true,
            TesselOverlay::Cover::timed },
        OverlayCase { "OverlayDialog",
            [](QWidget *p) -> TesselOverlay * { return OverlayDialog::open(p, overlayPanel()); }, "OverlayDialog",
            false, TesselOverlay::Cover::staff },
        OverlayCase { "CrossTrainingDialog",
            [](QWidget *p) -> TesselOverlay * {
                return CrossTrainingDialog::open(p, new CrossTrainingMarkWidget(CrossTrainingMarkParams {}));
            },
            "CrossTrainingDialog", true, TesselOverlay::Cover::staff }),
    [](const auto &info) { return std::string(info.param.name); });

// Only what waits for a student's tap gives way to a newer scan, as its "Ok" would.
TEST(OverlayScanRule, OnlyAStudentsWaitGivesWayToANewerScan)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    // An alert is opened first, then a sheet over the same window, so both wait at once.
    QPointer<KioskAlert> alert
        = KioskAlert::open(&window, QStringLiteral("Attendance Failed"), QStringLiteral("x"), false);
    QSignalSpy finished(alert.data(), &QDialog::finished);
    QPointer<ResultSheet> sheet = ResultSheet::open(&window, overlayPanel());
    // The timed sheet refuses to give way and stays shown.
    EXPECT_FALSE(sheet->giveWayToNewerScan());
    EXPECT_TRUE(sheet->isVisible());
    // The alert that waits for a student's tap gives way, finishing exactly once with Accepted, as
    // pressing its Ok would.
    EXPECT_TRUE(alert->giveWayToNewerScan());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.first().first().toInt(), QDialog::Accepted);
    // Closes the sheet so the test leaves nothing open.
    sheet->closeSheet();
}

} // namespace
