#pragma once

#include <QLoggingCategory>

// "rostela.ui": the kit, the pages, shared components and actions.
// Every level is on unless QT_LOGGING_RULES switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
