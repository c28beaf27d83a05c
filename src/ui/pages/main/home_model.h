#pragma once

#include "db/rows/checkin_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class IconBarModel;
class CompanyLogoModel;
class VarnFooterModel;

// State and actions of the home page.
class HomeModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    QString appVersion = QStringLiteral("0.0.0.0");
    std::optional<QList<GetAppSettingRow>> versionRows;
    IconBarModel *iconBarModel = nullptr;
    CompanyLogoModel *companyLogoModel = nullptr;
    std::optional<QList<GetSessionLocationsRow>> selfCheckInLocations;
    std::optional<QList<GetSessionLocationsRow>> qrCodeLocations;
    VarnFooterModel *varnFooterModel = nullptr;

    // Reads the current school's "AppVersion"; "0.0.0.0" when there is none
    // or the read fails.
    QCoro::Task<void> readAppVersion();
    bool showVersionNotice() const;

    // Today's locations of the current school into `rows`; answers
    // `hasLessons` (a location besides "All Locations"), none when the read failed.
    QCoro::Task<std::optional<bool>> readTodaysLocations(bool forQrCode);
    // What the page says when that read failed.
    static QString lessonsReadFailedText();

protected:
    void initState(QObject *view) override;
    void dispose() override;
};
