/*
 * Exposes SQLiteManager's database calls as coroutines: each method hands a perform function and
 * its arguments to run or call, keeps the returned future in a named local, and awaits it, so the
 * caller resumes with the rows or with plain completion. Read methods yield a QList of a generated
 * row type; write methods yield void. Parameters are taken by value, so the coroutine frame holds
 * its own copies while it is suspended, and strings and optionals are moved on into the job
 * because the coroutine never reads them again. openCheckIn alone does not suspend: it returns a
 * job whose found and listed futures are filled from inside the database work through tellOnce,
 * ahead of the final answer.
 */
#include "db/sqlite_manager.h"

#include "db/queries/admin_queries.h"
#include "db/queries/checkin_queries.h"
#include "db/queries/kiosk_check_in.h"
#include "db/queries/local_writes.h"
#include "db/queries/people_queries.h"
#include "db/queries/upload_source_queries.h"

// Each method queues its job before its first suspension and awaits it; the
// futures are named (GCC 12 destroys co_await temporaries twice).

// The four open-now queries: "now" is read here, on the caller's thread, and
// travels with the job as a value.

QCoro::Task<QList<QryProfileRow>> SQLiteManager::qryProfile(qint64 clientId, qint64 locationId, qint64 personId)
{
    const QDateTime now = Clock::instance().nowLocal();
    // run takes a lambda over the SqliteDatabase, where call takes a perform function plus
    // arguments; the lambda form lets the captured now be passed beside the ids.
    auto rows = run([=](SqliteDatabase &db) { return performQryProfile(db, clientId, locationId, personId, now); });
    co_return co_await rows;
}

QCoro::Task<QList<QryMonthPageRow>> SQLiteManager::qryMonthPage(qint64 clientId, qint64 locationId)
{
    const QDateTime now = Clock::instance().nowLocal();
    auto rows = run([=](SqliteDatabase &db) { return performQryMonthPage(db, clientId, locationId, now); });
    co_return co_await rows;
}

QCoro::Task<QList<QryDayPageRow>> SQLiteManager::qryDayPage(qint64 clientId, qint64 locationId, qint64 monthNo)
{
    const QDateTime now = Clock::instance().nowLocal();
    auto rows = run([=](SqliteDatabase &db) { return performQryDayPage(db, clientId, locationId, monthNo, now); });
    co_return co_await rows;
}

QCoro::Task<QList<QrySelectProfileRow>> SQLiteManager::qrySelectProfile(
    qint64 clientId, qint64 day, qint64 locationId, qint64 monthNo)
{
    const QDateTime now = Clock::instance().nowLocal();
    // All four arguments and now are captured by value with [=], so the lambda depends on nothing
    // in this frame.
    auto rows
        = run([=](SqliteDatabase &db) { return performQrySelectProfile(db, clientId, day, locationId, monthNo, now); });
    co_return co_await rows;
}

QCoro::Task<QList<QryAdminAttendanceRow>> SQLiteManager::qryAdminAttendance(QString search, QString sessionDate,
    qint64 sessionId, bool birthday, bool registered, bool cancelled, bool ddStudents, bool failedPayment, bool medical,
    bool photoConsent, bool overtraining, bool noPhotoConsent, bool prospects, bool students, bool suspended)
{
    // The fifteen filters are captured by value, the two strings included, and passed through in
    // the same order as this method's parameters.
    auto rows = run([=](SqliteDatabase &db) {
        return performQryAdminAttendance(db, search, sessionDate, sessionId, birthday, registered, cancelled,
            ddStudents, failedPayment, medical, photoConsent, overtraining, noPhotoConsent, prospects, students,
            suspended);
    });
    co_return co_await rows;
}

QCoro::Task<QList<QryScanBarcodeRow>> SQLiteManager::qryScanBarcode(QString barcode)
{
    // The parameter is moved into call because this coroutine does not use barcode again.
    auto rows = call(performQryScanBarcode, std::move(barcode));
    co_return co_await rows;
}

QCoro::Task<QList<GetClientsRow>> SQLiteManager::getClients(qint64 clientId)
{
    auto rows = call(performGetClients, clientId);
    co_return co_await rows;
}

QCoro::Task<QList<GetSessionLocationsRow>> SQLiteManager::getSessionLocations(qint64 clientId, QString sessionDate)
{
    auto rows = call(performGetSessionLocations, clientId, std::move(sessionDate));
    co_return co_await rows;
}

QCoro::Task<QList<QryQRCodeRow>> SQLiteManager::qryQRCode(qint64 locationId)
{
    auto rows = call(performQryQRCode, locationId);
    co_return co_await rows;
}

