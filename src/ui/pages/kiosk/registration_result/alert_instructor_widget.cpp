/*
 * Draws the instructor-alert button and keeps its visibility in step with the Alerts setting. The
 * constructor connects to FFAppState::changed and calls refresh once, so the button starts in the
 * right state and follows later changes. A press shows a two-second snack bar and then recolours
 * any visible one in the theme's primary colours. The button's callback holds only a QPointer, so
 * a press that arrives after the widget is gone does nothing.
 */
#include "ui/pages/kiosk/registration_result/alert_instructor_widget.h"

#include "core/app_state.h"
#include "ui/components/page_common.h"
#include "ui/components/snack_bar.h"
#include "ui/tessel/ff_button_widget.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

AlertInstructorWidget::AlertInstructorWidget(AlertInstructorModel *provided, QWidget *parent)
    : QWidget(parent), m_model(createModel<AlertInstructorModel>(this, provided))
{
    setObjectName(QStringLiteral("AlertInstructor"));
    const TesselTheme &theme = TesselTheme::of(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FFButtonOptions options;
    options.textStyle = ubuntuStyle(18, 700, QColor(Qt::white));
    options.height = 50;
    options.padding = QMargins(24, 0, 24, 0);
    options.color = theme.accent3();
    options.borderRadius = FFBorderRadius::circular(8);
    // A QPointer rather than a raw this, because the button's coroutine callback may outlive the
    // widget.
    const QPointer<AlertInstructorWidget> self(this);
    m_button = new FFButtonWidget(QStringLiteral("Need help? Alert Instructor"), options,
                                  [self]() -> QCoro::Task<void> {
                                      if (self)
                                          self->alert();
                                      co_return;
                                  },
                                  this);
    m_button->setObjectName(QStringLiteral("AlertInstructorButton"));
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    // Every app-state change rereads the setting, not only changes to Alerts.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &AlertInstructorWidget::refresh);
    refresh();
}

AlertInstructorWidget::~AlertInstructorWidget() = default;

void AlertInstructorWidget::refresh()
{
    // The value is cached so buttonShown can report it without reading the settings again.
    m_shown = FFAppState::instance().Settings().alerts();
    m_button->setVisible(m_shown);
}

void AlertInstructorWidget::alert()
{
    // Clears any snack bar already up before showing the confirmation.
    hideCurrentSnackBar(this);
    showSnackBar(this, QStringLiteral("Instructor has been alerted"), 2000);
    // This message is drawn in the theme's primary colours.
    const TesselTheme &theme = TesselTheme::of(this);
    // Looks only at QLabels named SnackBar that are direct children of the top-level window, and
    // restyles just the visible ones, so hidden bars keep their look.
    for (QLabel *bar : window()->findChildren<QLabel *>(QStringLiteral("SnackBar"), Qt::FindDirectChildrenOnly)) {
        if (!bar->isHidden())
            bar->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; }")
                                   .arg(theme.primaryText().name(), theme.primary().name()));
    }
}
