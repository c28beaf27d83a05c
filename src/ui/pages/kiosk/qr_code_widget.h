#pragma once

#include "ui/pages/kiosk/qr_code_model.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;
class QrCodeView;

// "QRCode": the location's QR code for the students' companion app, which
// leads it to the landing page with the location and today's date. Only the
// staff lock (the footer banner) leaves it.
class QRCodeWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QRCodeWidget(std::optional<qint64> locationId, QWidget *parent = nullptr);
    ~QRCodeWidget() override;

    QRCodeModel *model() const { return m_model.get(); }
    bool loaded() const { return m_code != nullptr; }
    QString locationTitle() const;
    QrCodeView *codeView() const { return m_code; }
    // The payload the code carries (taken when the page was built).
    const QString &payload() const { return m_payload; }

private:
    QCoro::Task<void> load();
    void showLocation(const std::optional<QString> &locationName);

    std::optional<qint64> m_locationId;
    QString m_payload;
    TesselModelHandle<QRCodeModel> m_model;
    QWidget *m_progress = nullptr;
    QWidget *m_body = nullptr; // the scrolling body, shown once the name is read
    QVBoxLayout *m_column = nullptr; // its column
    QLabel *m_title = nullptr;
    QrCodeView *m_code = nullptr;
};
