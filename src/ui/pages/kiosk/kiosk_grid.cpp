/*
 * Sizes and builds the birth-date grids. gridColumnCount scores each allowed column count by how
 * much of the area its square cells cover, and windowGridColumnCount gives it the window minus the
 * reserved height. SquareGrid lays the given widgets out in rows of that count, with a side that
 * depends on its width. setCells and setColumns call updateGeometry, so layouts ask heightForWidth
 * again.
 */
#include "ui/pages/kiosk/kiosk_grid.h"

#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_theme.h"

#include <QResizeEvent>
#include <cmath>

// Example: 12 cells in 400 by 300, counts 3 to 6. Four columns give 3 rows of 95.5 px covering 400
// by 298.5, a fill of 0.995, which beats 3 columns (0.559), 5 (0.792) and 6 (0.431). If no count
// is accepted, lowest is returned.
int gridColumnCount(int cellCount, double width, double height, int lowest, int highest)
{
    int best = lowest;
    double bestFill = 0;
    for (int c = lowest; c <= highest; ++c) {
        const double r = std::ceil(double(cellCount) / c);
        const double gw = (c - 1) * 6.0;
        const double gh = (r - 1) * 6.0;
        const double cw = (width - gw) / c;
        const double ch = (height - gh) / r;
        const double s = cw < ch ? cw : ch;
        const double uh = s * r + gh;
        const double uw = c * s + gw;
        if (std::isnan(uh) || uh > height)
            continue;
        const double f = uw * uh / (width * height);
        if (f > bestFill) {
            best = c;
            bestFill = f;
        }
    }
    return best;
}

int windowGridColumnCount(int cellCount, const QWidget *window, int lowest, int highest)
{
    if (!window)
        return lowest;
    // An 800 px high window leaves 430 px for the grid.
    return gridColumnCount(cellCount, window->width(), window->height() - kGridHeightReserve, lowest, highest);
}

double gridLabelSize(const QWidget *window)
{
    return window && window->width() >= 600 ? 24 : 16;
}

SquareGrid::SquareGrid(int crossSpacing, int mainSpacing, QWidget *parent)
    : QWidget(parent), m_crossSpacing(crossSpacing), m_mainSpacing(mainSpacing)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes parent layouts call heightForWidth, so the grid's height follows the width it is
    // given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SquareGrid::setCells(const QList<QWidget *> &cells)
{
    for (QWidget *old : std::as_const(m_cells)) {
        old->hide();
        // A cell may be inside its own tap handler.
        old->deleteLater();
    }
    m_cells = cells;
    for (QWidget *cell : std::as_const(m_cells)) {
        cell->setParent(this);
        cell->show();
    }
    place();
    updateGeometry();
}

void SquareGrid::setColumns(int columns)
{
    // At least one column, which also keeps rows() and cellSideFor from dividing by zero.
    columns = qMax(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    place();
    updateGeometry();
}

int SquareGrid::rows() const
{
    // Rounds up: 12 cells in 5 columns make 3 rows.
    return int((m_cells.size() + m_columns - 1) / m_columns);
}

double SquareGrid::cellSideFor(int width) const
{
    // The width minus the gaps between columns, split evenly: 400 px, 4 columns and 6 px gaps give
    // (400 - 18) / 4 = 95.5. Never below zero.
    return qMax(0.0, double(width - (m_columns - 1) * m_crossSpacing) / m_columns);
}

int SquareGrid::heightForWidth(int width) const
{
    const int r = rows();
    if (r == 0)
        return 0;
    // Three rows of 95.5 with 6 px between them need 298.5, rounded up to 299. With no cells the
    // height is 0.
    return int(std::ceil(r * cellSideFor(width) + (r - 1) * m_mainSpacing));
}

QSize SquareGrid::sizeHint() const
{
    const int w = m_columns * 100 + (m_columns - 1) * m_crossSpacing;
    return {w, heightForWidth(w)};
}

void SquareGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void SquareGrid::place()
{
    const double side = cellSideFor(width());
    for (int i = 0; i < m_cells.size(); ++i) {
        const int row = i / m_columns;
        const int col = i % m_columns;
        const QRectF cell(col * (side + m_crossSpacing), row * (side + m_mainSpacing), side, side);
        m_cells[i]->setGeometry(cell.toRect());
    }
}

FFButtonWidget *makeGridCell(const QString &text, bool enabled, const QWidget *window, QWidget *parent)
{
    const TesselTheme &theme = TesselTheme::of(parent);
    FFButtonOptions options;
    TextStyle label = theme.titleSmall();
    label.fontFamily = QStringLiteral("Ubuntu");
    label.color = QColor(Qt::white);
    label.fontSize = gridLabelSize(window);
    options.textStyle = label;
    options.elevation = 3;
    options.color = theme.accent1();
    options.disabledColor = QColor(0xFFBDB3B3);
    options.borderRadius = FFBorderRadius::circular(8);
    auto *cell = new FFButtonWidget(text, options, {}, parent);
    cell->setEnabled(enabled);
    return cell;
}
