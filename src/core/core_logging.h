#pragma once

#include <QLoggingCategory>

// "rostela.core": app state, settings and the request factory.
// Every level is on unless QT_LOGGING_RULES switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
