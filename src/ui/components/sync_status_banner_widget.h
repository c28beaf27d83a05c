#pragma once

#include "ui/tessel/tessel_model.h"

#include <QWidget>

class QLabel;
class QVariantAnimation;

class SyncStatusBannerModel : public TesselModel
{
    Q_OBJECT
public:
    using TesselModel::TesselModel;
};

// The bar shown while a sync runs: full width, 30 high, primary colour, a
// white spinner turning once every 0.6 s and "Fetching latest data…".
// Fades in over 0.6 s when it appears.
class SyncStatusBannerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SyncStatusBannerWidget(SyncStatusBannerModel *provided = nullptr, QWidget *parent = nullptr);
    ~SyncStatusBannerWidget() override;

    SyncStatusBannerModel *model() const { return m_model.get(); }
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TesselModelHandle<SyncStatusBannerModel> m_model;
    QLabel *m_spinner = nullptr;
    QLabel *m_text = nullptr;
    QVariantAnimation *m_turn = nullptr;
    QVariantAnimation *m_fade = nullptr;
};
