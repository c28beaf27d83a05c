/*
 * Defines the lcSync logging category that sync code logs under.
 */
#include "sync/sync_logging.h"

Q_LOGGING_CATEGORY(lcSync, "rostela.sync")
