#pragma once

#include "core/param_forms.h"
#include "db/data_guard.h"
#include "db/database_error.h"
#include "db/database_worker.h"
#include "db/queries/admin_queries.h"
#include "db/queries/kiosk_check_in.h"
#include "db/queries/sync_log_queries.h"
#include "db/sqlite_database.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// The process's database manager. Every operation becomes one job on the
// database worker: the job is queued synchronously when the operation is
// called (before the caller's first suspension) and runs after every job
// queued before it. Results come back as a QFuture the caller co_awaits;
// every job answers with a result or an exception.
//
// Code outside this layer that writes in bulk runs its own statements with
// run() / transaction() / executeBatch():
//
//     QFuture<void> stored = SQLiteManager::instance().transaction([rows](SqliteDatabase &db) {
//         for (const QVariantList &r : rows)
//             db.execute("REPLACE INTO Barcode (PersonId, Barcode) VALUES (?, ?)", r);
//     });
//     co_await stored;
//
// Await a named future or task, never a temporary made in the co_await
// expression itself: GCC 12 destroys such temporaries (and the lambda they
// hold) twice.
//
// A job is synchronous code on the worker: a transaction begun in a job must
// end in it (a job that leaves one open is rolled back and fails).
class SQLiteManager
{
public:
    static SQLiteManager &instance();

    // The process normally uses instance(); tests may make their own.
    SQLiteManager();
    ~SQLiteManager();
    SQLiteManager(const SQLiteManager &) = delete;
    SQLiteManager &operator=(const SQLiteManager &) = delete;

    // assets/sqlite_db_files/varnrosteladb.db under the current working directory.
    static QString defaultDatabasePath();

    // Opens the file at defaultDatabasePath() (created with its folders when
    // missing). Failures of the open are raised to the caller.
    QCoro::Task<void> initialize();
    // The same for an explicit file; replaces a connection opened before.
    QCoro::Task<void> initialize(const QString &path);
    // Closes the connection after the jobs queued before; later jobs fail as not initialised.
    QCoro::Task<void> close();
    // True once an initialize() has opened the file (and no close() since).
    bool isInitialized() const { return m_initialized.load(); }

    // Damage met by any operation after the open (SQLITE_CORRUPT or
    // SQLITE_NOTADB from a query, a write, a sync step, also one the job
    // caught itself) is told to this listener, once per opened file, on the
    // thread that made the manager. The operation itself still fails as it
    // would. Damage of another file a job opens is not this file's.
    void setDamageListener(std::function<void(const QString &reason)> listener);

    // Runs job(SqliteDatabase &) on the worker; co_await the result.
    template <typename F> auto run(F job) -> QFuture<std::invoke_result_t<F &, SqliteDatabase &>>;
    // The same inside one transaction (all or nothing).
    template <typename F> auto transaction(F job) -> QFuture<std::invoke_result_t<F &, SqliteDatabase &>>;
    // One statement once per value list, in one transaction.
    QFuture<void> executeBatch(std::string sql, QList<QVariantList> rows);
    // Runs fn(db, args...) on the worker: the manager side of a perform function.
    template <typename Fn, typename... Args> auto call(Fn fn, Args... args);

    // Sync log, table counts and row states.
    QCoro::Task<QList<GetSyncLogRow>> getSyncLog(qint64 syncTrack);
    QCoro::Task<void> addSyncLog(std::optional<QString> syncDate, qint64 syncTrack);
    QCoro::Task<void> syncTable(qint64 newState, qint64 oldState, SyncTable table);
    QCoro::Task<QList<GetTableCountsRow>> getTableCounts();

