#pragma once

#include "ui/tessel/tessel_model.h"

#include <optional>

class AlertInstructorModel;
class VarnFooterModel;

// What both registration results hold: the instructor alert and the footer.
class RegistrationResultModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;
    AlertInstructorModel *alertInstructorModel = nullptr;
    VarnFooterModel *varnFooterModel = nullptr;

protected:
    void initState(QObject *view) override;
    void dispose() override;
};

class FailedRegistrationModel : public RegistrationResultModel
{
    Q_OBJECT

public:
    using RegistrationResultModel::RegistrationResultModel;
};

class SuccessRegistrationModel : public RegistrationResultModel
{
    Q_OBJECT

public:
    using RegistrationResultModel::RegistrationResultModel;
    // Absent until the slider is first drawn.
    std::optional<double> sliderValue;
};
