#pragma once

#include "db/rows/admin_rows.h"
#include "ui/components/admin_common.h"
#include "ui/tessel/ff_button_widget.h"
#include "ui/tessel/tessel_theme.h"

#include <QColor>
#include <QString>
#include <functional>

class QWidget;

// The border of a person on the cross-training list: cancelled, suspended,
// DD, prospect, else the student colour; the first that holds decides.
QColor crossTrainingBorder(const QryCrossTrainingRow &row, const TesselTheme &theme);

// The pages' green action button ("Add", "Save"): 40 high, `width` wide.
FFButtonOptions greenActionButton(double width);

// A write or read of these pages that failed: said on the window's snack bar
// and printed, never passed off as a success.
void reportDatabaseFailure(QWidget *context, const QString &message, const char *what);