    // Whole-database actions (also offered as free functions, database_actions.h).
    // The outcome names the copy kept of rows waiting for upload, if any
    // (the entry check's drop and the schema steps run under the data guard).
    QCoro::Task<GuardOutcome> setupDatabase();
    // Through the indexes of waiting rows: for the sync run, which checks them (checkWaitingRows).
    QCoro::Task<bool> anyDataToUpload();
    // The same counted in the tables themselves, for a question asked before
    // data is destroyed; an index that disagrees with its table counts as waiting.
    QCoro::Task<bool> anyDataWaitingInTables();
    // Fails as the file's damage (told to the damage listener) when an index
    // of waiting rows disagrees with its table.
    QCoro::Task<void> checkWaitingRows();
    // Every round runs under the data guard for `why`: the outcome of each
    // round that kept a copy of rows waiting for upload, in order;
    // NothingDestroyed when a copy could not be made (nothing of that round
    // is deleted).
    QCoro::Task<QList<GuardOutcome>> clearDatabase(DestructiveStep why);
    QCoro::Task<FFUploadedFile> getDatabaseBackupFile();
    // Closes the connection and moves the file (with its journals) aside under
    // the data guard, for a file that cannot be used; NothingDestroyed when
    // another program holds it or it cannot be moved. Returns the kept path.
    QCoro::Task<QString> moveFileAside(QString path);

    // Rounds clearDatabase runs while rows waiting for upload keep arriving.
    static constexpr int kMaxClearRounds = 5;

