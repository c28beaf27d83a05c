#pragma once

#include <QLoggingCategory>

// "rostela.app": start-up, the background entry and the root window.
// Every level is on unless QT_LOGGING_RULES switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
