// The scanner's road is "BarcodeScan" and the birth-date pickers and
// "Profile" it leads to. On every other page no scanner page will come back
// to look a code up: a scan there (a burst and its Enter) is dropped with a
// log line, and its Enter presses nothing on the page. A text field that has
// the focus takes what is typed into it, at any pace, and shows it.
#include "open_lists.h"
#include "page_openings.h"

#include "core/installation_settings.h"
#include "support/message_capture.h"
#include "support/qt_printers.h"
#include "support/route_names.h"
#include "support/timed_keys.h"
#include "ui/lock/pin_pad_widget.h"
#include "ui/lock/staff_lock.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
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

    MessageCapture logged;
    TimedKeys keys;
    keys.scannerTypes(kScanned + "\n");
    QCoreApplication::processEvents();

    const QString dropped = QStringLiteral("Scanner: a scan on \"%1\" was dropped").arg(page.route);
    if (intoField) {
        EXPECT_TRUE(textOf(field).contains(kScanned)) << textOf(field).toStdString();
        EXPECT_EQ(logged.containing(dropped), QStringList());
    } else {
        EXPECT_EQ(logged.containing(dropped).size(), 1) << logged.lines().join('\n').toStdString();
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


// ---- a scan that lands on a choice

namespace {

// A control that chooses by a typed key: a closed drop-down (a letter picks
// the option it starts), an open list (a letter goes to its row and Enter
// picks it) and a calendar's days (digits type a date). A scan that lands
// there changes nothing, not even with its first key, which alone a person's
// could be; that key alone, a person's, still goes there.
struct ChoiceCase
{
    const char *label;
    QString route;
    FFQueryParams params;
    // Puts the focus on the choice (or opens it) on the settled page; returns the
    // character a person would type there to choose.
    std::function<QChar(FFRouter *)> focus;
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.label;
}

// The first letter of an option the drop-down does not show: the key that would choose it.
QChar keyChoosingAnother(const TesselDropDownBase *d)
{
    for (const QString &label : d->menuLabels())
        if (!label.isEmpty() && label.at(0).isLetter() && label != d->displayedText())
            return label.at(0);
    return QChar();
}

std::function<QChar(FFRouter *)> closedDropDown(const char *name)
{
    return [name](FFRouter *router) {
        TesselDropDownBase *d = dropDownNamed(router, name);
        if (!d)
            return QChar();
        scrollIntoView(d);
        if (auto *combo = d->findChild<QComboBox *>())
            combo->setFocus(Qt::TabFocusReason);
        return keyChoosingAnother(d);
    };
}

std::function<QChar(FFRouter *)> openDropDown(const char *name)
{
    return [name](FFRouter *router) {
        openList(router, name);
        const TesselDropDownBase *d = dropDownNamed(router, name);
        return d ? keyChoosingAnother(d) : QChar();
    };
}

std::function<QChar(FFRouter *)> calendarDays(const char *tap, const char *picker)
{
    return [tap, picker](FFRouter *router) {
        tapThenWait(router, tap, picker);
        QCalendarWidget *calendar = shownCalendar();
        if (!calendar)
            return QChar();
        calendar->setFocus(Qt::TabFocusReason);
        return QChar(u'2');
    };
}

const FFQueryParams kNewPerson { { "currentClientId", "1" } };

const ChoiceCase kChoices[] = {
    { "KioskLocation", "SelfCheckInModes", { { "hasLessons", "true" } }, closedDropDown("LocationDropDown") },
    { "KioskLocationOpen", "SelfCheckInModes", { { "hasLessons", "true" } }, openDropDown("LocationDropDown") },
    { "QRCodeLocation", "QRCodeLocation", { { "hasLessons", "true" } }, closedDropDown("LocationDropDown") },
    { "QRCodeLocationOpen", "QRCodeLocation", { { "hasLessons", "true" } }, openDropDown("LocationDropDown") },
    { "SessionSelectLocation", "SessionSelect", {}, closedDropDown("LocationDropDown") },
    { "SessionSelectLocationOpen", "SessionSelect", {}, openDropDown("LocationDropDown") },
    { "SessionDateDays", "SessionSelect", {}, calendarDays("SessionSelectCalendar", "DatePicker") },
    { "NewPersonGender", "CreateNewPerson", kNewPerson, closedDropDown("Gender") },
    { "NewPersonGenderOpen", "CreateNewPerson", kNewPerson, openDropDown("Gender") },
    { "NewPersonType", "CreateNewPerson", kNewPerson, closedDropDown("PersonType") },
    { "NewPersonSource", "CreateNewPerson", kNewPerson, closedDropDown("ProspectSource") },
    { "NewPersonStage", "CreateNewPerson", kNewPerson, closedDropDown("ProspectStage") },
    { "NewPersonRelationship", "CreateNewPerson", kNewPerson, closedDropDown("Relationship") },
    { "NewPersonRelationshipOpen", "CreateNewPerson", kNewPerson, openDropDown("Relationship") },
    { "BirthDateDays", "CreateNewPerson", kNewPerson, calendarDays("DateOfBirthTap", "BirthDatePicker") },
};

// Counts the keys that reach the widgets it watches, past every filter of the application.
class KeysReaching : public QObject
{
public:
    void watch(QWidget *w)
    {
        if (!w || m_watched.contains(w))
            return;
        m_watched.insert(w);
        w->installEventFilter(this);
    }
    int count() const { return m_keys; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++m_keys;
        return false;
    }

private:
    QSet<QWidget *> m_watched;
    int m_keys = 0;
};

class ScanOnAChoice : public PagesTest<::testing::TestWithParam<ChoiceCase>>
{
protected:
    // The page with the choice focused; the key a person would choose with.
    QChar openTheChoice()
    {
        const ChoiceCase &c = GetParam();
        seedRealLists(*this);
        FFRouter *router = open(c.route, c.params);
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return router->currentRouteName() == c.route; }, 5000));
        settle(router->currentPage());
        const QChar key = c.focus(router);
        EXPECT_FALSE(key.isNull()) << "no option to choose";
        settle(router->currentPage());
        // The focused control and the rest of its window (an open list's rows).
        QWidget *focused = QApplication::focusWidget();
        EXPECT_NE(focused, nullptr);
        m_reaching.watch(focused);
        if (focused)
            for (QWidget *w : focused->window()->findChildren<QWidget *>())
                m_reaching.watch(w);
        return key;
    }

    KeysReaching m_reaching;
};
}

