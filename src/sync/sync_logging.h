#pragma once

#include <QLoggingCategory>

// "rostela.sync": the sync runner, uploads, imports and the push hub.
// Every level is on unless QT_LOGGING_RULES switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcSync)
