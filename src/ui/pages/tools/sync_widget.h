#pragma once

#include "ui/pages/tools/sync_model.h"

#include <QCoroTask>
#include <QWidget>

class FFButtonWidget;
class FirstShowOpening;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class SyncStatusBannerWidget;
class ToggleSwitch;

// The sync settings page (route "Sync"). Object names: SyncBack, SyncLogo,
// SyncBalance, SyncParagraph, SyncDataSync, SyncFullSync, SyncShowTables,
// SyncTableCounts, SyncTableCountsLoading, SyncTableRow<n> (from 0).
class SyncWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SyncWidget(QWidget *parent = nullptr);
    ~SyncWidget() override;

    SyncModel *model() const { return m_model.get(); }
    SyncStatusBannerWidget *banner() const { return m_banner; }
    bool openingDone() const;
    // True while the table counts asked for last have not arrived.
    bool countsPending() const { return m_countsPending; }

    QCoro::Task<void> onDataSync();
    QCoro::Task<void> onFullSync();

signals:
    void openingFinished();
    void countsShown();

private:
    QHBoxLayout *buildSyncButtons(QWidget *content);
    QHBoxLayout *buildShowTablesRow(QWidget *content);
    // Redraws the page; the table counts are asked for anew.
    void refresh();
    void onAppStateChanged();
    QCoro::Task<void> loadCounts(int generation);
    void showCounts(const QList<GetTableCountsRow> &rows);

    TesselModelHandle<SyncModel> m_model;
    SyncStatusBannerWidget *m_banner = nullptr;
    QLabel *m_paragraph = nullptr;
    ToggleSwitch *m_showTables = nullptr;
    QWidget *m_counts = nullptr;
    QGridLayout *m_countsGrid = nullptr;
    int m_countsGeneration = 0;
    bool m_countsPending = false;
    bool m_lastSyncInProgress = false;
    FirstShowOpening *m_opening = nullptr;
};
