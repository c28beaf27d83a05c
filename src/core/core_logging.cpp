/*
 * Defines the "rostela.core" logging category used by core code.
 */
#include "core/core_logging.h"

Q_LOGGING_CATEGORY(lcCore, "rostela.core")
