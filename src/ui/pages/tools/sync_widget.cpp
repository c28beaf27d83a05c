/*
 * Builds the sync page as a scrolling column: status banner, header row, paragraph, the two sync
 * buttons, the tables switch and a grid of counts. refresh redraws all of it from the model and
 * the app state. refresh is the single path that asks for table counts. Those are loaded
 * asynchronously, and a generation counter keeps stale answers from being drawn. FirstShowOpening
 * runs the model's open on first show, then refreshes and emits openingFinished. App-state changes
 * trigger a redraw only when syncInProgress flips.
 */
#include "ui/pages/tools/sync_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/actions/confirm_dialog.h"
#include "ui/components/first_show_opening.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/page_common.h"
#include "ui/components/sync_status_banner_widget.h"
#include "ui/pages/tools/tools_common.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/message_label.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"
#include "ui/tessel/tessel_utils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Shared style of both sync buttons: 130 by 40, primary colour, white title text, corners of
// radius 8.
FFButtonOptions syncButton(const TesselTheme &theme)
{
    FFButtonOptions o;
    o.width = 130;
    o.height = 40;
    o.color = theme.primary();
    o.textStyle = theme.titleSmall();
    o.textStyle.color = QColor(Qt::white);
    o.borderRadius = FFBorderRadius::circular(8);
    return o;
}
}

SyncWidget::SyncWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<SyncModel>(this))
{
    setObjectName(QStringLiteral("Sync"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    // The switch starts off, so the first refresh hides the counts and asks for none.
    m_model->showTables = false;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("SyncContent"));
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(16);

    m_banner = new SyncStatusBannerWidget(wrapWithModel(m_model->syncStatusBannerModel), content);
    column->addWidget(m_banner);
    column->addLayout(toolsHeaderRow(this, QStringLiteral("Sync")));

    m_paragraph = new QLabel(content);
    m_paragraph->setObjectName(QStringLiteral("SyncParagraph"));
    m_paragraph->setTextFormat(Qt::RichText);
    m_paragraph->setWordWrap(true);
    m_paragraph->setAlignment(Qt::AlignCenter);
    m_paragraph->setFont(ubuntuStyle(19, 400).font());
    m_paragraph->setContentsMargins(20, 0, 20, 0);
    column->addWidget(m_paragraph);

    column->addLayout(buildSyncButtons(content));
    column->addLayout(buildShowTablesRow(content));

    m_counts = new QWidget(content);
    m_counts->setObjectName(QStringLiteral("SyncTableCounts"));
    m_countsGrid = new QGridLayout(m_counts);
    m_countsGrid->setContentsMargins(20, 0, 20, 0);
    for (int c = 0; c < 3; ++c)
        m_countsGrid->setColumnStretch(c, 1);
    column->addWidget(m_counts);
    column->addStretch(1);

    // The flag is recorded before connecting, so the first changed signal is compared with the
    // state at construction.
    m_lastSyncInProgress = FFAppState::instance().syncInProgress;
    connect(&FFAppState::instance(), &FFAppState::changed, this, &SyncWidget::onAppStateChanged);
    m_opening = new FirstShowOpening(
        this, QStringLiteral("Sync opening"), [this] { return m_model->open(); },
        [this] {
            refresh();
            emit openingFinished();
        });
    // This first draw comes before open has read anything, so syncDate is still empty and the
    // paragraph says "never" until the opening's refresh.
    refresh();
}

SyncWidget::~SyncWidget() = default;

bool SyncWidget::openingDone() const
{
    return m_opening->isDone();
}

// "Data Sync" and "Full Sync".
QHBoxLayout *SyncWidget::buildSyncButtons(QWidget *content)
{
    const TesselTheme &theme = TesselTheme::of(this);
    // The lambdas hold a guarded pointer and do nothing once the page is gone.
    const QPointer<SyncWidget> self(this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *dataSync = new FFButtonWidget(
        QStringLiteral("Data Sync"), syncButton(theme),
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->onDataSync();
        },
        content);
    dataSync->setObjectName(QStringLiteral("SyncDataSync"));
    buttons->addWidget(dataSync);
    buttons->addSpacing(20);
    auto *fullSync = new FFButtonWidget(
        QStringLiteral("Full Sync"), syncButton(theme),
        [self]() -> QCoro::Task<void> {
            if (self)
                co_await self->onFullSync();
        },
        content);
    fullSync->setObjectName(QStringLiteral("SyncFullSync"));
    buttons->addWidget(fullSync);
    buttons->addStretch(1);
    return buttons;
}

// The switch that shows the tables' row counts.
QHBoxLayout *SyncWidget::buildShowTablesRow(QWidget *content)
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(20, 0, 20, 0);
    switchRow->addStretch(1);
    auto *switchLabel = styledLabel(QStringLiteral("Show Tables"), theme.bodyLarge(), content);
    switchLabel->setObjectName(QStringLiteral("SyncShowTablesLabel"));
    switchRow->addWidget(switchLabel);
    m_showTables = new ToggleSwitch(content);
    m_showTables->setObjectName(QStringLiteral("SyncShowTables"));
    switchRow->addWidget(m_showTables);
    switchRow->addStretch(1);
    // The model is updated before refresh, because refresh reads showTables to decide whether to
    // show and load the counts.
    connect(m_showTables, &QAbstractButton::toggled, this, [this](bool on) {
        m_model->showTables = on;
        refresh();
    });

    return switchRow;
}

