/*
 * Defines the lcUi logging category under the name "rostela.ui".
 */
#include "ui/ui_logging.h"

Q_LOGGING_CATEGORY(lcUi, "rostela.ui")
