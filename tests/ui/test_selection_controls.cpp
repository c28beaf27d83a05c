#include "ui/tessel/tessel_choice_chips.h"
#include "ui/tessel/tessel_drop_down.h"
#include "ui/tessel/tessel_radio_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
TesselDropDownStyle dropStyle()
{
    TesselDropDownStyle s;
    s.hintText = QStringLiteral("Select...");
    s.textStyle = TesselTheme::light().bodyMedium();
    s.borderColor = TesselTheme::light().primary();
    s.margin = QMargins(12, 4, 8, 4);
    return s;
}

class SelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.resize(500, 400);
        new QVBoxLayout(&host);
    }
    template<typename W>
    W *add(W *w)
    {
        host.layout()->addWidget(w);
        host.show();
        return w;
    }
    QWidget host;
};
}

// ---- drop-down, single ----

TEST_F(SelectionTest, OptionsWithoutLabelsShowTheirOwnText)
{
    FormFieldController<int> ctrl;
    auto *dd = add(new TesselDropDown<int>({1, 2, 3}, {QStringLiteral("A"), QStringLiteral("B")}, &ctrl,
                                           [](const std::optional<int> &) {}, dropStyle()));
    EXPECT_EQ(dd->menuLabels(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("3")}));
}

TEST_F(SelectionTest, ValueNotAmongOptionsShowsTheHintAndChoosingReportsIt)
{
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
    emit combo->activated(1); // the user picks "B"
    EXPECT_EQ(reported, (QList<std::optional<int>>{2}));
    EXPECT_EQ(dd->displayedText(), QStringLiteral("B"));

    emit combo->activated(1); // the same again
    EXPECT_EQ(reported.size(), 1);
}

// ---- drop-down, multi ----

TEST_F(SelectionTest, MultiSelectShowsOptionOrderAndKeepsTickOrder)
{
    FormListFieldController<QString> ctrl;
    QList<std::optional<QStringList>> reported;
    const QStringList opts{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    auto *dd = add(new TesselDropDown<QString>(opts, {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")},
                                               &ctrl, [&](const std::optional<QStringList> &v) { reported << v; },
                                               dropStyle()));
    EXPECT_TRUE(dd->showingHint());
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
    EXPECT_EQ(*ctrl.value(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(dd->displayedText(), QStringLiteral("Alpha, Beta"));
    EXPECT_TRUE(rowA->isChecked());

    QTest::mouseClick(rowB, Qt::LeftButton);
    EXPECT_EQ(*ctrl.value(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(reported.size(), 4);
}

TEST_F(SelectionTest, MultiSelectWhoseFirstValueIsUnknownShowsTheHint)
{
    FormListFieldController<QString> ctrl;
    ctrl.setValue(QStringList{QStringLiteral("Z"), QStringLiteral("A")});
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
    auto *r = add(new TesselRadioButton({}, &ctrl, [](const std::optional<QString> &) {}, radioStyle()));
    EXPECT_EQ(r->shownOptions(), QStringList{QStringLiteral("[Option]")});
}

TEST_F(SelectionTest, RadioTapChoosesAndTappingTheChosenOneAgainReportsNothing)
{
    FormFieldController<QString> ctrl(QStringLiteral("Off"));
    QStringList reported;
    auto *r = add(new TesselRadioButton({QStringLiteral("On"), QStringLiteral("Off")}, &ctrl,
                                        [&](const std::optional<QString> &v) { reported << v.value_or(QString()); },
                                        radioStyle()));
    RadioButton *on = r->findChild<RadioButton *>(QStringLiteral("radioOption_On"));
    ASSERT_NE(on, nullptr);
    ASSERT_TRUE(on->isVisible());
    EXPECT_EQ(on->size(), QSize(140, 32));
    EXPECT_TRUE(r->button(QStringLiteral("Off"))->chosen());
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_EQ(reported, QStringList{QStringLiteral("On")});
    EXPECT_TRUE(on->chosen());
    EXPECT_FALSE(r->button(QStringLiteral("Off"))->chosen());
    QTest::mouseClick(on, Qt::LeftButton);
    EXPECT_EQ(reported.size(), 1);
    EXPECT_TRUE(on->chosen());
}

// ---- choice chips ----

namespace {
TesselChoiceChipsStyle chipsStyle()
{
    TesselChoiceChipsStyle s;
    s.selectedChipStyle.backgroundColor = TesselTheme::light().primary();
    s.unselectedChipStyle.backgroundColor = TesselTheme::light().secondaryBackground();
    s.chipSpacing = 1000;
    s.rowSpacing = 10;
    return s;
}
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
    add(new TesselChoiceChips(chips(), &ctrl, [&](const QStringList &v) { reported << v; }, chipsStyle(), false));
    EXPECT_TRUE(reported.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0], QStringList{QStringLiteral("Booked")});
}

TEST_F(SelectionTest, InitialisedChipsReportNothingUntilATap)
{
    FormFieldController<QStringList> ctrl(QStringList{QStringLiteral("Booked")});
    QList<QStringList> reported;
    auto *c = add(new TesselChoiceChips(chips(), &ctrl, [&](const QStringList &v) { reported << v; }, chipsStyle(), true));
    QCoreApplication::processEvents();
    EXPECT_TRUE(reported.isEmpty());

    TesselChip *attended = c->findChild<TesselChip *>(QStringLiteral("chip_Attended"));
    ASSERT_NE(attended, nullptr);
    ASSERT_TRUE(attended->isVisible());
    QTest::mouseClick(attended, Qt::LeftButton);
    EXPECT_EQ(*ctrl.value(), (QStringList{QStringLiteral("Booked"), QStringLiteral("Attended")}));
    EXPECT_TRUE(attended->isOn());
    QTest::mouseClick(c->chip(QStringLiteral("Booked")), Qt::LeftButton);
    EXPECT_EQ(*ctrl.value(), QStringList{QStringLiteral("Attended")});
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported.last(), QStringList{QStringLiteral("Attended")});
    // A chip spacing of 1000 puts one chip on each line.
    EXPECT_LT(c->chip(QStringLiteral("Booked"))->y(), attended->y());
}
