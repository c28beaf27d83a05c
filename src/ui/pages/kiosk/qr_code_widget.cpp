/*
 * Builds the QR code kiosk page. A spinner shows while the location name is read asynchronously,
 * then showLocation fills the scrolling body with the logo, the title and the code and swaps the
 * spinner for the body. The payload is fixed in the constructor and reused when the code is drawn.
 * load holds a QPointer, so a page destroyed while the read is pending does nothing when the read
 * resumes, and loaded() turns true only once showLocation has made the code view.
 */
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
// Side of the drawn code in pixels, passed to QrCodeView.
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
    // On a small or scaled screen the logo, the name and the code keep their
    // sizes and the body scrolls above the footer.
    m_column = scrollingBody(this, outer);
    // The body is looked up by its object name and stays hidden until showLocation has filled it.
    m_body = findChild<QWidget *>(QStringLiteral("PageBody"));
    m_body->hide();
    // The footer sits outside the scrolling body, so it is visible even while the spinner turns.
    outer->addWidget(openStaffLockOnRequest(new VarnFooterWidget(wrapWithModel(m_model->varnFooterModel), this)));
    // load runs detached, and the constructor returns before the name is known.
    fireAndForget(load(), QStringLiteral("QRCode"));
}

QRCodeWidget::~QRCodeWidget() = default;

QString QRCodeWidget::locationTitle() const
{
    // Empty until showLocation has made the title label.
    return m_title ? m_title->text() : QString();
}

QCoro::Task<void> QRCodeWidget::load()
{
    QPointer<QRCodeWidget> self(this);
    QCoro::Task<std::optional<QString>> reading = QRCodeModel::readLocationName(m_locationId);
    const std::optional<QString> name = co_await reading;
    // The widget may have been destroyed during the await, and without this check showLocation
    // would touch freed members.
    if (self)
        showLocation(name);
}

void QRCodeWidget::showLocation(const std::optional<QString> &locationName)
{
    const TesselTheme &theme = TesselTheme::of(this);
    QVBoxLayout *column = m_column;
    // New children go into the widget that owns the column, which is the scrolling body's content.
    QWidget *content = column->parentWidget();
    column->setSpacing(0);
    // Stretches at both ends centre the logo, title and code vertically when there is spare room.
    column->addStretch(1);
    auto *logo = new CompanyLogoWidget(wrapWithModel(m_model->companyLogoModel), content);
    // Its 120 square whole: squeezed, it shrank to a speck or to nothing.
    logo->setMinimumSize(logo->sizeHint());
    column->addWidget(logo, 0, Qt::AlignHCenter);
    m_title = styledLabel(qrCodeLocationTitle(locationName), ubuntuStyle(20, 400, theme.primaryText()), content);
    m_title->setObjectName(QStringLiteral("QRCodeLocationName"));
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);
    column->addSpacing(50);
    m_code = new QrCodeView(m_payload, kCodeSide, theme.primaryText(), content);
    column->addWidget(m_code, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Spinner and body swap only after the column is complete, so the page never shows a
    // half-built body.
    m_progress->hide();
    m_body->show();
}