QCoro::Task<QList<QrySchoolSelectRow>> SQLiteManager::qrySchoolSelect()
{
    // call with only the function: the query takes nothing beyond the database.
    auto rows = call(performQrySchoolSelect);
    co_return co_await rows;
}

QCoro::Task<QList<GetAppSettingRow>> SQLiteManager::getAppSetting(qint64 clientId, QString key)
{
    auto rows = call(performGetAppSetting, clientId, std::move(key));
    co_return co_await rows;
}

QCoro::Task<QList<QrySessionSelectRow>> SQLiteManager::qrySessionSelect(
    qint64 clientId, qint64 locationId, QString sessionDate)
{
    // sessionDate is a QString passed through unchanged; no date parsing happens here.
    auto rows = call(performQrySessionSelect, clientId, locationId, std::move(sessionDate));
    co_return co_await rows;
}

QCoro::Task<QList<QryCrossTrainingRow>> SQLiteManager::qryCrossTraining(qint64 includeProspects, QString search,
    QString sessionDate, qint64 sessionId, std::optional<CrossTrainingKey> after, qint64 limit)
{
    // after stays an empty optional when the caller passes none, and limit goes through as given;
    // both reach performQryCrossTraining untouched.
    auto rows = call(performQryCrossTraining, includeProspects, std::move(search), std::move(sessionDate),
        sessionId, std::move(after), limit);
    co_return co_await rows;
}

QCoro::Task<QList<QryAppointmentListRow>> SQLiteManager::qryAppointmentList(QString date, qint64 clientId)
{
    auto rows = call(performQryAppointmentList, std::move(date), clientId);
    co_return co_await rows;
}

QCoro::Task<QList<NextAppointmentIdRow>> SQLiteManager::nextAppointmentId()
{
    // The next id comes back as a list of rows like every other read, not as a bare number, so the
    // caller picks the value out of the row.
    auto rows = call(performNextAppointmentId);
    co_return co_await rows;
}

