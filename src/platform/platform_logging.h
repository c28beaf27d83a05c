#pragma once

#include <QLoggingCategory>

// "rostela.platform": the operating-system services.
// Every level is on unless QT_LOGGING_RULES switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
