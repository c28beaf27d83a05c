/*
 * Helpers the admin notes pages share: a cross-training border colour picked from a row's flags, a
 * failure report that logs and can show a snack bar, and the green action button's options.
 */
#include "ui/pages/admin_notes/admin_notes_common.h"

#include "core/async.h"
#include "sync/sync_service.h"
#include "ui/components/page_common.h"
#include "ui/components/snack_bar.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QWidget>

QColor crossTrainingBorder(const QryCrossTrainingRow &row, const TesselTheme &theme)
{
    // The flags are checked in order, so a row both cancelled and suspended takes the cancelled
    // colour; a flag counts only when it equals 1.
    if (row.isCancelled() == 1)
        return QColor(0xFFE21C3D);
    if (row.isSuspended() == 1)
        return theme.customColor6();
    if (row.isDD() == 1)
        return QColor(0xFF04A24C);
    if (row.isProspect() == 1)
        return theme.prospect();
    return theme.customColor2();
}

void reportDatabaseFailure(QWidget *context, const QString &message, const char *what)
{
    // The log line is always written; without a context widget nothing else happens.
    qCWarning(lcUi).noquote() << message + QStringLiteral(" ") + QString::fromUtf8(what);
    if (context && context->window())
        showSnackBar(context, message, 4000);
}

FFButtonOptions greenActionButton(double width)
{
    FFButtonOptions o;
    o.textStyle = ubuntuStyle(16, 500, QColor(Qt::white));
    o.height = 40;
    o.width = width;
    o.color = QColor(0xFF04A24C);
    o.borderRadius = FFBorderRadius::circular(8);
    return o;
}
