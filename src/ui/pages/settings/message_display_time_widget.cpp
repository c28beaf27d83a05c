/*
 * Builds the message display time page: a title, a divider and a vertical radio group of the
 * model's labels. The group is bound to the model's controller, and each change it reports is
 * stored in the settings record at once through the model. The widget repaints whenever the app
 * state changes.
 */
#include "ui/pages/settings/message_display_time_widget.h"

#include "core/app_state.h"
#include "ui/components/page_common.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/tessel/tessel_radio_button.h"

#include <QBoxLayout>
#include <QLabel>

MessageDisplayTimeWidget::MessageDisplayTimeWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<MessageDisplayTimeModel>(this))
{
    setObjectName(QStringLiteral("MessageDisplayTime"));
    const TesselTheme &theme = TesselTheme::of(this);
    QBoxLayout *column = settingsPageColumn(this, m_model->iconBarModel);
    column->setSpacing(5);
    auto *title = styledLabel(QStringLiteral("Message display time"), settingsText(this, 24, 500), this);
    title->setObjectName(QStringLiteral("MessageDisplayTimeTitle"));
    column->addWidget(title);
    column->addWidget(settingsDivider(this));

    // The chosen option is drawn larger and bolder (20, weight 500) than the rest (16). Each
    // option is 300 wide, with its button on the left.
    TesselRadioStyle style;
    style.optionWidth = 300;
    style.direction = Qt::Vertical;
    style.textStyle = settingsText(this, 16);
    style.selectedTextStyle = settingsText(this, 20, 500);
    style.radioButtonColor = theme.primary();
    style.inactiveRadioButtonColor = theme.primaryText();
    style.buttonPosition = RadioButtonPosition::left;
    // The controller reports changes only: the option already chosen stores nothing.
    m_options = new TesselRadioButton(
        MessageDisplayTimeModel::options(), m_model->ensureController(),
        [this](const std::optional<QString> &) {
            update();
            // storeChoice reads the new value back from the controller; the callback's argument is
            // not used.
            m_model->storeChoice();
            update();
        },
        style, this);
    m_options->setObjectName(QStringLiteral("MessageDisplayTimeOptions"));
    column->addWidget(m_options);

    // qOverload picks the no-argument update(), the overload the signal can connect to.
    connect(&FFAppState::instance(), &FFAppState::changed, this, qOverload<>(&QWidget::update));
}

MessageDisplayTimeWidget::~MessageDisplayTimeWidget() = default;
