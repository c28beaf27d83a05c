#pragma once

#include "ui/tessel/tessel_model.h"

class IconBarModel;

// The about screen holds only its top bar's model.
class AboutModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    IconBarModel *iconBarModel = nullptr;

protected:
    void initState(QObject *view) override;
    void dispose() override;
};
