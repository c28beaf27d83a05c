/*
 * Declares the successful-registration page, which adds a slider and a progress message to the
 * shared result frame and overrides afterFirstFrame. The slider and text accessors expose those
 * parts to callers.
 */
#pragma once

#include "ui/pages/kiosk/registration_result/registration_result_model.h"
#include "ui/pages/kiosk/registration_result/registration_result_page.h"
#include "ui/tessel/tessel_model.h"

#include <optional>

class QSlider;

// "SuccessRegistration": a registration went through.
class SuccessRegistrationWidget : public RegistrationResultPage
{
    Q_OBJECT

public:
    explicit SuccessRegistrationWidget(QWidget *parent = nullptr);
    ~SuccessRegistrationWidget() override;

    SuccessRegistrationModel *model() const { return m_model.get(); }
    QSlider *slider() const { return m_slider; }
    QString progressText() const;

protected:
    void afterFirstFrame() override;

private:
    TesselModelHandle<SuccessRegistrationModel> m_model;
    QSlider *m_slider = nullptr;
    QString m_progressText;
};
