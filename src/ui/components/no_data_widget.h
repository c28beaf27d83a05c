#pragma once

#include "ui/tessel/tessel_model.h"

#include <QWidget>

class QLabel;

class NoDataModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
};

// The empty-state notice of lists: a search icon over the text, centred.
// An empty text shows "Data not found".
class NoDataWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NoDataWidget(const QString &text, NoDataModel *provided = nullptr, QWidget *parent = nullptr);
    ~NoDataWidget() override;

    QString text() const;
    // A list whose read failed says so here instead of that it is empty.
    void setText(const QString &text);

private:
    TesselModelHandle<NoDataModel> m_model;
    QLabel *m_text = nullptr;
};
