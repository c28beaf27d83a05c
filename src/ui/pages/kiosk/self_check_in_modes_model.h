#pragma once

#include "ui/components/kiosk_location_model.h"

class VarnFooterModel;

// The mode chooser: the location choice and the footer.
class SelfCheckInModesModel : public KioskLocationModel
{
    Q_OBJECT

public:
    using KioskLocationModel::KioskLocationModel;
    VarnFooterModel *varnFooterModel = nullptr;

protected:
    void initState(QObject *view) override;
};
