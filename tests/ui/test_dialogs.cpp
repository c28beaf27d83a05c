// The kit's dialog as a person sees it: inside the window over a dimmed page,
// its title in its card, buttons of the kit's size, taps and keys kept from
// the page below.

#include "dialog_checks.h"
#include "router_fixture.h"
#include "run_sync.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/tessel/await_dialog.h"
#include "ui/tessel/tessel_dialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A page that counts the keys that reach it.
class CountingPage : public QWidget
{
public:
    // Incremented by keyPressEvent. A test reads it after pressing Esc to prove the key went to
    // the dialog and not to the page underneath.
    int keys = 0;

protected:
    // Every key is accepted here, so a key that reaches the page stops at the page and is counted
    // exactly once.
    void keyPressEvent(QKeyEvent *e) override
    {
        ++keys;
        e->accept();
    }
};

// The fixture window holds only a white page with a line edit. Dialogs are opened over that page,
// so anything outside the card can be compared against known white.
class Dialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(1280, 800);
        auto *layout = new QVBoxLayout(&m_window);
        // Zero margins make the page fill the window, so a point such as (5,5) lies on the page.
        layout->setContentsMargins(0, 0, 0, 0);
        m_page = new CountingPage;
        // The page is filled with opaque white so the dim layer's effect can be measured. Gray
        // below 160 over white means the dim layer is there.
        m_page->setAutoFillBackground(true);
        QPalette pal = m_page->palette();
        pal.setColor(QPalette::Window, Qt::white);
        m_page->setPalette(pal);
        layout->addWidget(m_page);
        // The line edit is a focus target outside any dialog. The Tab test checks that it never
        // gets the focus.
        m_field = new QLineEdit(m_page);
        m_window.show();
        // Grabbing pixels and clicking need a window that is really exposed. ASSERT stops SetUp if
        // it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    // Builds an alert named "TestAlert" on the page and opens it. It waits up to 2000 ms for the
    // alert to become visible. EXPECT is used rather than ASSERT because gtest's ASSERT macros
    // only work in functions returning void, so the dialog is returned even if it never showed.
    TesselDialog *openAlert(bool dismissible)
    {
        auto *d = TesselDialog::alert(m_page, QStringLiteral("TestAlert"), QStringLiteral("Session Expired"),
            QStringLiteral("Your session has expired.\nPlease re-enter your credentials."), QStringLiteral("OK"),
            dismissible);
        d->open();
        EXPECT_TRUE(QTest::qWaitFor([d] { return d->isVisible(); }, 2000));
        return d;
    }

    // The window is a value member; the page and the field are owned through the layout and
    // parenting, so the raw pointers need no delete.
    QWidget m_window;
    CountingPage *m_page = nullptr;
    QLineEdit *m_field = nullptr;
};