    // Named queries and writes of the kiosk, administration, people and uploads.
    // (Row classes and argument structs live in db/queries/{checkin_queries,admin_queries,people_queries,
    // local_writes,upload_source_queries}.h; `class X` here names those namespace-scope classes.)
    // Check-in: the four open-now queries read the local date and hour from Clock::instance() when called.
    QCoro::Task<QList<class QryProfileRow>> qryProfile(qint64 clientId, qint64 locationId, qint64 personId);
    QCoro::Task<QList<class QryMonthPageRow>> qryMonthPage(qint64 clientId, qint64 locationId);
    QCoro::Task<QList<class QryDayPageRow>> qryDayPage(qint64 clientId, qint64 locationId, qint64 monthNo);
    QCoro::Task<QList<class QrySelectProfileRow>> qrySelectProfile(
        qint64 clientId, qint64 day, qint64 locationId, qint64 monthNo);
    QCoro::Task<QList<class QryScanBarcodeRow>> qryScanBarcode(QString barcode);
    QCoro::Task<QList<class GetClientsRow>> getClients(qint64 clientId);
    QCoro::Task<QList<class GetSessionLocationsRow>> getSessionLocations(qint64 clientId, QString sessionDate);
    QCoro::Task<QList<class QryQRCodeRow>> qryQRCode(qint64 locationId);
    QCoro::Task<QList<class QrySchoolSelectRow>> qrySchoolSelect();
    QCoro::Task<QList<class GetAppSettingRow>> getAppSetting(qint64 clientId, QString key);
    // Attendance administration.
    QCoro::Task<QList<class QryAdminAttendanceRow>> qryAdminAttendance(QString search, QString sessionDate,
        qint64 sessionId, bool birthday, bool registered, bool cancelled, bool ddStudents, bool failedPayment,
        bool medical, bool photoConsent, bool overtraining, bool noPhotoConsent, bool prospects, bool students,
        bool suspended);
    QCoro::Task<QList<class QrySessionSelectRow>> qrySessionSelect(
        qint64 clientId, qint64 locationId, QString sessionDate);
    // The whole list, or a page of it (see performQryCrossTraining).
    QCoro::Task<QList<QryCrossTrainingRow>> qryCrossTraining(qint64 includeProspects, QString search,
        QString sessionDate, qint64 sessionId, std::optional<CrossTrainingKey> after = std::nullopt,
        qint64 limit = -1);
    QCoro::Task<QList<class QryAppointmentListRow>> qryAppointmentList(QString date, qint64 clientId);
    QCoro::Task<QList<class NextAppointmentIdRow>> nextAppointmentId();
    // People.
    QCoro::Task<QList<class GetStudentRow>> getStudent(qint64 personId);
    QCoro::Task<QList<class GetStudentPackagesRow>> getStudentPackages(qint64 personId);
    QCoro::Task<QList<class GetStudentLessonsRow>> getStudentLessons(qint64 personId);
    QCoro::Task<QList<class GetStudentGradesRow>> getStudentGrades(qint64 personId);
    QCoro::Task<QList<class GetStudentTagsRow>> getStudentTags(qint64 personId);
    QCoro::Task<QList<class GetMedicalRow>> getMedical(qint64 personId);
    QCoro::Task<QList<class GetLicencesRow>> getLicences(qint64 personId);
    QCoro::Task<QList<class GetEmergencyContactRow>> getEmergencyContact(qint64 personId);
    QCoro::Task<QList<class QryProspectRecordRow>> qryProspectRecord(qint64 personId);
    QCoro::Task<QList<class GetProspectPastAppointmentsRow>> getProspectPastAppointments(qint64 personId);
    QCoro::Task<QList<class GetProspectUpcomingAppointmentsRow>> getProspectUpcomingAppointments(qint64 personId);
    QCoro::Task<QList<class GetInterestsRow>> getInterests(qint64 personId);
    QCoro::Task<QList<class GetMedicalConditionsRow>> getMedicalConditions(qint64 clientId);
    QCoro::Task<QList<class GetProspectStageRow>> getProspectStage(qint64 clientId);
    QCoro::Task<QList<class GetProspectSourceRow>> getProspectSource(qint64 clientId);
    QCoro::Task<QList<class GetGendersRow>> getGenders();
    QCoro::Task<QList<class NextPersonIdRow>> nextPersonId();
    QCoro::Task<QList<class NextContactIdRow>> nextContactId();
    // Local writes.
    QCoro::Task<void> markAttendance(qint64 attended, qint64 personId, QString sessionDate, qint64 sessionId);
    QCoro::Task<void> markAppointment(qint64 attended, qint64 personId, QString sessionDate, qint64 sessionId);
    QCoro::Task<void> markBookingStatus(qint64 booked, qint64 personId, QString sessionDate, qint64 sessionId);
    QCoro::Task<void> bookAttendance(qint64 personId, QString sessionDate, qint64 sessionId);
    QCoro::Task<void> addSessionPerson(qint64 personId, qint64 sessionId);
    QCoro::Task<void> addAppointment(qint64 appointmentId, QString appointmentName, qint64 attended, qint64 clientId,
        qint64 personId, QString sessionDate, std::optional<qint64> sessionId, QString sessionTime);
    QCoro::Task<void> addPerson(QString dateAdded, std::optional<QString> dateOfBirth, std::optional<QString> email,
        qint64 emailOptIn, QString firstName, qint64 genderId, qint64 personId, std::optional<QString> phone,
        qint64 phoneOptIn, qint64 photoConsent, qint64 roleId, std::optional<qint64> sourceId, QString surname);
    QCoro::Task<void> addPersonNew(
        qint64 clientId, qint64 personId, std::optional<qint64> sourceId, std::optional<qint64> stageId);
    QCoro::Task<void> addEmergencyContact(QString contactName, qint64 emergencyContactId, qint64 personId,
        QString phone, std::optional<QString> relation);
    // The new-person form names it addMedical; it forwards to performAddMedical.
    QCoro::Task<void> addMedical(qint64 medicalConditionId, qint64 personId);
    QCoro::Task<void> addSessionNote(QString note, qint64 sessionId, QString userName);
    QCoro::Task<void> addStudentNote(qint64 clientId, QString note, qint64 personId, QString userName);
    // Writes that belong together, each one transaction.
    QCoro::Task<void> saveNewPerson(struct NewPersonSave save);
    QCoro::Task<void> crossTrainingMark(struct CrossTrainingMark mark);
    // The kiosk's check-in (db/queries/kiosk_check_in.h), each one job that
    // answers once: the opening of "Profile" from a scanned code or for a
    // person, with the check-in made without a tap, in one transaction; and a
    // selection submitted by a tap. A database failure is kept in the answer
    // by its step (and damage is told as for any operation).
    struct CheckInOpeningJob
    {
        // The person as soon as the lookup has found them, before the rest
        // has run (their photo can be fetched meanwhile); it ends without a
        // result when nobody holds the code.
        QFuture<QryScanBarcodeRow> found;
        // The person's open sessions once read, before anything is written;
        // it ends without a result when they could not be read (or nobody was found).
        QFuture<CheckInListed> listed;
        QFuture<CheckInOpened> answer;
    };
    CheckInOpeningJob openCheckIn(CheckInOpening opening);
    QCoro::Task<CheckInSubmitted> submitCheckIn(CheckInSubmission submission);
    // Upload sources.
    QCoro::Task<QList<class LocalStudentsRow>> localStudents();
    QCoro::Task<QList<class LocalAttendancesRow>> localAttendances();
    QCoro::Task<QList<class LocalAppointmentsRow>> localAppointments();
    QCoro::Task<QList<class LocalSessionPersonRow>> localSessionPerson();
    QCoro::Task<QList<class LocalEmergencyContactRow>> localEmergencyContact();
    QCoro::Task<QList<class LocalMedicalConditionRow>> localMedicalCondition();
    QCoro::Task<QList<class LocalSessionNotesRow>> localSessionNotes();
    QCoro::Task<QList<class LocalStudentNotesRow>> localStudentNotes();
    // End of the named queries and writes.

private:
    template <typename F, typename R> class RunJob;
    template <typename F> QFuture<void> runOnSlot(F job);
    class SlotJob;

