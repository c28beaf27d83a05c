#pragma once

#include "ui/pages/kiosk/registration_result/registration_result_page.h"
#include "ui/tessel/tessel_model.h"

class AlertInstructorModel;
class VarnFooterModel;

class FailedRegistrationModel : public TesselModel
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

// "FailedRegistration": a registration did not go through.
class FailedRegistrationWidget : public RegistrationResultPage
{
    Q_OBJECT

public:
    explicit FailedRegistrationWidget(QWidget *parent = nullptr);
    ~FailedRegistrationWidget() override;

    FailedRegistrationModel *model() const { return m_model.get(); }

private:
    TesselModelHandle<FailedRegistrationModel> m_model;
};
