/*
 * Declares the location QR code page. Its field and button exist only when it is built with
 * lessons, and a generation counter discards outdated location reads.
 */
#pragma once

#include "ui/components/kiosk_location_field.h"
#include "ui/pages/kiosk/qr_code_location_model.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class FFButtonWidget;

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
    // Raised by each rebuild; load compares its own number with it to drop stale reads.
    quint64 m_generation = 0;
};
