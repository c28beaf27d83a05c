/*
 * Holds the message display time page's choice: a form field controller made on first request and
 * seeded from the stored setting. storeChoice copies the controller's current value back into the
 * settings record. radioButtonValue is empty both before the controller exists and when it holds
 * no value.
 */
#include "ui/pages/settings/message_display_time_model.h"

#include "core/app_state.h"
#include "ui/components/icon_bar_widget.h"

QStringList MessageDisplayTimeModel::options()
{
    // The labels themselves are the stored values, so changing their text changes what gets saved.
    return { QStringLiteral("1 Second"), QStringLiteral("2 seconds"), QStringLiteral("3 seconds"),
        QStringLiteral("5 seconds"), QStringLiteral("10 seconds") };
}

void MessageDisplayTimeModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    iconBarModel->init(nullptr);
}

void MessageDisplayTimeModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}

std::optional<QString> MessageDisplayTimeModel::radioButtonValue() const
{
    return radioButtonValueController ? radioButtonValueController->value() : std::nullopt;
}

FormFieldController<QString> *MessageDisplayTimeModel::ensureController()
{
    // Later calls return the first controller, so repeated calls share one controller and its
    // current value.
    if (!radioButtonValueController)
        radioButtonValueController
            = new FormFieldController<QString>(FFAppState::instance().Settings().messageDisplayTime(), this);
    return radioButtonValueController;
}

void MessageDisplayTimeModel::storeChoice()
{
    const std::optional<QString> chosen = radioButtonValue();
    // An empty choice is written as empty; it is not skipped.
    FFAppState::instance().updateSettingsStruct([&chosen](SettingsStruct &s) { s.MessageDisplayTime = chosen; });
}
