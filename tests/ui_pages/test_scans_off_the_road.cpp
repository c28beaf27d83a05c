// The scanner's road is "BarcodeScan" and the birth-date pickers and
// "Profile" it leads to. On every other page no scanner page will come back
// to look a code up: a scan there (a burst and its Enter) is dropped with a
// log line, and its Enter presses nothing on the page. A text field that has
// the focus takes what is typed into it, at any pace, and shows it.
#include "page_openings.h"

#include "core/installation_settings.h"
#include "support/logged_lines.h"
#include "support/qt_printers.h"
#include "support/route_names.h"
#include "support/timed_keys.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/lock/staff_lock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace scans_off_the_road {

const QString kScanned = QStringLiteral("RST10000011");

// Where the focus is when the scan comes: where the page put it, on the
// page's first button (as Tab would take it), or on the staff lock opened over it.
enum class Focus { asOpened, onAButton, onTheStaffLock };

// Every route of the table but "BarcodeScan": the pickers and "Profile"
// too, opened with no scanner page before them, as Touchscreen Mode opens them.
std::vector<PageOpening> offTheRoad()
{
    std::vector<PageOpening> pages;
    for (const PageOpening &p : everyPage())
        if (p.route != QLatin1String("BarcodeScan"))
            pages.push_back(p);
    return pages;
}

// The text field a page gives the focus to as it opens, if any.
const char *fieldFocusedOnOpening(const QString &route)
{
    if (route == QLatin1String("LessonNote") || route == QLatin1String("StudentNote"))
        return "NoteField";
    if (route == QLatin1String("CrossTraining"))
        return "CrossTrainingSearch";
    return nullptr;
}

TEST(PageOpenings, NameEveryRouteOnce)
{
    QStringList table;
    for (const PageOpening &p : everyPage())
        table << p.route;
    table.sort();
    EXPECT_EQ(table, appRouteNames());
}

QString textOf(const QWidget *field)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(field))
        return edit->text();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(field))
        return edit->toPlainText();
    return QString();
}

// The page's first shown button that Tab reaches, if it has one.
QAbstractButton *firstButton(QWidget *page)
{
    for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled() && (b->focusPolicy() & Qt::TabFocus))
            return b;
    return nullptr;
}

class ScanOffTheRoad : public PagesTest<::testing::TestWithParam<std::tuple<PageOpening, Focus>>>
{
protected:
    void TearDown() override
    {
        if (m_pad)
            m_pad->finish();
        if (m_lock)
            runSync(std::move(*m_lock));
        InstallationSettings::instance().defaultAppPin.clear();
        PagesTest::TearDown();
    }

    QPointer<PinPadWidget> m_pad;
    std::optional<QCoro::Task<void>> m_lock;
};

TEST_P(ScanOffTheRoad, IsDroppedWithALogLineAndPressesNothing)
{
    const auto &[page, focus] = GetParam();
    FFRouter *router = nullptr;
    if (page.route == QLatin1String("_initialize")) {
        router = open(QStringLiteral("Home"), {});
        router->goLocation(QStringLiteral("/"));
    } else {
        router = open(page.route, page.params);
    }
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == page.route; }, 5000));
    settle(router->currentPage());

    const char *focusedField = fieldFocusedOnOpening(page.route);
    const bool intoField = focus == Focus::asOpened && focusedField;
    QWidget *field = nullptr;
    if (intoField) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                field = QApplication::focusWidget();
                return field && field->objectName() == QLatin1String(focusedField);
            },
            5000));
    }
    QAbstractButton *button = focus == Focus::onAButton ? firstButton(router->currentPage()) : nullptr;
    int clicks = 0;
    if (button) {
        QObject::connect(button, &QAbstractButton::clicked, button, [&clicks] { ++clicks; });
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus()) << button->objectName().toStdString();
    }
    if (focus == Focus::onTheStaffLock) {
        InstallationSettings::instance().defaultAppPin = QStringLiteral("2468");
        m_lock = navBioPin(router->currentPage());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (m_pad = m_window->findChild<PinPadWidget *>()) && m_pad->hasFocus(); }, 2000));
    }
    QWidget *focused = QApplication::focusWidget();
    const QStringList stack = router->stackRouteNames();

    LoggedLines logged;
    TimedKeys keys;
    keys.scannerTypes(kScanned + "\n");
    QCoreApplication::processEvents();

    const QString dropped = QStringLiteral("Scanner: a scan on \"%1\" was dropped").arg(page.route);
    if (intoField) {
        EXPECT_TRUE(textOf(field).contains(kScanned)) << textOf(field).toStdString();
        EXPECT_EQ(logged.containing(dropped), QStringList());
    } else {
        EXPECT_EQ(logged.containing(dropped).size(), 1) << logged.all().join('\n').toStdString();
    }
    EXPECT_EQ(QApplication::focusWidget(), focused);
    if (button) {
        EXPECT_FALSE(button->isDown()) << button->objectName().toStdString();
        EXPECT_EQ(clicks, 0) << button->objectName().toStdString();
    }
    if (m_pad) {
        EXPECT_TRUE(m_pad->isVisible());
        EXPECT_EQ(m_pad->enteredCount(), 0);
    }
    EXPECT_EQ(router->stackRouteNames(), stack);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<PageOpening, Focus>> &info)
{
    const Focus focus = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).label)
        + (focus == Focus::asOpened    ? "_AsOpened"
              : focus == Focus::onAButton ? "_OnAButton"
                                          : "_UnderTheStaffLock");
}

INSTANTIATE_TEST_SUITE_P(Pages, ScanOffTheRoad,
    ::testing::Combine(::testing::ValuesIn(offTheRoad()),
        ::testing::Values(Focus::asOpened, Focus::onAButton, Focus::onTheStaffLock)),
    caseName);

} // namespace scans_off_the_road
