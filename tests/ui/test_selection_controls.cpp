/*
 * Exercises a drop-down (single and multi-select), a radio group and a set of choice chips, each
 * placed through a GoogleTest fixture into a shown host window with a vertical layout. Tests drive
 * the widgets by emitting the combo's activated signal or clicking child widgets found by object
 * name, then check what reached the controller and the report callback. Appearance tests wait for
 * the window to be exposed, grab it as an image and look for pixels darker than a grey threshold
 * to check where text, arrow and check boxes land. Helpers in anonymous namespaces build the base
 * style each group of tests starts from.
 */
#include "ui/tessel/tessel_choice_chips.h"
#include "support/pixel_checks.h"
#include "ui/tessel/tessel_drop_down.h"
#include "ui/tessel/tessel_radio_button.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// Base drop-down style for most tests; tests copy it and override height, margin or colours. Its
// hint "Select..." is the text the hint tests compare against.
TesselDropDownStyle dropStyle()
{
    TesselDropDownStyle s;
    s.hintText = QStringLiteral("Select...");
    s.textStyle = TesselTheme::light().bodyMedium();
    s.borderColor = TesselTheme::light().primary();
    // The right margin of 8 is the value the arrow test subtracts when it locates the arrow.
    s.margin = QMargins(12, 4, 8, 4);
    return s;
}

class SelectionTest : public ::testing::Test
{
protected:
    // The layout is created with host as its parent, so host owns it and host.layout() returns it;
    // without this, add() would have no layout to use.
    void SetUp() override
    {
        host.resize(500, 400);
        new QVBoxLayout(&host);
    }
    // Adding to the layout reparents the widget under host, so it is destroyed with the fixture.
    // Showing host makes the children visible, which the tests assert before clicking. Returns the
    // same pointer with its own type.
    template<typename W>
    W *add(W *w)
    {
        host.layout()->addWidget(w);
        host.show();
        return w;
    }
    // A value member, so each test gets a fresh window that takes every added widget with it when
    // the test ends.
    QWidget host;
};
}

// ---- drop-down, single ----

TEST_F(SelectionTest, OptionsWithoutLabelsShowTheirOwnText)
{
    FormFieldController<int> ctrl;
    // Three options but only two labels: the unlabelled third option falls back to its own value
    // as text, "3".
    auto *dd = add(new TesselDropDown<int>({1, 2, 3}, {QStringLiteral("A"), QStringLiteral("B")}, &ctrl,
                                           [](const std::optional<int> &) {}, dropStyle()));
    EXPECT_EQ(dd->menuLabels(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("3")}));
}

