#pragma once

#include "ui/tessel/tessel_model.h"

class VarnFooterModel;

// The camera-scan page: the footer only (the desktop has no camera scan).
class ScanModeV2Model : public TesselModel
{
    Q_OBJECT

public:
    VarnFooterModel *varnFooterModel = nullptr;

protected:
    void initState(QObject *view) override;
};
