// A page that closes itself with Qt::WA_DeleteOnClose right after saying so
// must still resume whoever awaits it, however the deferred delete and the
// resumption are ordered (QTest::qWaitFor delivers deferred deletes first).
#include "core/async.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/pages/checkin/kiosk_alert.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Closing
{
    const char *name;
    // Opens the page over `window`, starts awaiting it, then closes it.
    std::function<QCoro::Task<void>(QWidget *window)> openAwaitAndClose;
};

void PrintTo(const Closing &c, std::ostream *os)
{
    *os << c.name;
}

class AwaitedClosing : public ::testing::TestWithParam<Closing>
{
};

TEST_P(AwaitedClosing, ResumesTheAwaiterEvenWhenThePageIsDeletedFirst)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    QCoro::Task<void> awaiting = GetParam().openAwaitAndClose(&window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QTest::qWaitFor([&] { return awaiting.isReady(); }, 2000));
}

TEST(AwaitedClosing, AnObjectDeletedWithoutItsSignalEndsTheWait)
{
    QWidget window;
    QPointer<KioskAlert> open = KioskAlert::open(&window, "Barcode not found", "text", true);
    QCoro::Task<void> awaiting = KioskAlert::untilClosed(open);
    delete open.data();
    EXPECT_TRUE(QTest::qWaitFor([&] { return awaiting.isReady(); }, 2000));
}

INSTANTIATE_TEST_SUITE_P(Pages, AwaitedClosing,
    ::testing::Values(
        Closing { "KioskAlert",
            [](QWidget *window) {
                QPointer<KioskAlert> alert = KioskAlert::open(window, "Barcode not found", "text", true);
                QCoro::Task<void> t = KioskAlert::untilClosed(alert);
                alert->dismiss();
                return t;
            } },
        Closing { "PinPad",
            [](QWidget *window) {
                QPointer<PinPadWidget> pad = PinPadWidget::openVerify(window, "Enter app PIN", "1234", false);
                QCoro::Task<void> t = untilSignalOrGone(pad.data(), &PinPadWidget::finished);
                pad->finish();
                return t;
            } }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
