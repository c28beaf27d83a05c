/*
 * Checks the kiosk grid's helpers: how many columns let a number of square cells fill an area,
 * which label size a window's width gets, and where the square grid widget places its cells. Each
 * column case subtracts kGridHeightReserve from its window height before asking, so the heights in
 * the cases are whole windows. Every case also gives the lowest and highest column count the
 * answer may take.
 */
#include "ui/pages/kiosk/kiosk_grid.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {
// One column-count case: how many cells there are, the window's size, the column range allowed,
// and the count expected.
struct CountCase
{
    const char *label;
    int cells;
    double windowWidth;
    double windowHeight;
    int lowest;
    int highest;
    int columns;
};

void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << c.label;
}

class GridColumns : public ::testing::TestWithParam<CountCase>
{
};
}

TEST_P(GridColumns, FillsTheWindowWithSquares)
{
    const CountCase &c = GetParam();
    // The range goes in as lowest, then highest; when no count fits, the expected answer is the
    // lowest, as the without-room and no-cell cases show.
    EXPECT_EQ(gridColumnCount(c.cells, c.windowWidth, c.windowHeight - kGridHeightReserve, c.lowest, c.highest),
              c.columns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridColumns,
    ::testing::Values(CountCase{"TwelveMonthsFullHd", 12, 1920, 1080, 3, 6, 6},
                      CountCase{"ThirtyOneDaysFullHd", 31, 1920, 1080, 4, 11, 10},
                      CountCase{"ThirtyDaysFullHd", 30, 1920, 1080, 4, 11, 9},
                      CountCase{"TwentyNineDaysFullHd", 29, 1920, 1080, 4, 11, 9},
                      CountCase{"TwelveMonthsPortraitTablet", 12, 800, 1280, 3, 6, 3},
                      // No height left: every count overflows, the lowest stands.
                      CountCase{"MonthsWithoutRoom", 12, 1920, 300, 3, 6, 3},
                      CountCase{"DaysWithoutRoom", 31, 1920, 370, 4, 11, 4},
                      CountCase{"NoCells", 0, 1920, 1080, 4, 11, 4}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(GridColumnsFill, SquareAreasTakeSquareGrids)
{
    // Four cells in a square area fill it best two by two; one cell alone.
    EXPECT_EQ(gridColumnCount(4, 100, 100, 1, 4), 2);
    EXPECT_EQ(gridColumnCount(1, 100, 100, 1, 3), 1);
}

// 599 and 600 sit on either side of the width where the label size steps from 16 to 24; the two
// widgets differ only in width.
TEST(GridLabel, SizeFollowsTheWindowWidth)
{
    QWidget narrow;
    narrow.resize(599, 800);
    QWidget wide;
    wide.resize(600, 800);
    EXPECT_EQ(gridLabelSize(&narrow), 16);
    EXPECT_EQ(gridLabelSize(&wide), 24);
}

TEST(SquareGridLayout, CellsAreSquaresWithTheirSpacing)
{
    // By the arithmetic below, 6 is the gap between columns and 3 the gap between rows.
    SquareGrid grid(6, 3);
    QList<QWidget *> cells;
    // Seven cells over three columns make three rows, and the last row holds only cell 6.
    for (int i = 0; i < 7; ++i)
        cells.append(new QLabel(QString::number(i)));
    grid.setCells(cells);
    grid.setColumns(3);
    grid.resize(312, grid.heightForWidth(312));
    grid.show(); // delivers the resize
    // (312 - 2 x 6) / 3 = 100 per side; three rows with 3 between them.
    EXPECT_EQ(grid.heightForWidth(312), 3 * 100 + 2 * 3);
    EXPECT_EQ(cells[0]->geometry(), QRect(0, 0, 100, 100));
    // Cell 1 starts one side and one column gap along: 100 + 6 = 106.
    EXPECT_EQ(cells[1]->geometry(), QRect(106, 0, 100, 100));
    EXPECT_EQ(cells[3]->geometry(), QRect(0, 103, 100, 100));
    // Cell 6 opens the third row at 2 x (100 + 3) = 206.
    EXPECT_EQ(cells[6]->geometry(), QRect(0, 206, 100, 100));
}