void SyncWidget::onAppStateChanged()
{
    // A run that starts or ends redraws the page: the banner, and the counts anew.
    const bool running = FFAppState::instance().syncInProgress;
    // Other app-state changes are ignored, so unrelated updates do not reload the counts.
    if (running == m_lastSyncInProgress)
        return;
    m_lastSyncInProgress = running;
    refresh();
}

void SyncWidget::refresh()
{
    m_banner->setVisible(FFAppState::instance().syncInProgress);
    m_paragraph->setText(SyncModel::paragraphHtml(m_model->syncDate, m_model->syncLogReadFailed));
    const bool show = m_model->showTables.value_or(false);
    {
        // The blocker keeps this mirroring of the model from firing toggled and starting a nested
        // refresh.
        const QSignalBlocker block(m_showTables);
        m_showTables->setChecked(show);
    }
    m_counts->setVisible(show);
    // The counter is bumped on every refresh, even with the counts hidden. Any load still running
    // is then discarded. Example: a load starts for generation 5, and another refresh moves the
    // counter to 6; when the first answer arrives, 5 differs from 6 and it is dropped.
    ++m_countsGeneration;
    if (show) {
        m_countsPending = true;
        // The circle until the answer comes.
        clearLayout(m_countsGrid, ClearWidgets::now);
        auto *circle = new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), m_counts);
        circle->setObjectName(QStringLiteral("SyncTableCountsLoading"));
        circle->setFixedSize(50, 50);
        // The spinner spans all three columns of the grid.
        m_countsGrid->addWidget(circle, 0, 0, 1, 3, Qt::AlignCenter);
        fireAndForget(loadCounts(m_countsGeneration), QStringLiteral("Sync table counts"));
    } else {
        m_countsPending = false;
    }
    update();
}

QCoro::Task<void> SyncWidget::loadCounts(int generation)
{
    QPointer<SyncWidget> self(this);
    QCoro::Task<std::optional<QList<GetTableCountsRow>>> read = SyncModel::tableCounts();
    const std::optional<QList<GetTableCountsRow>> rows = co_await read;
    // Only the answer to the latest redraw is shown.
    if (!self || generation != m_countsGeneration || !m_model->showTables.value_or(false))
        co_return;
    if (!rows) {
        // Counts that could not be read are no empty tables.
        clearLayout(m_countsGrid, ClearWidgets::now);
        auto *failed = new MessageLabel(TesselTheme::of(this).bodyMedium(), m_counts);
        failed->setText(SyncModel::countsReadFailedText());
        failed->setObjectName(QStringLiteral("SyncTableCountsReadFailed"));
        m_countsGrid->addWidget(failed, 0, 0, 1, 3, Qt::AlignCenter);
        // Failure ends the pending state and emits countsShown just as success does, so anything
        // waiting on the counts is released either way.
        m_countsPending = false;
        emit countsShown();
        co_return;
    }
    showCounts(*rows);
}

// Each table becomes one grid row holding an icon, the name and the record count in columns 0 to
// 2. Object names carry the row index from 0. An empty list leaves the grid empty.
void SyncWidget::showCounts(const QList<GetTableCountsRow> &rows)
{
    clearLayout(m_countsGrid, ClearWidgets::now);
    const TesselTheme &theme = TesselTheme::of(this);
    int r = 0;
    for (const GetTableCountsRow &row : rows) {
        auto *icon = new QLabel(m_counts);
        icon->setObjectName(QStringLiteral("SyncTableRow%1Icon").arg(r));
        icon->setPixmap(TesselIcon::solid(0xF1C0, 24).pixmap(theme.primaryText(), devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        auto *name = styledLabel(row.tableName(), theme.bodyMedium(), m_counts);
        name->setObjectName(QStringLiteral("SyncTableRow%1Name").arg(r));
        auto *count = styledLabel(QString::number(row.recordCount()), theme.bodyMedium(), m_counts);
        count->setObjectName(QStringLiteral("SyncTableRow%1Count").arg(r));
        m_countsGrid->addWidget(icon, r, 0);
        m_countsGrid->addWidget(name, r, 1);
        m_countsGrid->addWidget(count, r, 2);
        ++r;
    }
    m_countsPending = false;
    emit countsShown();
}

QCoro::Task<void> SyncWidget::onDataSync()
{
    QPointer<SyncWidget> self(this);
    // The model is guarded separately, because the page may survive while its model is gone.
    QPointer<SyncModel> model(m_model.get());
    QCoro::Task<void> synced = m_model->dataSync();
    co_await synced;
    if (self && model)
        refresh();
}

QCoro::Task<void> SyncWidget::onFullSync()
{
    QPointer<SyncWidget> self(this);
    // Nothing is synced unless the dialog returns true. Cancelling, or the page closing during the
    // dialog, ends the action here.
    QCoro::Task<bool> asked = ConfirmDialog::ask(this, QStringLiteral("FullSyncDialog"), SyncTexts::kWarningTitle,
        SyncTexts::kWarning, QStringLiteral("Cancel"), QStringLiteral("Confirm"));
    const bool yes = co_await asked;
    if (!self || !yes)
        co_return;
    QCoro::Task<void> synced = m_model->fullSync();
    co_await synced;
    if (self)
        refresh();
}
