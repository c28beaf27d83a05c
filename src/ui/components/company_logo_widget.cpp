#include "ui/components/company_logo_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/components/network_image.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kSide = 120;
}

CompanyLogoWidget::CompanyLogoWidget(CompanyLogoModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<CompanyLogoModel>(this, provided))
{
    setObjectName(QStringLiteral("CompanyLogo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("CompanyLogoImage"));
    m_image->setFixedSize(kSide, kSide);
    m_image->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_image, 0, Qt::AlignCenter);
    connect(&FFAppState::instance(), &FFAppState::changed, this, &CompanyLogoWidget::refresh);
    showBuiltIn();
    refresh();
}

CompanyLogoWidget::~CompanyLogoWidget() = default;

void CompanyLogoWidget::showBuiltIn()
{
    // The built-in icon fills its box.
    const QPixmap icon(QStringLiteral(":/images/Varn_icon_PANTONE_716.png"));
    m_image->setPixmap(icon.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_shown.clear();
}

void CompanyLogoWidget::refresh()
{
    const QString address = FFAppState::instance().companyLogo();
    if (address == m_wanted)
        return;
    m_wanted = address;
    if (address.isEmpty()) {
        showBuiltIn();
        return;
    }
    fireAndForget(load(address), QStringLiteral("CompanyLogo"));
}

QCoro::Task<void> CompanyLogoWidget::load(QString address)
{
    QPointer<CompanyLogoWidget> self(this);
    const QPixmap picture = co_await loadNetworkImage(address);
    // A later change of school may have overtaken this load.
    if (!self || m_wanted != address)
        co_return;
    if (picture.isNull()) {
        showBuiltIn();
        co_return;
    }
    // The school's picture is fitted inside its box.
    m_image->setPixmap(picture.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_shown = address;
}
