#pragma once

#include "ui/tessel/tessel_model.h"

// The sync banner's model: it holds no state of its own (whether a sync runs
// is the app state's); pages keep one so the banner lives with them.
class SyncStatusBannerModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
};
