#pragma once

#include "ui/tessel/tessel_model.h"

#include <QWidget>

class LoadingSpinnerModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
};

// A 200 by 200 box holding the circular progress indicator in the primary colour.
class LoadingSpinnerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit LoadingSpinnerWidget(LoadingSpinnerModel *provided = nullptr, QWidget *parent = nullptr);
    ~LoadingSpinnerWidget() override;

private:
    TesselModelHandle<LoadingSpinnerModel> m_model;
};
