#pragma once

#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/tessel_model.h"

#include <QString>
#include <QStringList>
#include <optional>

class IconBarModel;

// State of the message display time page: the radio group's controller,
// made when the page is first drawn.
class MessageDisplayTimeModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    // The choices, stored as the label itself; readers take its first number.
    static QStringList options();

    IconBarModel *iconBarModel = nullptr;
    FormFieldController<QString> *radioButtonValueController = nullptr;

    std::optional<QString> radioButtonValue() const;
    // The controller, starting at the stored `MessageDisplayTime` (empty when
    // unset), unless there is one already.
    FormFieldController<QString> *ensureController();
    // Stores the chosen label in the settings record at once.
    void storeChoice();

protected:
    void initState(QObject *view) override;
    void dispose() override;
};
