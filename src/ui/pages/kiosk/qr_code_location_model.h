#pragma once

#include "ui/components/kiosk_location_model.h"

// The QR code location page: the location choice alone.
class QRCodeLocationModel : public KioskLocationModel
{
    Q_OBJECT

public:
    using KioskLocationModel::KioskLocationModel;
};
