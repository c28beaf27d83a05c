/*
 * Defines the lcPlatform category that the header declares, once for the whole program.
 */
#include "platform/platform_logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "rostela.platform")
