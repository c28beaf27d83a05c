/*
 * Declares the failed-registration page, which adds only its own model to the shared result frame,
 * and that model's alert and footer sub-models feed the frame's build call.
 */
#pragma once

#include "ui/pages/kiosk/registration_result/registration_result_model.h"
#include "ui/pages/kiosk/registration_result/registration_result_page.h"
#include "ui/tessel/tessel_model.h"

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
