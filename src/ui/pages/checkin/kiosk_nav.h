#pragma once

#include "ui/components/page_common.h"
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


