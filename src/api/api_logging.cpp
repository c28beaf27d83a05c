/*
 * Defines the lcApi logging category that the API code logs under.
 */
#include "api/api_logging.h"

Q_LOGGING_CATEGORY(lcApi, "rostela.api")
