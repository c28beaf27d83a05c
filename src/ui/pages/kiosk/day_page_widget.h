#pragma once

#include "ui/pages/kiosk/day_page_model.h"
#include "ui/pages/kiosk/kiosk_grid_page.h"
#include "ui/tessel/tessel_model.h"

#include <functional>
#include <optional>

class TesselIconButton;

// "DayPage": the day of birth in the month chosen before (the app state's
// month). Days on which nobody who can check in now was born are grey.
class DayPageWidget : public KioskGridPage
{
    Q_OBJECT

public:
    DayPageWidget(std::optional<QString> originalPage, std::optional<qint64> locationId, QWidget *parent = nullptr);
    ~DayPageWidget() override;

    DayPageModel *model() const { return m_model.get(); }
    TesselIconButton *backButton() const { return m_back; }

protected:
    QCoro::Task<QList<GridCellData>> fetchCells() override;
    void cellTapped(qint64 day) override;

private:
    void goBack();

    std::optional<QString> m_originalPage;
    std::optional<qint64> m_locationId;
    TesselModelHandle<DayPageModel> m_model;
    TesselIconButton *m_back = nullptr;
};

// The chevron at the top left of the day and profile pages.
TesselIconButton *makeKioskBackButton(QWidget *page, double radius, std::function<void()> onPressed);
