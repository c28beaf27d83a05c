/*
 * Shows the schools from SchoolSelectModel as tiles in a staggered grid inside a scroll area, with
 * a spinner until the first read answers. The constructor starts a reload and starts one again on
 * each app state notification. A reload that answers resets the column count and lays the tiles
 * out afresh, while a resize lays them out again only when the column count changes. A tap on a
 * tile makes its school current and goes to Home.
 */
#include "ui/pages/main/school_select_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/business_functions.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/network_image.h"
#include "ui/components/no_data_widget.h"
#include "ui/components/page_common.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_tap_frame.h"
#include "ui/tessel/tessel_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
constexpr int kGap = 10;
constexpr int kTileWidth = 120;
const QString kBuiltInLogo = QStringLiteral(":/images/Varn_icon_PANTONE_716.png");

// One school: id, name and logo; a tap chooses it.
class SchoolTile : public TesselTapFrame
{
public:
    SchoolTile(const QrySchoolSelectRow &row, const QColor &border, QWidget *parent)
        : TesselTapFrame(parent)
        , m_row(row)
    {
        // The id in the object name is what tileBorder searches the grid for.
        setObjectName(QStringLiteral("SchoolTile_%1").arg(row.clientId()));
        setFixedWidth(kTileWidth);
        const TesselTheme &theme = TesselTheme::of(this);
        // The selector names this tile alone, so the border and background do not reach the labels
        // inside it.
        setStyleSheet(QStringLiteral("#%1 { background: %2; border: 3px solid %3; border-radius: 8px; }")
                          .arg(objectName(), theme.secondaryBackground().name(), border.name()));
        // Kept for tileBorder, which reads it back after a cast.
        border_ = border;
        castShadow(this, 6);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(8, 8, 8, 8);
        auto *id = new QLabel(QString::number(row.clientId()), this);
        id->setObjectName(QStringLiteral("SchoolTileId"));
        id->setAlignment(Qt::AlignCenter);
        column->addWidget(id);
        auto *name = new QLabel(row.clientName(), this);
        name->setObjectName(QStringLiteral("SchoolTileName"));
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        name->setFont(theme.titleSmall().font());
        column->addWidget(name);
        m_logo = new QLabel(this);
        m_logo->setObjectName(QStringLiteral("SchoolTileLogo"));
        m_logo->setFixedSize(80, 80);
        m_logo->setAlignment(Qt::AlignCenter);
        // The built-in logo shows at once; when the row has a logo address, the network image
        // replaces it once it loads.
        m_logo->setPixmap(QPixmap(kBuiltInLogo).scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        column->addWidget(m_logo, 0, Qt::AlignHCenter);
        const QString address = emptyIfNull(row.companyLogoUrl());
        if (!address.isEmpty())
            fireAndForget(loadLogo(address), QStringLiteral("SchoolTile logo"));
    }

    QColor border_;

protected:
    void whenTapped() override
    {
        // The row is copied and the parent held by a guarded pointer before chooseSchool sends its
        // notification; when the parent is gone the router comes from FFRouter::instance()
        // instead.
        QPointer<QWidget> page(parentWidget());
        const QrySchoolSelectRow row = m_row;
        chooseSchool(row);
        if (FFRouter *r = page ? FFRouter::of(page) : FFRouter::instance())
            r->go(QStringLiteral("Home"));
    }

private:
    QCoro::Task<void> loadLogo(QString address)
    {
        // The label can be deleted while the image loads, so the guarded pointer is checked before
        // use, and a null picture leaves the built-in logo in place.
        QPointer<QLabel> logo(m_logo);
        const QPixmap picture = co_await loadNetworkImage(address, QSize(80, 80), ImageFit::inside);
        if (logo && !picture.isNull())
            logo->setPixmap(picture.scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    QrySchoolSelectRow m_row;
    QLabel *m_logo = nullptr;
};
}

SchoolSelectWidget::SchoolSelectWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<SchoolSelectModel>(this))
{
    setObjectName(QStringLiteral("SchoolSelect"));
    const TesselTheme &theme = TesselTheme::of(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);

    auto *title = new QLabel(QStringLiteral("Select your school"), this);
    title->setObjectName(QStringLiteral("SchoolSelectTitle"));
    title->setFont(theme.headlineMedium().font());
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *line = new QLabel(QStringLiteral("Application Settings will be applied"), this);
    line->setObjectName(QStringLiteral("SchoolSelectSubtitle"));
    line->setFont(theme.bodyMedium().font());
    column->addWidget(line, 0, Qt::AlignHCenter);

    auto *panel = new QWidget(this);
    // The panel stacks the spinner, shown first, and the scroll area; layoutTiles switches to the
    // scroll area once rows exist.
    m_panel = new QStackedLayout(panel);
    auto *spinnerBox = new QWidget(panel);
    auto *spinnerLayout = new QVBoxLayout(spinnerBox);
    m_spinner = new MyCircularProgressIndicator(50, 50, theme.primary(), spinnerBox);
    m_spinner->setObjectName(QStringLiteral("SchoolSelectSpinner"));
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_panel->addWidget(spinnerBox);
    m_scroll = new QScrollArea(panel);
    m_scroll->setObjectName(QStringLiteral("SchoolSelectScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_panel->addWidget(m_scroll);
    column->addWidget(panel, 1);

    // Every notification reads the schools again (a sync may have changed them).
    connect(&FFAppState::instance(), &FFAppState::changed, this,
        [this] { fireAndForget(reload(), QStringLiteral("SchoolSelect reload")); });
    fireAndForget(reload(), QStringLiteral("SchoolSelect reload"));
}

SchoolSelectWidget::~SchoolSelectWidget() = default;

int SchoolSelectWidget::columnsForWidth(int width)
{
    // A width of 599 gives 2 columns, and 600 gives 4.
    return width >= 600 ? 4 : 2;
}

const QList<QrySchoolSelectRow> &SchoolSelectWidget::schools() const
{
    // Returned while no read has answered, so callers always get a valid reference.
    static const QList<QrySchoolSelectRow> none;
    return m_model->rows ? *m_model->rows : none;
}

QColor SchoolSelectWidget::tileBorder(qint64 clientId) const
{
    // Before the first layout there is no grid, so the colour is invalid.
    if (!m_grid)
        return {};
    auto *tile = m_grid->findChild<QFrame *>(QStringLiteral("SchoolTile_%1").arg(clientId));
    // Within this file only SchoolTile sets a SchoolTile_<id> name, which is what the cast relies
    // on.
    return tile ? static_cast<SchoolTile *>(tile)->border_ : QColor();
}

QCoro::Task<void> SchoolSelectWidget::reload()
{
    QPointer<SchoolSelectWidget> self(this);
    QCoro::Task<bool> reading = m_model->reload();
    // The page is not laid out again when the read was overtaken or the page was deleted during
    // the wait.
    if (!co_await reading || !self)
        co_return;
    // Zeroing the count makes layoutTiles rebuild even when the width gives the same number of
    // columns, so new rows show.
    m_columns = 0;
    layoutTiles();
    emit schoolsLoaded();
}

void SchoolSelectWidget::layoutTiles()
{
    // Nothing is laid out until a read has answered; the spinner stays.
    if (!m_model->rows)
        return;
    const int columns = columnsForWidth(width());
    // A resize that keeps the column count keeps the current grid.
    if (columns == m_columns && m_grid)
        return;
    m_columns = columns;
    const TesselTheme &theme = TesselTheme::of(this);
    const qint64 current = FFAppState::instance().clientId();

    // Each tile goes to the shortest column so far: a staggered grid.
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("SchoolSelectGrid"));
    auto *row = new QHBoxLayout(grid);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    row->addStretch(1);
    QList<QVBoxLayout *> cols;
    QList<int> heights;
    for (int i = 0; i < columns; ++i) {
        auto *c = new QVBoxLayout;
        c->setSpacing(kGap);
        row->addLayout(c);
        cols.append(c);
        heights.append(0);
    }
    row->addStretch(1);
    if (m_model->readFailed) {
        // A read that failed is no account without schools.
        auto *failed = new NoDataWidget(SchoolSelectModel::readFailedText(), nullptr, grid);
        failed->setObjectName(QStringLiteral("SchoolSelectReadFailed"));
        // After a failed read rows is empty, so the notice stands alone in the first column.
        cols.first()->addWidget(failed);
    }
    for (const QrySchoolSelectRow &school : *m_model->rows) {
        const QColor border = school.clientId() == current ? theme.primary() : theme.tertiary();
        auto *tile = new SchoolTile(school, border, grid);
        // With heights 0 and 0 the first tile goes to column 0; if its hint is 150, the heights
        // become 160 and 0, and the second tile goes to column 1. min_element picks the first of
        // equal heights.
        const int shortest = int(std::min_element(heights.begin(), heights.end()) - heights.begin());
        cols[shortest]->addWidget(tile);
        heights[shortest] += tile->sizeHint().height() + kGap;
    }
    for (QVBoxLayout *c : cols)
        c->addStretch(1);
    // The old grid leaves the scroll area before the new one is set, and is deleted only once
    // control is back in the event loop.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(grid);
    m_grid = grid;
    if (old)
        old->deleteLater();
    m_panel->setCurrentWidget(m_scroll);
}

void SchoolSelectWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTiles();
}

void SchoolSelectWidget::mousePressEvent(QMouseEvent *event)
{
    // A press on the page takes focus from whichever widget holds it before the base handling
    // runs.
    if (QWidget *f = focusWidget())
        f->clearFocus();
    QWidget::mousePressEvent(event);
}