QCoro::Task<QList<GetStudentRow>> SQLiteManager::getStudent(qint64 personId)
{
    auto rows = call(performGetStudent, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetStudentPackagesRow>> SQLiteManager::getStudentPackages(qint64 personId)
{
    auto rows = call(performGetStudentPackages, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetStudentLessonsRow>> SQLiteManager::getStudentLessons(qint64 personId)
{
    auto rows = call(performGetStudentLessons, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetStudentGradesRow>> SQLiteManager::getStudentGrades(qint64 personId)
{
    auto rows = call(performGetStudentGrades, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetStudentTagsRow>> SQLiteManager::getStudentTags(qint64 personId)
{
    auto rows = call(performGetStudentTags, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetMedicalRow>> SQLiteManager::getMedical(qint64 personId)
{
    auto rows = call(performGetMedical, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetLicencesRow>> SQLiteManager::getLicences(qint64 personId)
{
    auto rows = call(performGetLicences, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetEmergencyContactRow>> SQLiteManager::getEmergencyContact(qint64 personId)
{
    auto rows = call(performGetEmergencyContact, personId);
    co_return co_await rows;
}

QCoro::Task<QList<QryProspectRecordRow>> SQLiteManager::qryProspectRecord(qint64 personId)
{
    auto rows = call(performQryProspectRecord, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetProspectPastAppointmentsRow>> SQLiteManager::getProspectPastAppointments(qint64 personId)
{
    auto rows = call(performGetProspectPastAppointments, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetProspectUpcomingAppointmentsRow>> SQLiteManager::getProspectUpcomingAppointments(qint64 personId)
{
    auto rows = call(performGetProspectUpcomingAppointments, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetInterestsRow>> SQLiteManager::getInterests(qint64 personId)
{
    auto rows = call(performGetInterests, personId);
    co_return co_await rows;
}

QCoro::Task<QList<GetMedicalConditionsRow>> SQLiteManager::getMedicalConditions(qint64 clientId)
{
    // Keyed by clientId, unlike the person-keyed reads above it.
    auto rows = call(performGetMedicalConditions, clientId);
    co_return co_await rows;
}

QCoro::Task<QList<GetProspectStageRow>> SQLiteManager::getProspectStage(qint64 clientId)
{
    auto rows = call(performGetProspectStage, clientId);
    co_return co_await rows;
}

QCoro::Task<QList<GetProspectSourceRow>> SQLiteManager::getProspectSource(qint64 clientId)
{
    auto rows = call(performGetProspectSource, clientId);
    co_return co_await rows;
}

QCoro::Task<QList<GetGendersRow>> SQLiteManager::getGenders()
{
    auto rows = call(performGetGenders);
    co_return co_await rows;
}

QCoro::Task<QList<NextPersonIdRow>> SQLiteManager::nextPersonId()
{
    auto rows = call(performNextPersonId);
    co_return co_await rows;
}

QCoro::Task<QList<NextContactIdRow>> SQLiteManager::nextContactId()
{
    auto rows = call(performNextContactId);
    co_return co_await rows;
}

QCoro::Task<QList<LocalStudentsRow>> SQLiteManager::localStudents()
{
    // The local reads take no filter; each returns whatever rows its perform function selects.
    auto rows = call(performLocalStudents);
    co_return co_await rows;
}

QCoro::Task<QList<LocalAttendancesRow>> SQLiteManager::localAttendances()
{
    auto rows = call(performLocalAttendances);
    co_return co_await rows;
}

QCoro::Task<QList<LocalAppointmentsRow>> SQLiteManager::localAppointments()
{
    auto rows = call(performLocalAppointments);
    co_return co_await rows;
}

QCoro::Task<QList<LocalSessionPersonRow>> SQLiteManager::localSessionPerson()
{
    auto rows = call(performLocalSessionPerson);
    co_return co_await rows;
}

QCoro::Task<QList<LocalEmergencyContactRow>> SQLiteManager::localEmergencyContact()
{
    auto rows = call(performLocalEmergencyContact);
    co_return co_await rows;
}

QCoro::Task<QList<LocalMedicalConditionRow>> SQLiteManager::localMedicalCondition()
{
    auto rows = call(performLocalMedicalCondition);
    co_return co_await rows;
}

QCoro::Task<QList<LocalSessionNotesRow>> SQLiteManager::localSessionNotes()
{
    auto rows = call(performLocalSessionNotes);
    co_return co_await rows;
}

QCoro::Task<QList<LocalStudentNotesRow>> SQLiteManager::localStudentNotes()
{
    auto rows = call(performLocalStudentNotes);
    co_return co_await rows;
}

QCoro::Task<void> SQLiteManager::markAttendance(qint64 attended, qint64 personId, QString sessionDate, qint64 sessionId)
{
    // The future is typed QFuture<void>, so awaiting it yields nothing; the coroutine only resumes
    // once the write's job has finished.
    QFuture<void> done = call(performMarkAttendance, attended, personId, std::move(sessionDate), sessionId);
    co_await done;
}

QCoro::Task<void> SQLiteManager::markAppointment(
    qint64 attended, qint64 personId, QString sessionDate, qint64 sessionId)
{
    QFuture<void> done = call(performMarkAppointment, attended, personId, std::move(sessionDate), sessionId);
    co_await done;
}

QCoro::Task<void> SQLiteManager::markBookingStatus(
    qint64 booked, qint64 personId, QString sessionDate, qint64 sessionId)
{
    QFuture<void> done = call(performMarkBookingStatus, booked, personId, std::move(sessionDate), sessionId);
    co_await done;
}

QCoro::Task<void> SQLiteManager::bookAttendance(qint64 personId, QString sessionDate, qint64 sessionId)
{
    // Same shape as the mark methods but without a status value: only who, which date and which
    // session.
    QFuture<void> done = call(performBookAttendance, personId, std::move(sessionDate), sessionId);
    co_await done;
}

QCoro::Task<void> SQLiteManager::addSessionPerson(qint64 personId, qint64 sessionId)
{
    QFuture<void> done = call(performAddSessionPerson, personId, sessionId);
    co_await done;
}

QCoro::Task<void> SQLiteManager::addAppointment(qint64 appointmentId, QString appointmentName, qint64 attended,
    qint64 clientId, qint64 personId, QString sessionDate, std::optional<qint64> sessionId, QString sessionTime)
{
    // sessionId is an optional, so an appointment can be added with no session; the empty optional
    // is moved through as is.
    QFuture<void> done = call(performAddAppointment, appointmentId, std::move(appointmentName), attended, clientId,
        personId, std::move(sessionDate), std::move(sessionId), std::move(sessionTime));
    co_await done;
}

QCoro::Task<void> SQLiteManager::addPerson(QString dateAdded, std::optional<QString> dateOfBirth,
    std::optional<QString> email, qint64 emailOptIn, QString firstName, qint64 genderId, qint64 personId,
    std::optional<QString> phone, qint64 phoneOptIn, qint64 photoConsent, qint64 roleId, std::optional<qint64> sourceId,
    QString surname)
{
    // Thirteen values go through in parameter order; the optional fields pass on unset when the
    // caller has no value for them.
    QFuture<void> done = call(performAddPerson, std::move(dateAdded), std::move(dateOfBirth), std::move(email),
        emailOptIn, std::move(firstName), genderId, personId, std::move(phone), phoneOptIn, photoConsent, roleId,
        std::move(sourceId), std::move(surname));
    co_await done;
}

QCoro::Task<void> SQLiteManager::addPersonNew(
    qint64 clientId, qint64 personId, std::optional<qint64> sourceId, std::optional<qint64> stageId)
{
    QFuture<void> done = call(performAddPersonNew, clientId, personId, std::move(sourceId), std::move(stageId));
    co_await done;
}

QCoro::Task<void> SQLiteManager::addEmergencyContact(
    QString contactName, qint64 emergencyContactId, qint64 personId, QString phone, std::optional<QString> relation)
{
    QFuture<void> done = call(performAddEmergencyContact, std::move(contactName), emergencyContactId, personId,
        std::move(phone), std::move(relation));
    co_await done;
}

QCoro::Task<void> SQLiteManager::addMedical(qint64 medicalConditionId, qint64 personId)
{
    QFuture<void> done = call(performAddMedical, medicalConditionId, personId);
    co_await done;
}

QCoro::Task<void> SQLiteManager::addSessionNote(QString note, qint64 sessionId, QString userName)
{
    QFuture<void> done = call(performAddSessionNote, std::move(note), sessionId, std::move(userName));
    co_await done;
}

QCoro::Task<void> SQLiteManager::addStudentNote(qint64 clientId, QString note, qint64 personId, QString userName)
{
    QFuture<void> done = call(performAddStudentNote, clientId, std::move(note), personId, std::move(userName));
    co_await done;
}

QCoro::Task<void> SQLiteManager::saveNewPerson(NewPersonSave save)
{
    // The whole NewPersonSave is moved into the job as one value.
    QFuture<void> done = call(performSaveNewPerson, std::move(save));
    co_await done;
}

QCoro::Task<void> SQLiteManager::crossTrainingMark(CrossTrainingMark mark)
{
    // The CrossTrainingMark is moved whole into the job, like saveNewPerson's value.
    QFuture<void> done = call(performCrossTrainingMark, std::move(mark));
    co_await done;
}

namespace {
// A step's one result, told to the GUI thread as soon as it is known.
template<typename T>
void tellOnce(QPromise<T> &promise, const T &value)
{
    // A second call for the same promise finds it finished and returns, so each future carries at
    // most one result and addResult is never called after finish.
    if (promise.future().isFinished())
        return;
    promise.addResult(value);
    // Finishing right after the one result wakes whoever waits on the future now, not when the
    // whole job returns.
    promise.finish();
}
}

// Returns at once without awaiting anything; the caller watches job.found and job.listed for the
// early results and job.answer for the CheckInOpened.
SQLiteManager::CheckInOpeningJob SQLiteManager::openCheckIn(CheckInOpening opening)
{
    // Each ends with the job at the latest: a job that never ran cancels them.
    auto found = std::make_shared<QPromise<QryScanBarcodeRow>>();
    auto listed = std::make_shared<QPromise<CheckInListed>>();
    // Both promises are started before their futures are given out, so a watcher sees them running
    // from the first.
    found->start();
    listed->start();
    CheckInOpeningJob job;
    job.found = found->future();
    job.listed = listed->future();
    // The promises are shared pointers captured by value, so they stay alive inside the job after
    // this function has returned.
    job.answer = run([opening = std::move(opening), found, listed](SqliteDatabase &db) {
        // The two callbacks capture by reference and are valid only during this call to
        // performCheckInOpening.
        CheckInOpened out = performCheckInOpening(
            db, opening, [&](const QryScanBarcodeRow &row) { tellOnce(*found, row); },
            [&](const CheckInListed &sessions) { tellOnce(*listed, sessions); });
        // Finishing here ends any future whose callback never fired, leaving it finished with no
        // result, so a watcher does not wait past the job.
        found->finish();
        listed->finish();
        return out;
    });
    // The job carries all three futures; nothing here keeps a reference to it.
    return job;
}

QCoro::Task<CheckInSubmitted> SQLiteManager::submitCheckIn(CheckInSubmission submission)
{
    // Unlike openCheckIn, submission gives a single result, awaited in the usual way.
    QFuture<CheckInSubmitted> done = call(performCheckInSubmission, std::move(submission));
    co_return co_await done;
}
