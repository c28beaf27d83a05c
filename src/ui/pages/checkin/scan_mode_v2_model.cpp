/*
 * Sets up the camera-scan page's model by giving it a footer model it parents.
 */
#include "ui/pages/checkin/scan_mode_v2_model.h"

#include "ui/components/varn_footer_widget.h"

void ScanModeV2Model::initState(QObject *)
{
    varnFooterModel = new VarnFooterModel(this);
}
