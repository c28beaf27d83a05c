/*
 * Defines the logging category lcDb under the name "rostela.db".
 */
#include "db/db_logging.h"

Q_LOGGING_CATEGORY(lcDb, "rostela.db")
