#pragma once

#include "ui/pages/kiosk/kiosk_grid_page.h"
#include "ui/pages/kiosk/month_page_model.h"
#include "ui/tessel/tessel_model.h"

#include <optional>

// "MonthPage": the month of birth, first step of the touchscreen way in.
// Months in which nobody who can check in now was born are grey.
class MonthPageWidget : public KioskGridPage
{
    Q_OBJECT

public:
    MonthPageWidget(std::optional<QString> originalPage, std::optional<qint64> locationId, QWidget *parent = nullptr);
    ~MonthPageWidget() override;

    MonthPageModel *model() const { return m_model.get(); }
    const std::optional<QString> &originalPage() const { return m_originalPage; }
    const std::optional<qint64> &locationId() const { return m_locationId; }

protected:
    QCoro::Task<QList<GridCellData>> fetchCells() override;
    void cellTapped(qint64 monthNo) override;

private:
    std::optional<QString> m_originalPage;
    std::optional<qint64> m_locationId;
    TesselModelHandle<MonthPageModel> m_model;
};
