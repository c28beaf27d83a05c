/*
 * Builds the successful-registration page, which passes a bordered box holding a slider and a
 * fixed progress message to the shared frame as its extra widget. The slider shows the model's
 * sliderValue on a 0 to 10 scale, taking 8 when the model has none, and writes each move back
 * rounded to two decimals. afterFirstFrame only asks for a repaint once the frame is on screen.
 */
#include "ui/pages/kiosk/registration_result/success_registration_widget.h"

#include "ui/actions/staff_lock_request.h"
#include "ui/components/page_common.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/kiosk/registration_result/alert_instructor_widget.h"
#include "ui/tessel/tessel_icon.h"
#include "ui/tessel/tessel_theme.h"

#include <QFrame>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The slider moves in hundredths of its 0 to 10 range.
constexpr int kSliderSteps = 100;
}

SuccessRegistrationWidget::SuccessRegistrationWidget(QWidget *parent)
    : RegistrationResultPage(QStringLiteral("You're all set!"), parent),
      m_model(createModel<SuccessRegistrationModel>(this)),
      m_progressText(QStringLiteral("Congratulations, 80% attendance completed for next grading :)"))
{
    setObjectName(QStringLiteral("SuccessRegistration"));
    const TesselTheme &theme = TesselTheme::of(this);

    // Made without a parent, because build reparents it into the page's content.
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("RegistrationProgressBox"));
    // A fixed 410 by 150, so the box does not stretch with the column.
    box->setFixedSize(410, 150);
    box->setStyleSheet(QStringLiteral("QFrame#RegistrationProgressBox { background-color: %1; border: 2px solid %2; "
                                      "border-radius: 10px; }")
                           .arg(theme.primaryBackground().name(), theme.accent1().name()));
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(16, 12, 16, 12);
    m_slider = new QSlider(Qt::Horizontal, box);
    m_slider->setObjectName(QStringLiteral("RegistrationSlider"));
    {
        // The theme's accent, not the style's grey and blue.
        const TesselTheme &t = TesselTheme::of(box);
        m_slider->setMinimumHeight(32);
        m_slider->setStyleSheet(
            QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                           "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                           "QSlider::handle:horizontal { background: %2; width: 20px; height: 20px; "
                           "margin: -8px 0px; border-radius: 10px; }")
                .arg(t.lineColor().name(), t.primary().name()));
    }
    // Range 0 to 1000: ten units of 100 steps each.
    m_slider->setRange(0, 10 * kSliderSteps);
    // Writes the default back into the model, so sliderValue is no longer absent once the page is
    // built.
    m_model->sliderValue = m_model->sliderValue.value_or(8);
    // Example: 8 times 100 gives position 800, and lround keeps a value such as 7.999 from
    // truncating to 799.
    m_slider->setValue(int(std::lround(*m_model->sliderValue * kSliderSteps)));
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        // Example: position 837 becomes 8.37, and rounding to hundredths drops floating-point
        // noise from the division.
        m_model->sliderValue = std::round(double(v) / kSliderSteps * 100) / 100;
        update();
    });
    inside->addWidget(m_slider);
    QLabel *text = styledLabel(m_progressText, ubuntuStyle(16, 400, theme.primaryText()), box);
    text->setObjectName(QStringLiteral("RegistrationProgressText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    // Keeps the label from drawing its own border or background inside the box.
    text->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    inside->addWidget(text);

    // The box goes in as the extra widget, between the faces and the alert button.
    build(TesselIcon::regular(0xF5B8), TesselIcon::solid(0xF00C), QColor(0xFF04A24C), box,
          wrapWithModel(m_model->alertInstructorModel),
          openStaffLockOnRequest(new VarnFooterWidget(wrapWithModel(m_model->varnFooterModel), this)));
}

SuccessRegistrationWidget::~SuccessRegistrationWidget() = default;

QString SuccessRegistrationWidget::progressText() const
{
    return m_progressText;
}

void SuccessRegistrationWidget::afterFirstFrame()
{
    update();
}
