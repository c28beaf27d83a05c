#pragma once

#include <QLoggingCategory>

// "rostela.db": the database connection, schema and queries.
// Every level is on unless QT_LOGGING_RULES switches it off.
Q_DECLARE_LOGGING_CATEGORY(lcDb)
