/*
 * Creates the top bar's model when the state starts, and disposes it when this model is disposed.
 */
#include "ui/pages/settings/about_model.h"

#include "ui/components/icon_bar_widget.h"

void AboutModel::initState(QObject *)
{
    iconBarModel = new IconBarModel(this);
    iconBarModel->init(nullptr);
}

void AboutModel::dispose()
{
    if (iconBarModel)
        iconBarModel->disposeModel();
}
