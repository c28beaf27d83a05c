#pragma once

#include <atomic>
#include "core/settings_records.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class SecureStore;

// The one observable state of this process. Fourteen fields persist in the
// secure store under "ff_" keys; the rest live in memory. Setters write
// through without waiting and notify nobody; `update` notifies.
class FFAppState : public QObject
{
    Q_OBJECT

public:
    static FFAppState &instance();
    FFAppState();
    ~FFAppState() override;

    // Restores the persisted fields in declaration order; a field whose read
    // fails keeps its default. Notifies nobody.
    QCoro::Task<void> initializePersistedState(std::shared_ptr<SecureStore> store);
    // Whether a read of the secure store failed during the restore: the
    // stored state is unknown, which is not the same as "nothing stored".
    bool secureStoreReadFailed() const { return m_readFailed; }

    // Runs `change` at once, then notifies every observer.
    void update(const std::function<void()> &change = {});

    // Persisted fields.
    QString companyLogo() const { return m_persisted.companyLogo; }
    void setCompanyLogo(const QString &v);
    int crossAxisCount() const { return m_persisted.crossAxisCount; }
    void setCrossAxisCount(int v);
    int day() const { return m_persisted.day; }
    void setDay(int v);
    QString expires() const { return m_persisted.expires; }
    void setExpires(const QString &v);
    void deleteExpires();
    const LessonNameFiltersStruct &lessonNameFilters() const { return m_persisted.lessonNameFilters; }
    void setLessonNameFilters(const LessonNameFiltersStruct &v);
    void updateLessonNameFiltersStruct(const std::function<void(LessonNameFiltersStruct &)> &change);
    void deleteLessonNameFilters();
    const LoginDetailsStruct &LoginDetails() const { return m_persisted.loginDetails; }
    void updateLoginDetailsStruct(const std::function<void(LoginDetailsStruct &)> &change);
    int month() const { return m_persisted.month; }
    void setMonth(int v);
    QString scannedCodeV2() const { return m_persisted.scannedCodeV2; }
    void setScannedCodeV2(const QString &v);
    void deleteScannedCodeV2();
    const SettingsStruct &Settings() const { return m_persisted.settings; }
    void updateSettingsStruct(const std::function<void(SettingsStruct &)> &change);
    QString token() const { return m_persisted.token; }
    void setToken(const QString &v);
    void deleteToken();
    int clientId() const { return m_persisted.clientId; }
    void setClientId(int v);
    QString clientName() const { return m_persisted.clientName; }
    void setClientName(const QString &v);
    bool cameraFacingBack() const { return m_persisted.cameraFacingBack; }
    void setCameraFacingBack(bool v);
    bool initialUploadFinished() const { return m_persisted.initialUploadFinished; }
    void setInitialUploadFinished(bool v);

    // Memory only; a write notifies nobody.
    bool crossTrainingSessionOnly = true;
    bool syncCompleted = false;
    // Atomic: an import's write job on the database worker tests it before each row.
    std::atomic<bool> shouldStopSync = false;
    QString emailError;
    QString mobileError;
    bool tokenRefreshFailed = false;
    bool syncInProgress = false;

    // Completes when every store write requested so far has ended. The
    // writes themselves never hold this thread: each is handed to the store
    // at once, which keeps their order and does the disk work elsewhere.
    QCoro::Task<void> waitForWrites();

signals:
    // One notification of `update` (or of the reset).
    void changed();
    void writesIdle();

private:
    void persist(const QString &key, const QString &text);
    void removeKey(const QString &key);
    void enqueue(const QString &key, const std::optional<QString> &text);
    QCoro::Task<void> awaitWrite(QCoro::Task<void> written, QString key);
    // Reads a field back from the store; a failed read leaves it as it was.
    template <typename T> QCoro::Task<void> restoreKey(QString key, T *field);

    std::shared_ptr<SecureStore> m_store;
    int m_writesInFlight = 0;
    bool m_readFailed = false;

    // The persisted fields, at their first-start values until restored.
    struct Persisted
    {
        QString companyLogo;
        int crossAxisCount = 6;
        int day = 1;
        QString expires;
        LessonNameFiltersStruct lessonNameFilters = LessonNameFiltersStruct::firstStart();
        LoginDetailsStruct loginDetails;
        int month = 1;
        QString scannedCodeV2;
        SettingsStruct settings = SettingsStruct::firstStart();
        QString token;
        int clientId = 0;
        QString clientName;
        bool cameraFacingBack = true;
        bool initialUploadFinished = false;
    };
    Persisted m_persisted;
    // Sets a persisted field and writes it through.
    template <typename T> void store(T Persisted::*field, const QString &key, const T &v);
};