TEST_P(ScanOnAChoice, ChangesNothingThere)
{
    const QChar first = openTheChoice();
    if (HasFatalFailure() || first.isNull())
        return;
    const QStringList before = choices(m_router);
    MessageCapture logged;
    TimedKeys keys;
    keys.scannerTypes(first + QStringLiteral("10000011\n"));
    QCoreApplication::processEvents();
    // Each value shown before still shows (a list the form reads late may join them).
    const QStringList after = choices(m_router);
    for (const QString &shown : before)
        EXPECT_TRUE(after.contains(shown)) << "the scan chose: " << after.join(", ").toStdString();
    EXPECT_EQ(m_reaching.count(), 0) << "keys of the scan reached the choice";
    EXPECT_EQ(logged.containing(QStringLiteral("was dropped")).size(), 1) << logged.lines().join('\n').toStdString();
}

// A key typed alone is a person's: it reaches the choice, a moment later.
TEST_P(ScanOnAChoice, AKeyAloneStillReachesIt)
{
    const QChar first = openTheChoice();
    if (HasFatalFailure() || first.isNull())
        return;
    TimedKeys keys;
    keys.personTypes(QString(first));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_reaching.count() > 0; }, 2000)) << "the key never came";
}

INSTANTIATE_TEST_SUITE_P(Choices, ScanOnAChoice, ::testing::ValuesIn(kChoices),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace scans_off_the_road
