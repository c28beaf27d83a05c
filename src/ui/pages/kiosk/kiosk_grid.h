#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

class FFButtonWidget;

// Bounds of the column count of the birth-date grids.
constexpr int kMonthGridLowest = 3;
constexpr int kMonthGridHighest = 6;
constexpr int kDayGridLowest = 4;
constexpr int kDayGridHighest = 11;
// What the window's height keeps for the rest of the page.
constexpr double kGridHeightReserve = 370;

// The column count whose square cells fill the most of a `width` by `height`
// area (6 between cells both ways), trying `lowest` to `highest`; a tie keeps
// the lower count, and a count whose cells overflow the height is skipped.
int gridColumnCount(int cellCount, double width, double height, int lowest, int highest);
// The same for an application window: the height less what the page keeps.
int windowGridColumnCount(int cellCount, const QWidget *window, int lowest, int highest);
// Label size of the grid cells: 24 from a window width of 600, else 16.
double gridLabelSize(const QWidget *window);

// Square cells in rows of `columns`, as wide as the grid allows; its height
// follows its width, so it sits in a scroll area.
class SquareGrid : public QWidget
{
    Q_OBJECT

public:
    SquareGrid(int crossSpacing, int mainSpacing, QWidget *parent = nullptr);

    // Takes the cells over; the previous ones go.
    void setCells(const QList<QWidget *> &cells);
    const QList<QWidget *> &cells() const { return m_cells; }
    void setColumns(int columns);
    int columns() const { return m_columns; }
    // Side of one cell at the current width.
    double cellSide() const { return cellSideFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    double cellSideFor(int width) const;
    int rows() const;
    void place();

    int m_crossSpacing;
    int m_mainSpacing;
    int m_columns = 1;
    QList<QWidget *> m_cells;
};

// One cell of a birth-date grid: the label in white on `accent1`, grey when
// disabled; `enabled` false leaves it without an action.
FFButtonWidget *makeGridCell(const QString &label, bool enabled, const QWidget *window, QWidget *parent);
