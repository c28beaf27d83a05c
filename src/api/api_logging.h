#pragma once

#include <QLoggingCategory>

// "rostela.api": the REST client and sign-in.
// Every level is on unless QT_LOGGING_RULES switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcApi)
