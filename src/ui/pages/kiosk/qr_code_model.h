#pragma once

#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class CompanyLogoModel;
class VarnFooterModel;

// The QR code page's state: what the code carries and the location's name.
class QRCodeModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    CompanyLogoModel *companyLogoModel = nullptr;
    VarnFooterModel *varnFooterModel = nullptr;

    // The code's payload: the location and today's date for the companion app.
    static QString payloadFor(std::optional<qint64> locationId);
    // The location's name; none when it has no row or the read failed
    // (printed: the code still serves without the name).
    static QCoro::Task<std::optional<QString>> readLocationName(std::optional<qint64> locationId);

protected:
    void initState(QObject *view) override;
    void dispose() override;
};

// The text under the logo: the location's name, or the hint when it has none.
QString qrCodeLocationTitle(const std::optional<QString> &locationName);
