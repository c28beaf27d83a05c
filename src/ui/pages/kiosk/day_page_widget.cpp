/*
 * Builds the day-of-birth grid page and the kiosk back chevron. The page hands its location to the
 * model for the cells; a tap stores the day in the app state, rebuilds the grid and pushes
 * "SelectProfile" with the page's originalPage and location, while the chevron goes to "MonthPage"
 * with the location alone.
 */
#include "ui/pages/kiosk/day_page_widget.h"

#include "ui/components/page_common.h"
#include "ui/tessel/tessel_icon_button.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

TesselIconButton *makeKioskBackButton(QWidget *page, double radius, std::function<void()> onPressed)
{
    const TesselTheme &theme = TesselTheme::of(page);
    TesselIconButton::Style style;
    style.buttonSize = 50;
    style.fillColor = theme.primaryBackground();
    style.borderRadius = radius;
    // A press that arrives after the page is gone does nothing, so onPressed, which may use the
    // page, never runs for a destroyed page.
    const QPointer<QWidget> guard(page);
    auto *back = new TesselIconButton(
        TesselIcon::solid(0xF053, 50, theme.primaryText()),
        [guard, onPressed]() -> QCoro::Task<void> {
            if (guard)
                onPressed();
            co_return;
        },
        style, page);
    back->setObjectName(QStringLiteral("KioskBack"));
    return back;
}

DayPageWidget::DayPageWidget(std::optional<QString> originalPage, std::optional<qint64> locationId, QWidget *parent)
    : KioskGridPage(QStringLiteral("days"), 4, 11, 3, parent)
    , m_originalPage(std::move(originalPage))
    , m_locationId(locationId)
    , m_model(createModel<DayPageModel>(this))
{
    setObjectName(QStringLiteral("DayPage"));
    m_back = makeKioskBackButton(this, 0, [this] { goBack(); });
    column()->addWidget(m_back, 0, Qt::AlignLeft);
    QLabel *title = styledLabel(QStringLiteral("Select the date you\nwere born"),
                                ubuntuStyle(24, 600, TesselTheme::of(this).primaryText()), this);
    title->setObjectName(QStringLiteral("DayPageTitle"));
    title->setAlignment(Qt::AlignCenter);
    column()->addWidget(title);
    addGrid();
    rebuild();
}

DayPageWidget::~DayPageWidget() = default;

QCoro::Task<QList<GridCellData>> DayPageWidget::fetchCells()
{
    return DayPageModel::readDays(m_locationId);
}

void DayPageWidget::cellTapped(qint64 day)
{
    FFRouter *router = routerForOpenPage(this);
    // With no router for the page a tap changes nothing, not even the chosen day.
    if (!router)
        return;
    DayPageModel::chooseDay(day);
    rebuild();
    // Pushed, not gone to, so the day page stays beneath the profile list.
    router->push(QStringLiteral("SelectProfile"), {{QStringLiteral("originalPage"), textParam(m_originalPage)},
                                                   {QStringLiteral("locationId"), intParam(m_locationId)}});
}

void DayPageWidget::goBack()
{
    // The page reached this way has no originalPage: a check-in begun from
    // it returns the kiosk to the month page.
    if (FFRouter *router = routerForOpenPage(this))
        router->go(QStringLiteral("MonthPage"), {{QStringLiteral("locationId"), intParam(m_locationId)}});
}
