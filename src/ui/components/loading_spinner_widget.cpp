/*
 * A fixed 200 by 200 widget holding one 200 by 200 progress indicator in the theme's primary
 * colour, with no margins. Its model comes from createModel, given the provided one if any.
 */
#include "ui/components/loading_spinner_widget.h"

#include "ui/components/my_circular_progress_indicator.h"
#include "ui/tessel/tessel_theme.h"

#include <QVBoxLayout>

LoadingSpinnerWidget::LoadingSpinnerWidget(LoadingSpinnerModel *provided, QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<LoadingSpinnerModel>(this, provided))
{
    setObjectName(QStringLiteral("LoadingSpinner"));
    setFixedSize(200, 200);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MyCircularProgressIndicator(200, 200, TesselTheme::of(this).primary(), this));
}

LoadingSpinnerWidget::~LoadingSpinnerWidget() = default;
