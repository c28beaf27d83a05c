#include "ui/pages/kiosk/qr_code_widget.h"

#include "core/async.h"
#include "ui/actions/staff_lock_request.h"
#include "ui/components/company_logo_widget.h"
#include "ui/components/my_circular_progress_indicator.h"
#include "ui/components/page_common.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/kiosk/qr_code_image.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kCodeSide = 330;
}

QRCodeWidget::QRCodeWidget(std::optional<qint64> locationId, QWidget *parent)
    : QWidget(parent)
    , m_locationId(locationId)
    // The date is the one of this build; the page does not follow the clock.
    , m_payload(QRCodeModel::payloadFor(locationId))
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
    QCoro::Task<std::optional<QString>> reading = QRCodeModel::readLocationName(m_locationId);
    const std::optional<QString> name = co_await reading;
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
