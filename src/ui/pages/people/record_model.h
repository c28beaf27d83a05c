#pragma once

#include "db/rows/people_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ConsentGivenModel;
class EditableStudentPhotoModel;
class SyncStatusBannerModel;

// What a record screen's model shares with the other: whose record it is,
// the component models of the frame, the lists both screens show, and the
// order of its work: load() (the link's ciphers, then the lists) and
// readRecord() (the row, read again at every notification).
class RecordModel : public TesselModel
{
    Q_OBJECT
public:
    std::optional<qint64> personId() const { return m_personId; }
    std::optional<qint64> clientId() const { return m_clientId; }

    QList<GetMedicalRow> medicalList;
    QList<GetEmergencyContactRow> contactList;
    SyncStatusBannerModel *syncStatusBannerModel = nullptr;
    EditableStudentPhotoModel *editableStudentPhotoModel = nullptr;
    ConsentGivenModel *consentGivenModel = nullptr;

    // A read of the row has answered.
    bool answered = false;

    enum class Load { skipped, failed, loaded };
    // The link's ciphers (without a link key the link stays off), then the
    // lists; once read, the lists and the link are set. `skipped` without
    // the ids the record needs, `failed` when a list could not be read (printed).
    QCoro::Task<Load> load();
    // Reads the row (and what belongs to it); recordChanged follows each
    // step. True when it all answered and no later read overtook this one.
    // A failed read keeps what was there (printed) and sets rowReadFailed.
    QCoro::Task<bool> readRecord();
    bool rowReadFailed = false;
    // What the page says when the record or its lists could not be read.
    static inline const QString kReadFailed = QStringLiteral("The record could not be read from this device's database.");

signals:
    void recordChanged();

protected:
    // `kind` names the record in printed failures ("person", "prospect");
    // `linkOff` starts the line printed when the link stays off.
    RecordModel(
        QString kind, QString linkOff, std::optional<qint64> personId, std::optional<qint64> clientId, QObject *parent);

    void initState(QObject *view) override;

    // The ids the link carries, in order; none when the record cannot load.
    virtual std::optional<QList<qint64>> linkIds() const = 0;
    virtual void setLinkCiphers(const QStringList &ciphers) = 0;
    // Reads the screen's own lists (beside the medical conditions and the
    // emergency contacts, read here) into their outputs, all asked before its
    // first wait; throws when a read fails. Returns at once, storing nothing,
    // when the model has gone meanwhile.
    virtual QCoro::Task<void> readLists(qint64 personId) = 0;
    // The screen's own lists and the link from the outputs, once all were read.
    virtual void listsRead() = 0;
    // Reads the row steps of readRecord; `current` tells whether this read
    // is still the latest one (and the model still there). Throws when a read fails.
    virtual QCoro::Task<bool> readRow(qint64 personId, std::function<bool()> current) = 0;

private:
    QString m_kind;
    QString m_linkOff;
    std::optional<qint64> m_personId;
    std::optional<qint64> m_clientId;
    int m_reads = 0;
};
