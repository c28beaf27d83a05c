/*
 * Fills the shared registration-result frame for a failed registration: the fixed problem message,
 * two icons in one colour, no extra widget, and the alert and footer built from this page's own
 * model.
 */
#include "ui/pages/kiosk/registration_result/failed_registration_widget.h"

#include "ui/actions/staff_lock_request.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/kiosk/registration_result/alert_instructor_widget.h"
#include "ui/tessel/tessel_icon.h"

FailedRegistrationWidget::FailedRegistrationWidget(QWidget *parent)
    : RegistrationResultPage(QStringLiteral("Looks like there's a problem"), parent),
      m_model(createModel<FailedRegistrationModel>(this))
{
    setObjectName(QStringLiteral("FailedRegistration"));
    // Null for extra leaves nothing between the faces and the alert button.
    build(TesselIcon::regular(0xF119), TesselIcon::regular(0xF057), QColor(0xFFE21C3D), nullptr,
          wrapWithModel(m_model->alertInstructorModel),
          openStaffLockOnRequest(new VarnFooterWidget(wrapWithModel(m_model->varnFooterModel), this)));
}

FailedRegistrationWidget::~FailedRegistrationWidget() = default;
