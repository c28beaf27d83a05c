#include "support/calendar_texts.h"
#include "support/finger_drag.h"
#include "support/qt_printers.h"
#include "support/wheel_events.h"
#include "ui/components/page_common.h"
#include "ui/components/shrink_label.h"
#include "ui/components/snack_bar.h"
#include "ui/tessel/tessel_app_rules.h"
#include "ui/tessel/tessel_dialog.h"
#include "ui/tessel/tessel_drop_down.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <gtest/gtest.h>
#include <memory>

// The kit's rules on every page: labels show text as written, and the mouse
// wheel over a value field that does not have the focus scrolls the page.

namespace {
const QString kMarked = QStringLiteral("<b>Bold</b><img src=x>");

struct LabelCase
{
    const char *label;
    // Puts a label showing `text` on `page` and gives it.
    std::function<QLabel *(QWidget *page, const QString &text)> make;
};

class LabelsOnAPage : public ::testing::TestWithParam<LabelCase>
{
};
}

// A label of any kind shows a text with markup as written.
TEST_P(LabelsOnAPage, ShowMarkupAsWritten)
{
    QWidget page;
    page.resize(400, 300);
    new QVBoxLayout(&page);
    QLabel *label = GetParam().make(&page, kMarked);
    ASSERT_NE(label, nullptr);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), kMarked);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    label->setText(QStringLiteral("<i>Later</i>"));
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << "a text set once shown too";
}

INSTANTIATE_TEST_SUITE_P(Kinds, LabelsOnAPage,
    ::testing::Values(
        LabelCase { "QLabel",
            [](QWidget *page, const QString &text) {
                auto *l = new QLabel(text, page);
                page->layout()->addWidget(l);
                return l;
            } },
        LabelCase { "StyledLabel",
            [](QWidget *page, const QString &text) {
                QLabel *l = styledLabel(text, TesselTheme::light().bodyMedium(), page);
                page->layout()->addWidget(l);
                return l;
            } },
        LabelCase { "ShrinkLabel",
            [](QWidget *page, const QString &text) {
                auto *l = new ShrinkLabel(text, TesselTheme::light().titleMedium(), 12, 2, page);
                page->layout()->addWidget(l);
                return static_cast<QLabel *>(l);
            } },
        LabelCase { "DialogTitle",
            [](QWidget *page, const QString &text) {
                TesselDialog::alert(page, QStringLiteral("TestAlert"), text, QString(), QStringLiteral("Ok"), false)
                    ->open();
                return page->findChild<QLabel *>(QStringLiteral("TesselDialogTitle"));
            } },
        LabelCase { "DialogText",
            [](QWidget *page, const QString &text) {
                TesselDialog::alert(page, QStringLiteral("TestAlert"), QString(), text, QStringLiteral("Ok"), false)
                    ->open();
                return page->findChild<QLabel *>(QStringLiteral("TesselDialogText"));
            } },
        LabelCase { "SnackBar",
            [](QWidget *page, const QString &text) {
                showSnackBar(page, text);
                QLabel *found = nullptr;
                for (QLabel *l : page->findChildren<QLabel *>())
                    if (l->text() == text)
                        found = l;
                return found;
            } }),
    [](const auto &info) { return std::string(info.param.label); });

// A label that asks for rich text keeps it: the page escapes the data it holds.
TEST(LabelsOnAPage, ALabelAskingForRichTextKeepsIt)
{
    QWidget page;
    auto *l = new QLabel(QStringLiteral("<b>FULL!</b> ") + kMarked.toHtmlEscaped(), &page);
    l->setTextFormat(Qt::RichText);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(l->textFormat(), Qt::RichText);
}

// At the start the application's language becomes the default, whatever the machine speaks.
TEST(AppRules, TheApplicationsLanguageIsTheDefault)
{
    const GermanMachine german;
    applyTesselAppRules(*qApp);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    QCalendarWidget calendar;
    calendar.setSelectedDate(QDate(2024, 12, 3));
    EXPECT_EQ(calendarWords(&calendar), englishCalendarWords(QStringLiteral("December")));
}

