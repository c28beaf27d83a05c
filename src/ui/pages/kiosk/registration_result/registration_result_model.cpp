/*
 * Creates and releases the alert and footer sub-models that both result pages use, and dispose
 * skips any pointer that initState has not set.
 */
#include "ui/pages/kiosk/registration_result/registration_result_model.h"

#include "ui/components/varn_footer_widget.h"
#include "ui/pages/kiosk/registration_result/alert_instructor_widget.h"

void RegistrationResultModel::initState(QObject *)
{
    alertInstructorModel = new AlertInstructorModel(this);
    varnFooterModel = new VarnFooterModel(this);
}

void RegistrationResultModel::dispose()
{
    if (alertInstructorModel)
        alertInstructorModel->disposeModel();
    if (varnFooterModel)
        varnFooterModel->disposeModel();
}