    // On the worker: a job ended in damage.
    void damageFound(const QString &reason);

    std::atomic<bool> m_initialized { false };
    struct Damage;
    std::shared_ptr<Damage> m_damage;
    std::unique_ptr<DatabaseWorker> m_worker;
};

// A job that stays inside its own statements: it may not leave a transaction open.
void finishJob(SqliteDatabase &db);

template <typename F, typename R> class SQLiteManager::RunJob : public DatabaseWorker::Job
{
public:
    RunJob(SQLiteManager *manager, F f)
        : m_manager(manager)
        , m_f(std::move(f))
    {
    }
    QFuture<R> future() { return m_promise.future(); }

    void run(std::unique_ptr<SqliteDatabase> &db, bool closed) override
    {
        try {
            if (closed)
                throw DatabaseError(QStringLiteral("The database is closed"));
            if (!db)
                throw DatabaseNotInitialisedError();
            if constexpr (std::is_void_v<R>) {
                m_f(*db);
                finishJob(*db);
            } else {
                R result = m_f(*db);
                finishJob(*db);
                m_result.emplace(std::move(result));
            }
        } catch (...) {
            m_error = std::current_exception();
        }
        // Whether the job let the error through or caught it itself.
        if (db)
            if (std::optional<QString> damage = db->takeDamage())
                m_manager->damageFound(*damage);
    }

    void answer() override
    {
        m_promise.start();
        if (m_error)
            m_promise.setException(m_error);
        else if constexpr (!std::is_void_v<R>)
            m_promise.addResult(std::move(*m_result));
        m_promise.finish();
    }

private:
    // What run() found, kept until answer() hands it over.
    struct Nothing
    {
    };
    SQLiteManager *m_manager;
    F m_f;
    std::optional<std::conditional_t<std::is_void_v<R>, Nothing, R>> m_result;
    std::exception_ptr m_error;
    QPromise<R> m_promise;
};

template <typename F> auto SQLiteManager::run(F job) -> QFuture<std::invoke_result_t<F &, SqliteDatabase &>>
{
    using R = std::invoke_result_t<F &, SqliteDatabase &>;
    static_assert(!std::is_reference_v<R>, "a job returns a value, not a reference into the worker");
    auto j = std::make_unique<RunJob<F, R>>(this, std::move(job));
    QFuture<R> f = j->future();
    m_worker->post(std::move(j));
    return f;
}

template <typename F> auto SQLiteManager::transaction(F job) -> QFuture<std::invoke_result_t<F &, SqliteDatabase &>>
{
    return run([job = std::move(job)](SqliteDatabase &db) mutable { return db.transaction([&] { return job(db); }); });
}

template <typename Fn, typename... Args> auto SQLiteManager::call(Fn fn, Args... args)
{
    return run([fn, ... args = std::move(args)](SqliteDatabase &db) mutable { return fn(db, args...); });
}
