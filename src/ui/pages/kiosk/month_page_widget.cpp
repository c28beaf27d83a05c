/*
 * The month picker. The constructor stacks the title, the grid (3 to 6 columns, 6 px apart) and
 * the footer, then starts the first read. A tapped month is stored, and the day page opens with
 * the same origin and location.
 */
#include "ui/pages/kiosk/month_page_widget.h"

#include "ui/actions/staff_lock_request.h"
#include "ui/components/page_common.h"
#include "ui/components/varn_footer_widget.h"

#include <QLabel>
#include <QVBoxLayout>

MonthPageWidget::MonthPageWidget(std::optional<QString> originalPage, std::optional<qint64> locationId,
                                 QWidget *parent)
    : KioskGridPage(QStringLiteral("months"), 3, 6, 6, parent)
    , m_originalPage(std::move(originalPage))
    , m_locationId(locationId)
    , m_model(createModel<MonthPageModel>(this))
{
    setObjectName(QStringLiteral("MonthPage"));
    QLabel *title = styledLabel(QStringLiteral("Select the month you were born"),
                                ubuntuStyle(24, 600, TesselTheme::of(this).primaryText()), this);
    title->setObjectName(QStringLiteral("MonthPageTitle"));
    title->setAlignment(Qt::AlignCenter);
    column()->addWidget(title);
    addGrid();
    // The footer opens the staff lock, the way out of this page since back is refused on it.
    column()->addWidget(openStaffLockOnRequest(new VarnFooterWidget(wrapWithModel(m_model->varnFooterModel), this)));
    rebuild();
}

MonthPageWidget::~MonthPageWidget() = default;

QCoro::Task<QList<GridCellData>> MonthPageWidget::fetchCells()
{
    // Opened without a location, the page offers every location.
    return MonthPageModel::readMonths(m_locationId);
}

void MonthPageWidget::cellTapped(qint64 monthNo)
{
    FFRouter *router = routerForOpenPage(this);
    if (!router)
        return;
    // Stored before the push so the day page finds the month in the app state. rebuild then reads
    // the months again.
    MonthPageModel::chooseMonth(monthNo);
    rebuild();
    router->push(QStringLiteral("DayPage"), {{QStringLiteral("originalPage"), textParam(m_originalPage)},
                                             {QStringLiteral("locationId"), intParam(m_locationId)}});
}
