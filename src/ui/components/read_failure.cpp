/*
 * Builds the fixed sentence for a failed read, and logs it with the exception's message in the UI
 * category.
 */
#include "ui/components/read_failure.h"

#include "ui/ui_logging.h"

#include <QDebug>

QString readFailedText(const QString &what)
{
    return QStringLiteral("The %1 could not be read.").arg(what);
}

QString noteReadFailure(const QString &what, const std::exception &e)
{
    const QString text = readFailedText(what);
    qCWarning(lcUi).noquote() << text + QLatin1Char(' ') + QString::fromUtf8(e.what());
    return text;
}
