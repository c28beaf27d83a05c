/*
 * Reads the location's name for the QR code page and builds the payload the code carries, and the
 * page's model owns the logo and footer sub-models. readLocationName wraps the query in
 * fetchLocationName and turns any std::exception into an empty result after a warning, so the page
 * gets a value to show in every case. qrCodeLocationTitle then swaps an empty or absent name for a
 * scanning hint. dispose skips any sub-model that initState has not created.
 */
#include "ui/pages/kiosk/qr_code_model.h"

#include "core/business_functions.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_manager.h"
#include "ui/components/company_logo_widget.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/ui_logging.h"

#include <exception>

namespace {
// Only the LocationName column of the first row is used, and no rows at all gives nullopt, which
// the page shows as the hint.
QCoro::Task<std::optional<QString>> fetchLocationName(qint64 locationId)
{
    QCoro::Task<QList<QryQRCodeRow>> query = SQLiteManager::instance().qryQRCode(locationId);
    const QList<QryQRCodeRow> rows = co_await query;
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().textValue(QStringLiteral("LocationName"));
}
}

// An empty string counts as no name, so both nullopt and "" give the hint.
QString qrCodeLocationTitle(const std::optional<QString> &locationName)
{
    return locationName && !locationName->isEmpty() ? *locationName
                                                    : QStringLiteral("Please scan using the student app");
}

void QRCodeModel::initState(QObject *)
{
    // Both sub-models are parented to this model, so their lifetime follows it.
    companyLogoModel = new CompanyLogoModel(this);
    varnFooterModel = new VarnFooterModel(this);
}

void QRCodeModel::dispose()
{
    // Guards a dispose that runs without initState, when both pointers are still null.
    if (companyLogoModel)
        companyLogoModel->disposeModel();
    if (varnFooterModel)
        varnFooterModel->disposeModel();
}

QString QRCodeModel::payloadFor(std::optional<qint64> locationId)
{
    // A missing location reaches getJsonQRCode as 0.
    return getJsonQRCode(locationId.value_or(0));
}

QCoro::Task<std::optional<QString>> QRCodeModel::readLocationName(std::optional<qint64> locationId)
{
    try {
        // The task is made inside the try, so an exception from the call or from the await lands
        // in the same catch.
        QCoro::Task<std::optional<QString>> fetched = fetchLocationName(locationId.value_or(0));
        co_return co_await fetched;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Location name not read: %1").arg(QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}
