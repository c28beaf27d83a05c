#include "ui/pages/kiosk/qr_code_widget.h"

#include "core/async.h"
#include "core/business_functions.h"
#include "db/queries/checkin_queries.h"
#include "db/sqlite_manager.h"
#include "ui/actions/staff_lock_request.h"
#include "ui/components/company_logo_widget.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/page_common.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/kiosk/qr_code_image.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>

namespace {
constexpr int kCodeSide = 330;

QCoro::Task<std::optional<QString>> fetchLocationName(qint64 locationId)
{
    QCoro::Task<QList<QryQRCodeRow>> query = SQLiteManager::instance().qryQRCode(locationId);
    const QList<QryQRCodeRow> rows = co_await query;
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().textValue(QStringLiteral("LocationName"));
}
}

QString qrCodeLocationTitle(const std::optional<QString> &locationName)
{
    return locationName && !locationName->isEmpty() ? *locationName : QStringLiteral("Please scan using the student app");
}

void QRCodeModel::initState(QObject *)
{
    companyLogoModel = new CompanyLogoModel(this);
    varnFooterModel = new VarnFooterModel(this);
}

void QRCodeModel::dispose()
{
    if (companyLogoModel)
        companyLogoModel->disposeModel();
    if (varnFooterModel)
        varnFooterModel->disposeModel();
}

QRCodeWidget::QRCodeWidget(std::optional<qint64> locationId, QWidget *parent)
    : QWidget(parent)
    , m_locationId(locationId)
    // The date is the one of this build; the page does not follow the clock.
    , m_payload(getJsonQRCode(locationId.value_or(0)))
    , m_model(createModel<QRCodeModel>(this))
{
    setObjectName(QStringLiteral("QRCode"));
    paintPageBackground(this);
    dropFocusOnTap(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    m_progress = new MyCircularProgressIndicator(50, 50, TesselTheme::of(this).primary(), this);
    m_progress->setObjectName(QStringLiteral("QRCodeProgress"));
    outer->addWidget(m_progress, 1, Qt::AlignCenter);
    m_body = new QWidget(this);
    m_body->hide();
    outer->addWidget(m_body, 1);
    outer->addWidget(openStaffLockOnRequest(new VarnFooterWidget(wrapWithModel(m_model->varnFooterModel), this)));
    fireAndForget(load(), QStringLiteral("QRCode"));
}

QRCodeWidget::~QRCodeWidget() = default;

QString QRCodeWidget::locationTitle() const
{
    return m_title ? m_title->text() : QString();
}

QCoro::Task<void> QRCodeWidget::load()
{
    QPointer<QRCodeWidget> self(this);
    std::optional<QString> name;
    try {
        QCoro::Task<std::optional<QString>> fetched = fetchLocationName(m_locationId.value_or(0));
        name = co_await fetched;
    } catch (const std::exception &e) {
        // The code still serves without the name.
        qWarning().noquote() << QStringLiteral("Location name not read: %1").arg(QString::fromUtf8(e.what()));
    }
    if (self)
        showLocation(name);
}

void QRCodeWidget::showLocation(const std::optional<QString> &locationName)
{
    const TesselTheme &theme = TesselTheme::of(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new CompanyLogoWidget(wrapWithModel(m_model->companyLogoModel), m_body), 0, Qt::AlignHCenter);
    m_title = styledLabel(qrCodeLocationTitle(locationName), ubuntuStyle(20, 400, theme.primaryText()), m_body);
    m_title->setObjectName(QStringLiteral("QRCodeLocationName"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    column->addSpacing(50);
    m_code = new QrCodeView(m_payload, kCodeSide, theme.primaryText(), m_body);
    column->addWidget(m_code, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_progress->hide();
    m_body->show();
}
