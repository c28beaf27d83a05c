#pragma once

#include "ui/components/sync_status_banner_model.h"
#include "ui/tessel/tessel_model.h"

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QVariantAnimation;

// The bar shown while a sync runs: full width, 30 high, primary colour, a
// white spinner turning once every 0.6 s and "Fetching latest data…".
// Fades in over 0.6 s when it appears; shown again right after a hide (a
// re-run follows the run) it stays without a new fade.
class SyncStatusBannerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SyncStatusBannerWidget(SyncStatusBannerModel *provided = nullptr, QWidget *parent = nullptr);
    ~SyncStatusBannerWidget() override;

    SyncStatusBannerModel *model() const { return m_model.get(); }
    QString text() const;
    bool fading() const;
    bool turning() const;
    // A hide followed by a show within this time counts as no gap.
    static constexpr int kReshowGraceMs = 100;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TesselModelHandle<SyncStatusBannerModel> m_model;
    QLabel *m_spinner = nullptr;
    QLabel *m_text = nullptr;
    QVariantAnimation *m_turn = nullptr;
    QVariantAnimation *m_fade = nullptr;
    QElapsedTimer m_hiddenFor;
};
