#include "ui/components/company_logo_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "ui/components/network_image.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
constexpr int kSide = 120;
}

// The picture: at most 120 square, less when the box around gives less, centred.
class CompanyLogoImage : public QWidget
{
public:
    using QWidget::QWidget;
    QPixmap picture;
    bool fill = true; // the built-in icon fills its box; a school's picture fits inside it

    QSize sizeHint() const override { return { kSide, kSide }; }
    QRect drawnRect() const
    {
        const int side = qMin(width(), height());
        const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
        if (fill || picture.isNull())
            return box;
        QSize s = picture.deviceIndependentSize().toSize();
        s.scale(box.size(), Qt::KeepAspectRatio);
        return QRect(box.x() + (box.width() - s.width()) / 2, box.y() + (box.height() - s.height()) / 2, s.width(),
            s.height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (picture.isNull())
            return;
        const QRect r = drawnRect();
        const QSize pixels = r.size() * devicePixelRatioF();
        // Scaled once per picture and size: a school's picture can be large,
        // and the page under a sheet repaints often.
        if (m_scaledFrom != picture.cacheKey() || m_scaled.size() != pixels) {
            m_scaled = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_scaled.setDevicePixelRatio(devicePixelRatioF());
            m_scaledFrom = picture.cacheKey();
        }
        QPainter p(this);
        p.drawPixmap(r.topLeft(), m_scaled);
    }

private:
    QPixmap m_scaled;
    qint64 m_scaledFrom = 0;
};

CompanyLogoWidget::CompanyLogoWidget(CompanyLogoModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<CompanyLogoModel>(this, provided))
{
    setObjectName(QStringLiteral("CompanyLogo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    m_image = new CompanyLogoImage(this);
    m_image->setObjectName(QStringLiteral("CompanyLogoImage"));
    m_image->setMaximumSize(kSide, kSide);
    m_image->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(m_image, 0, Qt::AlignCenter);
    connect(&FFAppState::instance(), &FFAppState::changed, this, &CompanyLogoWidget::refresh);
    showBuiltIn();
    refresh();
}

CompanyLogoWidget::~CompanyLogoWidget() = default;


void CompanyLogoWidget::showBuiltIn()
{
    // The built-in icon fills its box.
    m_image->picture = QPixmap(QStringLiteral(":/images/Varn_icon_PANTONE_716.png"));
    m_image->fill = true;
    m_image->update();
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
    const QPixmap picture = co_await loadNetworkImage(address, QSize(kSide, kSide), ImageFit::inside);
    // A later change of school may have overtaken this load.
    if (!self || m_wanted != address)
        co_return;
    if (picture.isNull()) {
        showBuiltIn();
        co_return;
    }
    // The school's picture is fitted inside its box.
    m_image->picture = picture;
    m_image->fill = false;
    m_image->update();
    m_shown = address;
}
