#pragma once

#include "ui/tessel/tessel_model.h"

#include <QWidget>

class QLabel;

class NoDataProfileModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
};

// The empty-state line of a record screen's section, white and centred.
// An empty text shows "Data not found".
class NoDataProfileWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NoDataProfileWidget(
        const QString &text, NoDataProfileModel *provided = nullptr, QWidget *parent = nullptr);
    ~NoDataProfileWidget() override;

    QString text() const;

private:
    TesselModelHandle<NoDataProfileModel> m_model;
    QLabel *m_text = nullptr;
};
