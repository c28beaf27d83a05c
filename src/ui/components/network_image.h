#pragma once

#include <QCoroTask>
#include <QPixmap>
#include <QString>

// A picture from a web address (http and https only), through a disk cache
// and the pixmap cache. A null pixmap when the address is not http(s), the
// request fails or the data is no picture; failures are printed only.
QCoro::Task<QPixmap> loadNetworkImage(QString address);
