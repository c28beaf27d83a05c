/*
 * Sets up the location state, then makes the footer model this model owns.
 */
#include "ui/pages/kiosk/self_check_in_modes_model.h"

#include "ui/components/varn_footer_widget.h"

void SelfCheckInModesModel::initState(QObject *view)
{
    KioskLocationModel::initState(view);
    varnFooterModel = new VarnFooterModel(this);
}
