/*
 * Base of pages whose body is a SquareGrid of buttons read asynchronously. Each rebuild starts
 * load under a new generation number. Only the latest load, on a page that still exists, shows its
 * result through showCells or showFailure. A subclass must call addGrid before its first rebuild,
 * and it supplies fetchCells and cellTapped. After the first success, resize and show events fit
 * the column count to the window again.
 */
#include "ui/pages/kiosk/kiosk_grid_page.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/read_failure.h"
#include "ui/pages/kiosk/kiosk_grid.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_utils.h"

#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>
#include <utility>

KioskGridPage::KioskGridPage(QString cells, int lowest, int highest, int mainSpacing, QWidget *parent)
    : QWidget(parent), m_cellsName(std::move(cells)), m_lowest(lowest), m_highest(highest)
{
    paintPageBackground(this);
    dropFocusOnTap(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(16);
    // Created without a parent; addGrid hands it to the scroll area.
    m_grid = new SquareGrid(6, mainSpacing);
    m_grid->setObjectName(QStringLiteral("KioskGrid"));
    connect(&FFAppState::instance(), &FFAppState::changed, this, &KioskGridPage::rebuild);
}

KioskGridPage::~KioskGridPage() = default;

void KioskGridPage::addGrid()
{
    m_progress = new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), this);
    m_progress->setObjectName(QStringLiteral("KioskGridProgress"));
    m_column->addWidget(m_progress, 1, Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("KioskGridScroll"));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeSeeThroughScroll(m_scroll);
    m_scroll->setWidget(m_grid);
    m_scroll->hide();
    m_column->addWidget(m_scroll, 1);
}

FFButtonWidget *KioskGridPage::cellButton(int i) const
{
    const QList<QWidget *> &cells = m_grid->cells();
    // An index out of range, or a cell that is not a button, gives null.
    return i >= 0 && i < cells.size() ? qobject_cast<FFButtonWidget *>(cells[i]) : nullptr;
}

void KioskGridPage::rebuild()
{
    // Raising the counter first makes every read still in flight stale.
    fireAndForget(load(++m_generation), objectName());
}

QCoro::Task<void> KioskGridPage::load(quint64 generation)
{
    // The page may be destroyed while the read is suspended, so this guard is checked before the
    // page's state is changed.
    QPointer<KioskGridPage> self(this);
    QList<GridCellData> cells;
    try {
        QCoro::Task<QList<GridCellData>> fetched = fetchCells();
        cells = co_await fetched;
    } catch (const std::exception &e) {
        // The failure is recorded even for a stale read; only the latest read shows it.
        noteReadFailure(m_cellsName, e);
        if (self && generation == m_generation)
            showFailure();
        co_return;
    }
    // A later read overtakes this one; a closed page shows nothing.
    if (!self || generation != m_generation)
        co_return;
    m_cells = cells;
    // Only a successful read marks the page as loaded, which lets resize and show events fit the
    // grid.
    m_loaded = true;
    showCells();
}

void KioskGridPage::showFailure()
{
    // Never an empty grid, nor a circle that turns for ever.
    if (!m_failed) {
        m_failed = new NoDataWidget(readFailedText(m_cellsName), nullptr, this);
        m_failed->setObjectName(QStringLiteral("KioskGridReadFailed"));
        // Inserted at the scroll area's index, so the message takes the grid's place in the
        // column.
        m_column->insertWidget(m_column->indexOf(m_scroll), m_failed, 1);
    }
    m_failed->show();
    m_readFailed = true;
    if (m_progress)
        m_progress->hide();
    if (m_scroll)
        m_scroll->hide();
}

void KioskGridPage::showCells()
{
    const QWidget *win = window();
    // Kept so that resizeEvent can tell when the window crosses the width that changes the label
    // size.
    m_labelSize = gridLabelSize(win);
    QList<QWidget *> buttons;
    const QPointer<KioskGridPage> self(this);
    for (int i = 0; i < m_cells.size(); ++i) {
        const GridCellData &c = m_cells[i];
        FFButtonWidget *b = makeGridCell(c.label, c.enabled, win, m_grid);
        b->setObjectName(QStringLiteral("KioskGridCell_%1").arg(c.value));
        if (c.enabled) {
            const qint64 value = c.value;
            // The handler holds a guard and a copy of the value, so a press after the page is gone
            // does nothing. Disabled cells get no handler.
            b->setOnPressed([self, value]() -> QCoro::Task<void> {
                if (self)
                    self->cellTapped(value);
                co_return;
            });
        }
        buttons.append(b);
    }
    m_grid->setCells(buttons);
    if (m_progress)
        m_progress->hide();
    if (m_failed)
        m_failed->hide();
    m_readFailed = false;
    if (m_scroll)
        m_scroll->show();
    fitToWindow();
}

void KioskGridPage::fitToWindow()
{
    // Measured against the top-level window, not the page itself.
    m_grid->setColumns(windowGridColumnCount(int(m_cells.size()), window(), m_lowest, m_highest));
}

void KioskGridPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_loaded)
        return;
    // Crossing 600 px of width changes the label size from 16 to 24 or back, so the buttons are
    // rebuilt. Otherwise only the column count is fitted again.
    if (gridLabelSize(window()) != m_labelSize)
        showCells();
    else
        fitToWindow();
}

void KioskGridPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window may have been resized while the page was hidden.
    if (m_loaded)
        fitToWindow();
}
