#pragma once

#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class FFButtonWidget;
class IconBarModel;
class KioskLocationField;
class NoDataModel;
class VarnFooterModel;

class SelfCheckInModesModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    IconBarModel *iconBarModel = nullptr;
    // Absent until the locations first arrive, then 0 until one is chosen.
    std::optional<qint64> selectedLocationId;
    FormFieldController<qint64> *locationController = nullptr;
    NoDataModel *noDataModel = nullptr;
    VarnFooterModel *varnFooterModel = nullptr;

    // The first build with locations: 0 unless chosen, and the controller.
    void locationsArrived();

protected:
    void initState(QObject *view) override;
    void dispose() override;
};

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