// The dialog is parented to the page, yet it must sit at the window's origin and have the window's
// size, so it covers the whole window. The pixel check takes a grayscale value below 100 as dark.
// More than 50 such pixels inside the title label's rectangle shows the title is really drawn, not
// just stored.
TEST_F(Dialogs, TheTitleIsDrawnInsideTheDialogOverTheWholeWindow)
{
    TesselDialog *d = openAlert(false);
    EXPECT_TRUE(showsTitleInside(d, QStringLiteral("Session Expired")));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Session Expired"));
    EXPECT_EQ(d->title(), QStringLiteral("Session Expired"));
    EXPECT_EQ(d->mapTo(&m_window, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(d->size(), m_window.size());
    // The title's pixels are in the picture: dark text on the card.
    const QImage shot = m_window.grab().toImage();
    const QRect title(d->titleLabel()->mapTo(&m_window, QPoint(0, 0)), d->titleLabel()->size());
    int dark = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 100)
                ++dark;
    EXPECT_GT(dark, 50);
}

TEST_F(Dialogs, ThePageBesideTheCardIsDimmed)
{
    TesselDialog *d = openAlert(false);
    const QImage shot = m_window.grab().toImage();
    // Before reading the sample, the corner is asserted to lie outside the card, so the sample
    // measures the dim layer and not the card.
    const QPoint corner(5, 5);
    ASSERT_FALSE(d->card()->geometry().contains(corner));
    EXPECT_LT(qGray(shot.pixel(corner)), 160); // the white page under the dimmed layer
    // This sample is 4 px in from the card's left edge at half its height. It must stay brighter
    // than 230, showing the card is drawn above the dim layer.
    const QPoint inCard = d->card()->geometry().topLeft() + QPoint(4, d->card()->height() / 2);
    EXPECT_GT(qGray(shot.pixel(inCard)), 230); // the card itself is not dimmed
}

TEST_F(Dialogs, ButtonsHaveTheKitsSize)
{
    TesselDialog *d = openAlert(false);
    // An alert has exactly one button. Its object name is the dialog's name "TestAlert" with "Ok"
    // appended.
    ASSERT_EQ(d->buttons().size(), 1);
    QPushButton *ok = d->buttons().first();
    EXPECT_TRUE(ok->isVisible());
    EXPECT_GE(ok->height(), 40);
    EXPECT_GE(ok->width(), 88);
    EXPECT_EQ(ok->objectName(), QStringLiteral("TestAlertOk"));
}

TEST_F(Dialogs, ADismissibleDialogClosesAtATapBesideItsCard)
{
    TesselDialog *d = openAlert(true);
    QPointer<TesselDialog> guard(d);
    // Starts at -2, which is neither QDialog::Accepted (1) nor Rejected (0). If finished is never
    // emitted, the comparison fails.
    int result = -2;
    QObject::connect(d, &QDialog::finished, [&result](int r) { result = r; });
    QTest::mouseClick(d, Qt::LeftButton, {}, d->card()->geometry().center());
    EXPECT_TRUE(d->isVisible()); // a tap on the card is no tap outside
    // (5,5) is outside the card, so this tap closes a dismissible dialog with Rejected.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST_F(Dialogs, OnlyItsButtonClosesANonDismissibleDialog)
{
    TesselDialog *d = openAlert(false);
    // Neither a tap beside the card nor Esc may close it.
    QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(m_page->keys, 0); // Esc did not reach the page (there it is the back gesture)
    int result = -2;
    QObject::connect(d, &QDialog::finished, [&result](int r) { result = r; });
    // Pressing the only button is the one way out, and it finishes with Accepted.
    QTest::mouseClick(d->buttons().first(), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(result, QDialog::Accepted);
}

TEST_F(Dialogs, TabStaysInsideTheDialog)
{
    // A two-button confirm dialog, so Tab has more than one stop to cycle through.
    auto *d = new ConfirmDialog(QStringLiteral("Warning"), QStringLiteral("Sure?"), QStringLiteral("Cancel"),
        QStringLiteral("Confirm"), m_page);
    d->open();
    ASSERT_TRUE(QTest::qWaitFor([d] { return d->isVisible(); }, 2000));
    for (int i = 0; i < 5; ++i) {
        // Tab goes to whichever widget holds the focus, or to the dialog if none does. After each
        // of five presses, the focus must still be inside the dialog, so focus wraps around the
        // buttons instead of escaping to the page.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(d->isAncestorOf(QApplication::focusWidget())) << i;
    }
    EXPECT_FALSE(m_field->hasFocus());
}

TEST_F(Dialogs, TheDialogFollowsItsWindow)
{
    TesselDialog *d = openAlert(false);
    // Turning the window to portrait must resize the dialog to 800x1280 within 2 s. The card must
    // then be at most 800 - 2*24 = 752 px wide.
    m_window.resize(800, 1280);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->size() == m_window.size(); }, 2000));
    EXPECT_TRUE(showsTitleInside(d, QStringLiteral("Session Expired")));
    EXPECT_LE(d->card()->width(), 800 - 2 * 24);
}

TEST(DialogOfAPage, CoversThePageAndGoesWithIt)
{
    RouterWindow w;
    w.router()->go(QStringLiteral("Home"));
    QPointer<QWidget> page = w.currentPage();
    ASSERT_NE(page, nullptr);
    // A dismissible alert named "PageAlert", parented to the page the router shows.
    auto *d = TesselDialog::alert(page, QStringLiteral("PageAlert"), QStringLiteral("Login Required"),
        QStringLiteral("Please login."), QStringLiteral("Ok"), true);
    QPointer<TesselDialog> guard(d);
    d->open();
    ASSERT_TRUE(QTest::qWaitFor([d] { return d->isVisible(); }, 2000));
    // Found from the page that opened it, and over the whole window.
    EXPECT_EQ(page->findChild<TesselDialog *>(QStringLiteral("PageAlert")), d);
    EXPECT_EQ(d->size(), w.window()->size());
    EXPECT_TRUE(showsTitleInside(d, QStringLiteral("Login Required")));
    // Another page replaces this one: its dialog goes with it.
    w.router()->go(QStringLiteral("Login"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }, 2000));
}

TEST_F(Dialogs, TheCallerGetsTheAnswer)
{
    auto *d = new ConfirmDialog(QStringLiteral("About to Log Out"), QStringLiteral("Proceed?"),
        QStringLiteral("Cancel"), QStringLiteral("Log Out"), m_page);
    // The task yields the dialog's result. runSync drives it to completion after the Yes button is
    // clicked, giving Accepted.
    QCoro::Task<int> asked = openAndAwait(d);
    ASSERT_TRUE(QTest::qWaitFor([d] { return d->isVisible(); }, 2000));
    EXPECT_TRUE(showsTitleInside(d, QStringLiteral("About to Log Out")));
    QTest::mouseClick(d->yesButton(), Qt::LeftButton);
    EXPECT_EQ(runSync(std::move(asked)), QDialog::Accepted);
}

} // namespace
