/*
 * Runs the load and read sequences shared by the record screens and leaves the screen-specific
 * work to the pure virtual steps. load enciphers the link ids, then reads medical conditions and
 * emergency contacts alongside the subclass lists. Only after all of them have answered does it
 * store them and call listsRead. readRecord numbers each read so that the answer of an older one
 * is dropped, and rowReadFailed always describes the latest read. Copies of kind and the link-off
 * text are taken before the first wait, because after it the model may be gone.
 */
#include "ui/pages/people/record_model.h"

#include "api/kelvo_encrypt.h"
#include "db/sqlite_manager.h"
#include "ui/components/sync_status_banner_widget.h"
#include "ui/pages/people/consent_given_widget.h"
#include "ui/pages/people/editable_student_photo_model.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QPointer>

RecordModel::RecordModel(
    QString kind, QString linkOff, std::optional<qint64> personId, std::optional<qint64> clientId, QObject *parent)
    : TesselModel(parent)
    , m_kind(std::move(kind))
    , m_linkOff(std::move(linkOff))
    , m_personId(personId)
    , m_clientId(clientId)
{
}

void RecordModel::initState(QObject *)
{
    syncStatusBannerModel = new SyncStatusBannerModel(this);
    editableStudentPhotoModel = new EditableStudentPhotoModel(this);
    consentGivenModel = new ConsentGivenModel(this);
}

QCoro::Task<RecordModel::Load> RecordModel::load()
{
    QPointer<RecordModel> self(this);
    const QString kind = m_kind;
    const QString linkOff = m_linkOff;
    const std::optional<QList<qint64>> ids = linkIds();
    // Without link ids (for the person screen, a missing client id) or without a person id,
    // nothing is read and the result is skipped.
    if (!ids || !m_personId)
        co_return Load::skipped;
    const qint64 personId = *m_personId;
    // No link key in the installation leaves the link off, not the whole record.
    try {
        QStringList ciphers;
        // The ids are enciphered one after another, each awaited before the next, so ciphers keep
        // the order of linkIds that setLinkCiphers relies on.
        for (qint64 id : *ids) {
            auto cipher = kelvoEncrypt(id);
            ciphers.append(co_await cipher);
        }
        // If the model went away during encryption, nothing further is read.
        if (!self)
            co_return Load::skipped;
        setLinkCiphers(ciphers);
    } catch (const std::exception &e) {
        // A failed encryption is only logged: the ciphers stay unset, so listsRead leaves the link
        // off while the lists still load.
        qCWarning(lcUi).noquote() << linkOff + QString::fromUtf8(e.what());
    }
    QList<GetMedicalRow> medical;
    QList<GetEmergencyContactRow> contacts;
    try {
        SQLiteManager &db = SQLiteManager::instance();
        // All asked at once: the worker answers them in order, without a turn of
        // the event loop between one answer and the next question.
        auto medicalRead = db.getMedical(personId);
        auto contactsRead = db.getEmergencyContact(personId);
        QCoro::Task<void> reading = readLists(personId);
        medical = co_await medicalRead;
        contacts = co_await contactsRead;
        // readLists is awaited last, but its reads were already asked for when its task was
        // created above.
        co_await reading;
        if (!self)
            co_return Load::skipped;
    } catch (const std::exception &e) {
        // A destroyed model gives skipped rather than failed, so nothing is reported for a page
        // that is gone.
        if (!self)
            co_return Load::skipped;
        qCWarning(lcUi).noquote() << QStringLiteral("Reading the %1's record failed: ").arg(kind)
                + QString::fromUtf8(e.what());
        co_return Load::failed;
    }
    // The lists are assigned only after every read succeeded, so a failure keeps the previous
    // lists.
    medicalList = medical;
    contactList = contacts;
    listsRead();
    co_return Load::loaded;
}

QCoro::Task<bool> RecordModel::readRecord()
{
    QPointer<RecordModel> self(this);
    const QString kind = m_kind;
    // The counter rises even without a person id, so any later call makes earlier pending reads
    // stale: with reads 1 and 2 started, read 1's answer finds m_reads at 2 and is dropped.
    const int read = ++m_reads;
    if (!m_personId)
        co_return false;
    try {
        // A later read overtakes this one.
        QCoro::Task<bool> reading = readRow(*m_personId, [self, read] { return self && read == self->m_reads; });
        if (!co_await reading)
            co_return false;
    } catch (const std::exception &e) {
        if (self) {
            qCWarning(lcUi).noquote() << QStringLiteral("Reading the %1's row failed: ").arg(kind)
                    + QString::fromUtf8(e.what());
            // Only the latest read may set the failure flag, so an older read failing cannot
            // overwrite a newer read's state.
            if (read == self->m_reads)
                self->rowReadFailed = true;
        }
        co_return false;
    }
    // Reached only when readRow returned true, meaning this read was still current at its last
    // check.
    if (self)
        self->rowReadFailed = false;
    co_return true;
}
