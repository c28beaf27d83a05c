#pragma once

#include "ui/components/kiosk_location_field.h"
#include "ui/pages/kiosk/self_check_in_modes_model.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class FFButtonWidget;

// "SelfCheckInModes": staff choose the location and the way students identify
// themselves: the camera scan, the external barcode scanner or the birth-date
// pickers. Every later kiosk page carries the location on.
class SelfCheckInModesWidget : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { scan, externalScanner, touchscreen };

    explicit SelfCheckInModesWidget(bool hasLessons, QWidget *parent = nullptr);
    ~SelfCheckInModesWidget() override;

    SelfCheckInModesModel *model() const { return m_model.get(); }
    KioskLocationField *locationField() const { return m_form; }
    FFButtonWidget *modeButton(Mode mode) const;
    void rebuild();

private:
    QCoro::Task<void> load(quint64 generation);
    void open(Mode mode);

    bool m_hasLessons;
    TesselModelHandle<SelfCheckInModesModel> m_model;
    KioskLocationField *m_form = nullptr;
    FFButtonWidget *m_buttons[3] = {nullptr, nullptr, nullptr};
    quint64 m_generation = 0;
};