TEST_F(SelectionTest, ValueNotAmongOptionsShowsTheHintAndChoosingReportsIt)
{
    // 99 is not among the options 1..3, so the field cannot show a label for it.
    FormFieldController<int> ctrl(99);
    QList<std::optional<int>> reported;
    auto *dd = add(new TesselDropDown<int>({1, 2, 3}, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                           &ctrl, [&](const std::optional<int> &v) { reported << v; }, dropStyle()));
    EXPECT_TRUE(dd->showingHint());
    EXPECT_EQ(dd->displayedText(), QStringLiteral("Select..."));
    EXPECT_EQ(ctrl.value(), 99); // the value stays in the controller

    auto *combo = dd->findChild<QComboBox *>(QStringLiteral("dropDownField"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->isVisible());
    // Index 1 maps to option 2 of {1, 2, 3}, so the report holds 2 and the field shows "B".
    emit combo->activated(1); // the user picks "B"
    EXPECT_EQ(reported, (QList<std::optional<int>>{2}));
    EXPECT_EQ(dd->displayedText(), QStringLiteral("B"));

    // Activating the entry that is already chosen must not report again, so the list stays at one
    // entry.
    emit combo->activated(1); // the same again
    EXPECT_EQ(reported.size(), 1);
}

// ---- drop-down, multi ----

TEST_F(SelectionTest, MultiSelectShowsOptionOrderAndKeepsTickOrder)
{
    // The controller starts with no list at all, which is why the first tick makes two reports.
    FormListFieldController<QString> ctrl;
    QList<std::optional<QStringList>> reported;
    const QStringList opts{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    auto *dd = add(new TesselDropDown<QString>(opts, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")},
                                               &ctrl, [&](const std::optional<QStringList> &v) { reported << v; },
                                               dropStyle()));
    EXPECT_TRUE(dd->showingHint());
    // The rows are check boxes named "dropDownOption_<index>" in option order, so index 1 is B and
    // index 0 is A.
    dd->openMenu();
    ASSERT_TRUE(dd->menuOpen());
    auto *rowB = dd->findChild<QCheckBox *>(QStringLiteral("dropDownOption_1"));
    auto *rowA = dd->findChild<QCheckBox *>(QStringLiteral("dropDownOption_0"));
    ASSERT_TRUE(rowA && rowB);
    ASSERT_TRUE(rowB->isVisible());

    QTest::mouseClick(rowB, Qt::LeftButton);
    // No list at first: one report for the empty list, one for the tick.
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(*reported[0], QStringList{});
    QTest::mouseClick(rowA, Qt::LeftButton);
    EXPECT_TRUE(dd->menuOpen());
    // The controller keeps tick order (B then A), while the displayed text below follows option
    // order, "Alpha, Beta".
    EXPECT_EQ(*ctrl.value(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(dd->displayedText(), QStringLiteral("Alpha, Beta"));
    EXPECT_TRUE(rowA->isChecked());

    // Unticking B leaves only A. Clicks two and three make one report each, so the four reports in
    // all are the empty list, the first tick, the second tick and the untick.
    QTest::mouseClick(rowB, Qt::LeftButton);
    EXPECT_EQ(*ctrl.value(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(reported.size(), 4);
}

TEST_F(SelectionTest, MultiSelectWhoseFirstValueIsUnknownShowsTheHint)
{
    FormListFieldController<QString> ctrl;
    // Only the first value decides the display: "Z" is unknown, so the hint shows even though "A"
    // is an option.
    ctrl.setValue(QStringList{QStringLiteral("Z"), QStringLiteral("A")});
    // An empty label list makes the options show their own text.
    auto *dd = add(new TesselDropDown<QString>({QStringLiteral("A"), QStringLiteral("B")}, {}, &ctrl,
                                               [](const std::optional<QStringList> &) {}, dropStyle()));
    EXPECT_TRUE(dd->showingHint());
    EXPECT_EQ(dd->displayedText(), QStringLiteral("Select..."));
}

// ---- radio group ----

namespace {
TesselRadioStyle radioStyle()
{
    TesselRadioStyle s;
    // optionWidth 140 is the width the tap test checks each option button against.
    s.optionWidth = 140;
    s.textStyle = TesselTheme::light().bodyMedium();
    s.radioButtonColor = TesselTheme::light().primary();
    s.inactiveRadioButtonColor = TesselTheme::light().secondaryText();
    return s;
}
}

TEST_F(SelectionTest, RadioGroupWithoutOptionsShowsAPlaceholder)
{
    FormFieldController<QString> ctrl;
    // With no options at all the group shows the single placeholder "[Option]".
    auto *r = add(new TesselRadioButton({}, &ctrl, [](const std::optional<QString> &) {}, radioStyle()));
    EXPECT_EQ(r->shownOptions(), QStringList{QStringLiteral("[Option]")});
}

TEST_F(SelectionTest, RadioTapChoosesAndTappingTheChosenOneAgainReportsNothing)
{
    FormFieldController<QString> ctrl(QStringLiteral("Off"));
    QStringList reported;
    // The callback records value_or(QString()), so an empty report would appear as an empty
    // string.
    auto *r = add(new TesselRadioButton({QStringLiteral("On"), QStringLiteral("Off")}, &ctrl,
                                        [&](const std::optional<QString> &v) { reported << v.value_or(QString()); },
                                        radioStyle()));
    // Option buttons are named "radioOption_<text>".
    RadioButton *on = r->findChild<RadioButton *>(QStringLiteral("radioOption_On"));
    ASSERT_NE(on, nullptr);
    ASSERT_TRUE(on->isVisible());
    // Width comes from optionWidth; the height of 40 is fixed by the widget.
    EXPECT_EQ(on->size(), QSize(140, 40)) << "a finger's height";
    EXPECT_TRUE(r->button(QStringLiteral("Off"))->chosen());
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_EQ(reported, QStringList{QStringLiteral("On")});
    EXPECT_TRUE(on->chosen());
    EXPECT_FALSE(r->button(QStringLiteral("Off"))->chosen());
    // Clicking the chosen option again reports nothing and leaves it chosen.
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_EQ(reported.size(), 1);
    EXPECT_TRUE(on->chosen());
}

// ---- choice chips ----

namespace {
// Selected and unselected chips get different backgrounds. chipSpacing is far wider than the
// 500-pixel host, which the last chips test relies on.
TesselChoiceChipsStyle chipsStyle()
{
    TesselChoiceChipsStyle s;
    s.selectedChipStyle.backgroundColor = TesselTheme::light().primary();
    s.unselectedChipStyle.backgroundColor = TesselTheme::light().secondaryBackground();
    s.chipSpacing = 1000;
    s.rowSpacing = 10;
    return s;
}
// Chip labels also form the object names, as "chip_<label>".
QList<ChipData> chips()
{
    return {{QStringLiteral("Booked"), TesselIcon::solid(0xf00c)},
            {QStringLiteral("Attended"), TesselIcon::solid(0xf058)},
            {QStringLiteral("Prospects"), TesselIcon::solid(0xf007)}};
}
}

TEST_F(SelectionTest, ChipsReportAnExistingSelectionOnceAfterTheFirstFrame)
{
    FormFieldController<QStringList> ctrl(QStringList{QStringLiteral("Booked")});
    QList<QStringList> reported;
    // With the last argument false, an existing selection is reported after construction returns,
    // not during it, so reported is still empty on the next line.
    add(new TesselChoiceChips(chips(), &ctrl, [&](const QStringList &v) { reported << v; }, chipsStyle(), false));
    EXPECT_TRUE(reported.isEmpty());
    // Running the event loop once lets the pending report fire, exactly once, with the
    // controller's list.
    QCoreApplication::processEvents();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], QStringList{QStringLiteral("Booked")});
}

TEST_F(SelectionTest, InitialisedChipsReportNothingUntilATap)
{
    FormFieldController<QStringList> ctrl(QStringList{QStringLiteral("Booked")});
    QList<QStringList> reported;
    // With the last argument true, the starting selection is never reported; only taps report.
    auto *c = add(new TesselChoiceChips(chips(), &ctrl, [&](const QStringList &v) { reported << v; }, chipsStyle(), true));
    QCoreApplication::processEvents();
    EXPECT_TRUE(reported.isEmpty());

    TesselChip *attended = c->findChild<TesselChip *>(QStringLiteral("chip_Attended"));
    ASSERT_NE(attended, nullptr);
    ASSERT_TRUE(attended->isVisible());
    QTest::mouseClick(attended, Qt::LeftButton);
    // A tap appends the chip to the end of the controller's list.
    EXPECT_EQ(*ctrl.value(), (QStringList{QStringLiteral("Booked"), QStringLiteral("Attended")}));
    EXPECT_TRUE(attended->isOn());
    // Tapping a chip that is on removes it from the list.
    QTest::mouseClick(c->chip(QStringLiteral("Booked")), Qt::LeftButton);
    EXPECT_EQ(*ctrl.value(), QStringList{QStringLiteral("Attended")});
    // One report per tap and none for the starting value, so two in all.
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.last(), QStringList{QStringLiteral("Attended")});
    // A chip spacing of 1000 puts one chip on each line.
    EXPECT_LT(c->chip(QStringLiteral("Booked"))->y(), attended->y());
}

// ---- drop-down, as drawn ----

namespace {
// Dark pixels (text, arrow) of `w` inside `r` (in w's coordinates), as its
// window shows them.
int darkPixels(QWidget *w, const QRect &r)
{
    // Grabs the whole window because a child's own grab may not show what its parents paint around
    // it. The rect is mapped into window coordinates and clipped to the image, so a rect partly
    // off-window is not read out of range. Pixels with a grey level below 110 count as dark; for
    // example, a 24x8 rect holds 192 pixels and the tests ask for more than 20.
    const QImage img = w->window()->grab().toImage();
    const QRect area = QRect(w->mapTo(w->window(), r.topLeft()), r.size()).intersected(img.rect());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 110)
                ++n;
    return n;
}
}

TEST_F(SelectionTest, AFieldOfAGivenHeightIsThatHighWithItsTextInsideTheOutline)
{
    FormFieldController<int> ctrl(2);
    TesselDropDownStyle style = dropStyle();
    // A field height of 48 with no vertical margin, so the edit field must fill the combo's full
    // height.
    style.height = 48;
    style.margin = QMargins(12, 0, 12, 0);
    style.textStyle.color = TesselTheme::light().primaryText();
    auto *dd = add(new TesselDropDown<int>({1, 2}, {QStringLiteral("Main Hall"), QStringLiteral("Studio 2")}, &ctrl,
                                           [](const std::optional<int> &) {}, style));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto *combo = dd->findChild<QComboBox *>(QStringLiteral("dropDownField"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(dd->height(), 48);
    EXPECT_EQ(combo->height(), 48); // the field, not a strip inside it
    // The text has room above and below and stays clear of the outline.
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = false;
    // Asks the combo's own style where it places the non-editable text.
    const QRect text = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    // 2 for the outline plus the 12-pixel left margin gives a minimum left edge of 14.
    EXPECT_GE(text.left(), 2 + 12);
    EXPECT_GE(text.height(), combo->fontMetrics().height());
    EXPECT_GE(text.top(), 2);
    // For a 48-high combo the text must end at row 45 or above, clear of the bottom outline.
    EXPECT_LE(text.bottom(), combo->height() - 3);
    EXPECT_GT(darkPixels(combo, text), 20); // "Studio 2" is drawn there
}

TEST_F(SelectionTest, TheFieldShowsItsArrowIcon)
{
    FormFieldController<int> ctrl;
    TesselDropDownStyle style = dropStyle();
    style.height = 48;
    style.width = 200;
    style.textStyle.color = TesselTheme::light().primaryText();
    auto *dd = add(new TesselDropDown<int>({1, 2}, {QStringLiteral("A"), QStringLiteral("B")}, &ctrl,
                                           [](const std::optional<int> &) {}, style));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto *combo = dd->findChild<QComboBox *>(QStringLiteral("dropDownField"));
    // The arrow (24) stands at the end, inside the outline and the margin,
    // in the middle of the field's height.
    const QRect arrow(combo->width() - 2 - 8 - 24, 21, 24, 8);
    EXPECT_GT(darkPixels(combo, arrow), 20);
}

TEST_F(SelectionTest, MenuItemsAre48High)
{
    FormFieldController<int> ctrl;
    auto *dd = add(new TesselDropDown<int>({1, 2, 3}, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                           &ctrl, [](const std::optional<int> &) {}, dropStyle()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    dd->openMenu();
    auto *combo = dd->findChild<QComboBox *>(QStringLiteral("dropDownField"));
    // The popup opens asynchronously, so the test polls for up to 2000 ms before measuring.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dd->menuOpen(); }, 2000));
    EXPECT_GE(combo->view()->visualRect(combo->model()->index(1, 0)).height(), 48);
    // Closes the popup so it is not still open when the fixture tears down.
    combo->hidePopup();
}

TEST_F(SelectionTest, TheOverButtonFormHoldsItsLabelInsideItsFrame)
{
    FormFieldController<int> ctrl(1);
    TesselDropDownStyle style = dropStyle();
    style.labelText = QStringLiteral("Location");
    style.labelTextStyle = TesselTheme::light().bodyMedium();
    style.height = 65;
    style.margin = QMargins(16, 4, 16, 4);
    // The over-button form places a label above the field, both inside a frame.
    style.isOverButton = true;
    auto *dd = add(new TesselDropDown<int>({1}, {QStringLiteral("Main Hall")}, &ctrl,
                                           [](const std::optional<int> &) {}, style));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto *frame = dd->findChild<QWidget *>(QStringLiteral("dropDownFrame"));
    auto *label = dd->findChild<QLabel *>(QStringLiteral("dropDownLabel"));
    auto *combo = dd->findChild<QComboBox *>(QStringLiteral("dropDownField"));
    ASSERT_TRUE(frame && label && combo);
    EXPECT_EQ(frame->height(), 65);
    const QRect labelRect(label->mapTo(frame, QPoint(0, 0)), label->size());
    const QRect comboRect(combo->mapTo(frame, QPoint(0, 0)), combo->size());
    // Both the label and the combo must sit inside the frame with 2 pixels taken off each side.
    EXPECT_TRUE(frame->rect().adjusted(2, 2, -2, -2).contains(labelRect));
    EXPECT_TRUE(frame->rect().adjusted(2, 2, -2, -2).contains(comboRect));
    EXPECT_LE(labelRect.bottom(), comboRect.top());
    EXPECT_GE(comboRect.height(), combo->fontMetrics().height());
}

TEST_F(SelectionTest, ADropDownWhoseMenuWasOpenedGoesCleanly)
{
    // Its menu's end touched the rows after they had gone (seen under valgrind).
    FormListFieldController<QString> ctrl;
    auto *dd = add(new TesselDropDown<QString>({QStringLiteral("A"), QStringLiteral("B")}, {}, &ctrl,
                                               [](const std::optional<QStringList> &) {}, dropStyle()));
    dd->openMenu();
    ASSERT_TRUE(dd->menuOpen());
    // QPointer becomes null when its object is destroyed, so the check shows that delete with the
    // menu open finished destroying the drop-down.
    QPointer<TesselDropDownBase> guard(dd);
    delete dd;
    EXPECT_TRUE(guard.isNull());
}

// Every row of the menu starts its text at the same inset, the current one too.
TEST_F(SelectionTest, MenuRowsShareTheirInset)
{
    FormFieldController<int> ctrl(1);
    TesselDropDownStyle style = dropStyle();
    style.margin = QMargins(16, 0, 16, 0);
    style.textStyle.color = QColor(Qt::black);
    style.fillColor = QColor(Qt::white);
    // Both options carry the same label, so the current row and the other row draw identical text
    // and their first ink columns can be compared directly.
    auto *dd = add(new TesselDropDown<int>({1, 2}, {QStringLiteral("Main Hall"), QStringLiteral("Main Hall")}, &ctrl,
                                           [](const std::optional<int> &) {}, style));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    dd->openMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dd->menuOpen(); }, 2000));
    auto *combo = dd->findChild<QComboBox *>(QStringLiteral("dropDownField"));
    QAbstractItemView *view = combo->view();
    const QImage img = view->viewport()->grab().toImage();
    // Scans the row's rect column by column from the left and returns the first x holding a pixel
    // with grey below 100, or -1 if the row has none.
    const auto firstInk = [&](int row) {
        const QRect r = view->visualRect(combo->model()->index(row, 0));
        for (int x = r.left(); x <= r.right(); ++x)
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (qGray(img.pixel(x, y)) < 100)
                    return x;
        return -1;
    };
    const int current = firstInk(0), other = firstInk(1);
    ASSERT_GE(current, 0);
    ASSERT_GE(other, 0);
    // A 1-pixel tolerance absorbs rounding differences between the two rows.
    EXPECT_LE(qAbs(current - other), 1) << current << " " << other;
    EXPECT_GE(other, 12) << other; // the margin's inset
    combo->hidePopup();
}

// Each multi-select row shows its box before the label: an outline in the text
// colour, filled when ticked; the label starts 16 after the box.
TEST_F(SelectionTest, MultiSelectRowsShowAnEmptyOrATickedBox)
{
    FormListFieldController<QString> ctrl;
    // B is ticked from the start, so row 1 must be checked and row 0 not.
    ctrl.setValue(QStringList { QStringLiteral("B") });
    TesselDropDownStyle style = dropStyle();
    style.textStyle.color = QColor(0xFF1D2C51);
    style.fillColor = QColor(Qt::white);
    const QStringList opts { QStringLiteral("A"), QStringLiteral("B") };
    auto *dd = add(new TesselDropDown<QString>(opts, { QStringLiteral("Asthma"), QStringLiteral("Diabetes") }, &ctrl,
        [](const std::optional<QStringList> &) {}, style));
    // The field at the top of its window: the menu has room for its rows below it.
    static_cast<QVBoxLayout *>(host.layout())->addStretch(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    dd->openMenu();
    ASSERT_TRUE(dd->menuOpen());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto *row = dd->findChild<QCheckBox *>(QStringLiteral("dropDownOption_%1").arg(i));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->isChecked(), i == 1);
        QStyleOptionButton opt;
        opt.initFrom(row);
        // The indicator rect comes from the row's style, in the row's own coordinates, which match
        // the grabbed image.
        const QRect box = row->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, row);
        ASSERT_GE(box.width(), 14);
        // The row is see-through: its picture is taken on the menu (its rows scroll inside it).
        QWidget *menu = row->window();
        // Grabs the menu window clipped to this row, so the image's origin is the row's top-left.
        const QImage img = menu->grab(QRect(row->mapTo(menu, QPoint()), row->size())).toImage();
        const auto dark = [&](QPoint p) { return qGray(img.pixel(p)) < 110; };
        // One pixel inside the box's left edge at mid-height must be dark whether or not the box
        // is ticked.
        EXPECT_TRUE(dark(QPoint(box.left() + 1, box.center().y()))) << "outline";
        // A point 30% into the box from its top-left (4,4 for a 16-pixel box) is dark only when
        // the box is ticked.
        EXPECT_EQ(dark(QPoint(box.left() + box.width() * 3 / 10, box.top() + box.height() * 3 / 10)), i == 1) << "fill";
        // Scans columns from 3 pixels past the box to find where the label's ink starts.
        int ink = -1;
        for (int x = box.right() + 3; x < img.width() && ink < 0; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (dark(QPoint(x, y))) {
                    ink = x;
                    break;
                }
        // The gap from the box's right edge to the label's first dark column must be at least 14.
        EXPECT_GE(ink - box.right(), 14) << ink;
    }
}

// A single-select and a multi-select field of the same style start their
// text at the same inset, so the fields of a form line up.
TEST_F(SelectionTest, SingleAndMultiSelectFieldsStartTheirTextAlike)
{
    TesselDropDownStyle style = dropStyle();
    style.height = 48;
    style.margin = QMargins(12, 0, 12, 0);
    // Neither controller holds a value, so both fields show this hint and the same text is
    // compared.
    style.hintText = QStringLiteral("If applicable...");
    style.textStyle.color = QColor(0xFF1D2C51);
    style.fillColor = QColor(Qt::white);
    FormFieldController<QString> single;
    FormListFieldController<QString> multi;
    const QStringList opts { QStringLiteral("A") };
    auto *one = add(new TesselDropDown<QString>(opts, { QStringLiteral("Asthma") }, &single,
        [](const std::optional<QString> &) {}, style));
    auto *many = add(new TesselDropDown<QString>(opts, { QStringLiteral("Asthma") }, &multi,
        [](const std::optional<QStringList> &) {}, style));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_TRUE(one->showingHint() && many->showingHint());
    // Grabs the field as host paints it, skips 6 pixels on each edge to pass the outline, and
    // searches only the left half for the first column with grey below 128.
    const auto firstInk = [&](QWidget *field) {
        const QImage img = host.grab(QRect(field->mapTo(&host, QPoint(0, 0)), field->size())).toImage();
        // Past the outline: the first dark column of the text.
        for (int x = 6; x < img.width() / 2; ++x)
            for (int y = 6; y < img.height() - 6; ++y)
                if (qGray(img.pixel(x, y)) < 128)
                    return x;
        return -1;
    };
    const int a = firstInk(one), b = firstInk(many);
    ASSERT_GT(a, 0);
    // The two text starts may differ by at most 1 pixel.
    EXPECT_LE(qAbs(a - b), 1) << a << " " << b;
}

// A drop-down without a fill of its own opens its menu on the theme's surface:
// in the dark palette its light text reads there, in the list and in the
// multi-select rows alike.
TEST_F(SelectionTest, MenusWithoutAFillReadInTheDarkPalette)
{
    const SystemDarkOverride dark(true);
    TesselDropDownStyle style = dropStyle();
    style.textStyle.color = TesselTheme::dark().primaryText();
    // Removing the fill makes the menu fall back to the theme's surface colour.
    style.fillColor.reset();
    FormFieldController<int> single(1);
    FormListFieldController<int> multi;
    auto *one = add(new TesselDropDown<int>({ 1, 2 }, { QStringLiteral("Northgate"), QStringLiteral("Riverside") },
        &single, [](const std::optional<int> &) {}, style));
    auto *many = add(new TesselDropDown<int>({ 1, 2 }, { QStringLiteral("Asthma"), QStringLiteral("Diabetes") },
        &multi, [](const std::optional<QList<int>> &) {}, style));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The left half of a row against the fill at its right end.
    const auto contrast = [](const QImage &img, QRect area) {
        const QRgb fill = img.pixel(area.right() - 2, area.center().y());
        return inkContrast(img, QRect(area.left(), area.top(), area.width() / 2, area.height()), fill);
    };
    one->openMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return one->menuOpen(); }, 2000));
    auto *combo = one->findChild<QComboBox *>(QStringLiteral("dropDownField"));
    const QImage list = combo->view()->viewport()->grab().toImage();
    // Row 1 ("Riverside") must reach a contrast of at least 120 in the list view.
    EXPECT_GE(contrast(list, combo->view()->visualRect(combo->model()->index(1, 0))), 120) << "list";
    combo->hidePopup();
    many->openMenu();
    ASSERT_TRUE(many->menuOpen());
    auto *row = many->findChild<QCheckBox *>(QStringLiteral("dropDownOption_1"));
    ASSERT_TRUE(row);
    // Grabs the row as its parent paints it, so the background behind the see-through row is
    // included.
    const QImage rows = row->parentWidget()->grab(row->geometry()).toImage();
    // Skips the leftmost 40 pixels, where the box sits, and 4 pixels at the top and bottom.
    EXPECT_GE(contrast(rows, rows.rect().adjusted(40, 4, 0, -4)), 120) << "rows";
}
