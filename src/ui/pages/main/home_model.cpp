/*
 * Holds the home page's state: child models for the icon bar, logo and footer, the announced app
 * version, and today's session locations. Both reads go through SQLiteManager for the current
 * client and store their rows only if the model still exists when the read returns.
 */
#include "ui/pages/main/home_model.h"

#include "core/app_state.h"
#include "core/business_functions.h"
#include "db/sqlite_manager.h"
#include "ui/components/company_logo_widget.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/read_failure.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QPointer>

namespace {
const QString kTodaysLessons = QStringLiteral("lessons of today");
}

// Each child model is parented to this one and set up with no view.
void HomeModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    iconBarModel->init(nullptr);
    companyLogoModel = new CompanyLogoModel(this);
    companyLogoModel->init(nullptr);
    varnFooterModel = new VarnFooterModel(this);
    varnFooterModel->init(nullptr);
}

// Only the icon bar model is disposed here.
void HomeModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}

QCoro::Task<void> HomeModel::readAppVersion()
{
    QPointer<HomeModel> self(this);
    try {
        auto read
            = SQLiteManager::instance().getAppSetting(FFAppState::instance().clientId(), QStringLiteral("AppVersion"));
        QList<GetAppSettingRow> rows = co_await read;
        if (!self)
            co_return;
        versionRows = rows;
        const QString v = rows.isEmpty() ? QString() : rows.first().settingValue().value_or(QString());
        appVersion = v.isEmpty() ? QStringLiteral("0.0.0.0") : v;
    } catch (const std::exception &e) {
        // On failure appVersion and versionRows keep what they held.
        qCWarning(lcUi).noquote() << QStringLiteral("Reading the announced version failed: ")
                + QString::fromUtf8(e.what());
    }
}

bool HomeModel::showVersionNotice() const
{
    return versionIsNewer(appVersion);
}

QCoro::Task<std::optional<bool>> HomeModel::readTodaysLocations(bool forQrCode)
{
    QPointer<HomeModel> self(this);
    try {
        const QString today = formatDate(std::nullopt, QStringLiteral("yyyy-MM-dd"), true);
        auto read = SQLiteManager::instance().getSessionLocations(FFAppState::instance().clientId(), today);
        QList<GetSessionLocationsRow> rows = co_await read;
        // A model gone mid-read answers like a failed read.
        if (!self)
            co_return std::nullopt;
        (forQrCode ? qrCodeLocations : selfCheckInLocations) = rows;
        // One row counts as no lessons: 0 or 1 rows give false, 3 give true.
        co_return rows.size() > 1;
    } catch (const std::exception &e) {
        // Failure leaves both lists as they were; lessonsReadFailedText words it with the same
        // key.
        noteReadFailure(kTodaysLessons, e);
    }
    co_return std::nullopt;
}

QString HomeModel::lessonsReadFailedText()
{
    return readFailedText(kTodaysLessons);
}
