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

class QRCodeLocationModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    IconBarModel *iconBarModel = nullptr;
    // Absent until the locations first arrive, then 0 until one is chosen.
    std::optional<qint64> selectedLocationId;
    FormFieldController<qint64> *locationController = nullptr;
    NoDataModel *noDataModel = nullptr;

    void locationsArrived();

protected:
    void initState(QObject *view) override;
    void dispose() override;
};

// "QRCodeLocation": staff choose one of the locations with a session today
// and open its QR code.
class QRCodeLocationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QRCodeLocationWidget(bool hasLessons, QWidget *parent = nullptr);
    ~QRCodeLocationWidget() override;

    QRCodeLocationModel *model() const { return m_model.get(); }
    KioskLocationField *locationField() const { return m_form; }
    FFButtonWidget *generateButton() const { return m_generate; }
    void rebuild();

private:
    QCoro::Task<void> load(quint64 generation);
    void updateGenerateButton();
    void generate();

    bool m_hasLessons;
    TesselModelHandle<QRCodeLocationModel> m_model;
    KioskLocationField *m_form = nullptr;
    FFButtonWidget *m_generate = nullptr;
    quint64 m_generation = 0;
};
