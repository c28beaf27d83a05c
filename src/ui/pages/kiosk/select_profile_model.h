#pragma once

#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class CompanyLogoModel;

// One person of the list, as the profile check-in needs it.
struct ProfileChoice
{
    qint64 personId = 0;
    std::optional<QString> imageUrl;
    std::optional<QString> name;
    bool isProspect = false;
};

class SelectProfileModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    CompanyLogoModel *companyLogoModel = nullptr;

    // The persons of the school born on the app state's day and month who
    // can check in now at the location; none when the read failed (printed).
    static QCoro::Task<std::optional<QList<ProfileChoice>>> readProfiles(std::optional<qint64> locationId);
    // What the page says in the list's place when the read failed.
    static QString readFailedText();

protected:
    void initState(QObject *view) override;
    void dispose() override;
};