namespace {

// The field as it stands when the wheel turns over it: never touched, or
// focused (a drop-down keeps the focus after a pick).
enum class FieldFocus { none, focused };

struct WheelCase
{
    const char *label;
    // Makes the field, with a first value that the wheel could change either way.
    std::function<QWidget *()> make;
    // The value the field holds now, as text.
    std::function<QString(QWidget *)> value;
};

void PrintTo(const WheelCase &c, std::ostream *os)
{
    *os << c.label;
}

void PrintTo(FieldFocus f, std::ostream *os)
{
    *os << (f == FieldFocus::focused ? "focused" : "untouched");
}

FormFieldController<int> *dropDownValue()
{
    static FormFieldController<int> controller(2);
    controller.setValue(2);
    return &controller;
}

class WheelOverFields : public ::testing::TestWithParam<std::tuple<WheelCase, FieldFocus>>
{
protected:
    void SetUp() override
    {
        m_window.resize(400, 300);
        auto *outer = new QVBoxLayout(&m_window);
        outer->setContentsMargins(0, 0, 0, 0);
        m_area = new QScrollArea(&m_window);
        m_area->setWidgetResizable(true);
        outer->addWidget(m_area);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        m_field = std::get<0>(GetParam()).make();
        m_field->setObjectName(QStringLiteral("field"));
        column->addWidget(m_field);
        // Room below, so the page can scroll.
        auto *filler = new QWidget(page);
        filler->setFixedHeight(1200);
        column->addWidget(filler);
        m_area->setWidget(page);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        ASSERT_GT(m_area->verticalScrollBar()->maximum(), 0);
    }

    QWidget m_window;
    QScrollArea *m_area = nullptr;
    QWidget *m_field = nullptr;
};
}

TEST_P(WheelOverFields, ScrollsThePageAndKeepsTheValue)
{
    const auto &[field, focus] = GetParam();
    const QString before = field.value(m_field);
    // The control inside the field that takes the focus (a kit drop-down's list box).
    QWidget *focusable = m_field->findChild<QComboBox *>() ? m_field->findChild<QComboBox *>() : m_field;
    if (focus == FieldFocus::focused) {
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        focusable->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return focusable->hasFocus(); }, 2000));
    } else {
        // The window's own first focus (its first control) taken away: the field is untouched.
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        if (QWidget *first = QApplication::focusWidget())
            first->clearFocus();
        ASSERT_FALSE(focusable->hasFocus());
    }
    wheelOver(m_field, -1);
    wheelOver(m_field, 1);
    wheelOver(m_field, -1);
    EXPECT_EQ(field.value(m_field), before);
    EXPECT_GT(m_area->verticalScrollBar()->value(), 0) << "the page scrolled";
    EXPECT_EQ(focusable->hasFocus(), focus == FieldFocus::focused) << "the wheel moves no focus";
}

INSTANTIATE_TEST_SUITE_P(Fields, WheelOverFields,
    ::testing::Combine(::testing::Values(
        WheelCase { "KitDropDown",
            [] {
                TesselDropDownStyle style;
                style.textStyle = TesselTheme::light().bodyMedium();
                return new TesselDropDown<int>({ 1, 2, 3 }, { "One", "Two", "Three" }, dropDownValue(),
                    [](const std::optional<int> &) {}, style);
            },
            [](QWidget *w) { return static_cast<TesselDropDownBase *>(w)->displayedText(); } },
        WheelCase { "ComboBox",
            [] {
                auto *c = new QComboBox;
                c->addItems({ "One", "Two", "Three" });
                c->setCurrentIndex(1);
                return c;
            },
            [](QWidget *w) { return static_cast<QComboBox *>(w)->currentText(); } },
        WheelCase { "SpinBox",
            [] {
                auto *s = new QSpinBox;
                s->setRange(0, 10);
                s->setValue(5);
                return s;
            },
            [](QWidget *w) { return QString::number(static_cast<QSpinBox *>(w)->value()); } },
        WheelCase { "DateEdit",
            [] { return new QDateEdit(QDate(2024, 6, 10)); },
            [](QWidget *w) { return static_cast<QDateEdit *>(w)->date().toString(Qt::ISODate); } },
        WheelCase { "Slider",
            [] {
                auto *s = new QSlider(Qt::Horizontal);
                s->setRange(0, 10);
                s->setValue(5);
                return s;
            },
            [](QWidget *w) { return QString::number(static_cast<QSlider *>(w)->value()); } }),
        ::testing::Values(FieldFocus::none, FieldFocus::focused)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).label)
            + (std::get<1>(info.param) == FieldFocus::focused ? "_Focused" : "_Untouched");
    });

