#pragma once

#include "ui/pages/kiosk/kiosk_common.h"
#include "ui/tessel/nav/ff_router.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>

// Route parameters in their text forms; an absent value is left out.
std::pair<QString, std::optional<QString>> intParam(const QString &name, std::optional<qint64> value);
std::pair<QString, std::optional<QString>> textParam(const QString &name, std::optional<QString> value);
std::pair<QString, std::optional<QString>> boolParam(const QString &name, bool value);


// The router of a page that is still the one on top; null once the page has
// been closed or covered. A page navigates only through this, so a page that
// has gone (or is going) never moves the kiosk.
FFRouter *routerWhileCurrent(const QPointer<QWidget> &page);
