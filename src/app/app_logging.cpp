/*
 * Defines the lcApp logging category, named "rostela.app".
 */
#include "app/app_logging.h"

Q_LOGGING_CATEGORY(lcApp, "rostela.app")