namespace {
// How the finger comes: alone, or as the second press of a double tap (the
// first a tap on the same spot a moment before).
enum class Press { single, secondOfADoubleTap };

class TapDistance : public ::testing::TestWithParam<std::tuple<Input, Press>>
{
protected:
    void SetUp() override
    {
        // A popup, as every list and menu is: there the second press of a
        // double tap comes as a double click alone.
        m_window.setWindowFlags(Qt::Popup);
        m_window.resize(400, 400);
        auto *column = new QVBoxLayout(&m_window);
        m_button = new QPushButton(QStringLiteral("Choose"), &m_window);
        m_button->setMinimumSize(300, 300);
        column->addWidget(m_button);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        QObject::connect(m_button, &QAbstractButton::clicked, m_button, [this] { ++m_clicks; });
    }

    // A tap in place, by the finger's way in.
    void tapAt(QPoint at, Input input)
    {
        if (input == Input::pointer) {
            QTest::mouseClick(m_window.windowHandle(), Qt::LeftButton, {}, at);
            return;
        }
        QPointingDevice *screen = touchScreen();
        QTest::touchEvent(&m_window, screen).press(0, at, &m_window);
        QTest::touchEvent(&m_window, screen).release(0, at, &m_window);
    }

    QWidget m_window;
    QPushButton *m_button = nullptr;
    int m_clicks = 0;
};
}

// A press that moves past the tap distance and is released on the button it
// started on presses nothing, though nothing scrolls under it; a tap presses.
TEST_P(TapDistance, APressMovedPastItIsNoTap)
{
    const auto &[input, press] = GetParam();
    const QPoint centre = m_button->mapTo(&m_window, m_button->rect().center());
    const int past = int(std::ceil(tapDistance(&m_window))) + 2;
    // Apart from the last test's taps, a double tap only where this test makes
    // one: the pointer moved off the spot pairs the next press with none before
    // (the pointer's clock in tests and a touch screen's differ, so time alone
    // cannot keep them apart).
    QTest::mouseMove(m_window.windowHandle(), QPoint(2, 2));
    if (press == Press::secondOfADoubleTap) {
        tapAt(centre, input);
        ASSERT_EQ(m_clicks, 1);
        m_clicks = 0;
        // The pointer's clock in tests leaves a double click's time after each
        // release: the next press comes a moment after this one instead.
        QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    }
    drag(&m_window, centre, QPoint(0, past), input);
    EXPECT_EQ(m_clicks, 0) << "moved " << past << " px and released on the button";
    EXPECT_FALSE(m_button->isDown());
    QTest::mouseMove(m_window.windowHandle(), QPoint(2, 2));
    tapAt(centre, input);
    EXPECT_EQ(m_clicks, 1) << "a tap";
}

INSTANTIATE_TEST_SUITE_P(Fingers, TapDistance,
    ::testing::Combine(::testing::Values(Input::pointer, Input::touch),
        ::testing::Values(Press::single, Press::secondOfADoubleTap)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param) == Input::pointer ? "Pointer" : "Touch")
            + (std::get<1>(info.param) == Press::single ? "_Single" : "_SecondOfADoubleTap");
    });
