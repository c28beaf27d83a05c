#pragma once

#include "db/sqlite_manager.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QWidget;
class VarnFooterModel;

// State and the code lookup of "BarcodeScan".
class BarcodeScanModel : public TesselModel
{
    Q_OBJECT

public:
    explicit BarcodeScanModel(std::optional<qint64> locationId = std::nullopt, QObject *parent = nullptr);
    ~BarcodeScanModel() override;

    std::optional<qint64> locationId() const { return m_locationId; }

    // The code field's text, exactly as typed.
    QString txtBarcodeText;
    VarnFooterModel *varnFooterModel = nullptr;

    // How long after Enter the page's painting waits for the lookup's answer
    // (BarcodeScanWidget): nothing new shows before then, so "Profile" may
    // wait that long for the person's sessions and open with them laid out.
    static constexpr std::chrono::milliseconds kAnswerHold { 50 };

    // Looks the field's text up and goes to "Profile" for the first person
    // holding it, or shows "Barcode not found". A call while a lookup runs (a
    // second Enter, a rescan) does nothing; after a code was found the page
    // is leaving and takes no further lookups.
    QCoro::Task<void> submitBarcode(QWidget *context);
    bool lookupRunning() const { return m_lookupRunning; }
    // A code was found and "Profile" is opening.
    bool leaving() const { return m_leaving; }
    int lookupsStarted() const { return m_lookupsStarted; }

signals:
    // The lookup's answer has come; the page goes or says so next.
    void lookupAnswered();

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    CheckInOpening openingFor(const QString &code) const;
    QCoro::Task<bool> openProfile(
        QPointer<QWidget> page, SQLiteManager::CheckInOpeningJob job, QElapsedTimer sinceEnter);
    QCoro::Task<void> tellNotOpened(QPointer<QWidget> page, CheckInOpened opened);

    std::optional<qint64> m_locationId;
    // Told when the page goes: a lookup's job not yet run writes nothing then.
    std::shared_ptr<std::atomic_bool> m_abandoned = std::make_shared<std::atomic_bool>(false);
    bool m_lookupRunning = false;
    bool m_leaving = false;
    int m_lookupsStarted = 0;
};
