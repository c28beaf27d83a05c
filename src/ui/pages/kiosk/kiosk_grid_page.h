#pragma once

#include "ui/pages/kiosk/grid_cell_data.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class FFButtonWidget;
class NoDataWidget;
class QScrollArea;
class QVBoxLayout;
class SquareGrid;

// A page of the touchscreen way in whose body is a grid of square buttons
// that fills the window. It reads its cells anew at every notification of the
// app state; a progress circle stands in for the grid until the first cells
// arrive, and only the answer to the latest read is shown. A read that
// failed says so in the grid's place ("The <cells> could not be read.").
class KioskGridPage : public QWidget
{
    Q_OBJECT

public:
    ~KioskGridPage() override;

    SquareGrid *grid() const { return m_grid; }
    bool loaded() const { return m_loaded; }
    // The latest read failed: its failure is shown in the grid's place.
    bool readFailed() const { return m_readFailed; }
    const QList<GridCellData> &cellData() const { return m_cells; }
    // The button of cell i (null when there is none).
    FFButtonWidget *cellButton(int i) const;
    // Reads the cells again.
    void rebuild();

protected:
    // `cells` names what the buttons are ("months"), for a read that failed.
    KioskGridPage(QString cells, int lowest, int highest, int mainSpacing, QWidget *parent);
    // The column holding, in order, what the page puts above the grid, the
    // grid, and what it puts below.
    QVBoxLayout *column() const { return m_column; }
    // Adds the grid (with its progress circle) to the column.
    void addGrid();

    // The cells; must not touch the page once it has suspended.
    virtual QCoro::Task<QList<GridCellData>> fetchCells() = 0;
    virtual void cellTapped(qint64 value) = 0;

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> load(quint64 generation);
    void showCells();
    void showFailure();
    void fitToWindow();

    QString m_cellsName;
    int m_lowest;
    int m_highest;
    QVBoxLayout *m_column = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_progress = nullptr;
    NoDataWidget *m_failed = nullptr;
    SquareGrid *m_grid = nullptr;
    QList<GridCellData> m_cells;
    bool m_loaded = false;
    bool m_readFailed = false;
    quint64 m_generation = 0;
    double m_labelSize = 0;
};
