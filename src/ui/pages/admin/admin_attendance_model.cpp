/*
 * Holds the attendance register page's state: route parameters, the rows read for the current
 * filters, and flags for failed reads and counts. Every read goes through query, which turns the
 * app state's filter record into flags for qryAdminAttendance together with the session's date and
 * id. reload and showView replace the stored rows; count hands rows back without storing them and
 * drops results that a later count has overtaken; toggleAttendance writes one person's mark and
 * asks for an admin sync. The coroutines hold a QPointer and check it after their awaits, so no
 * state is written into a model that was destroyed meanwhile.
 */
#include "ui/pages/admin/admin_attendance_model.h"

#include "core/app_state.h"
#include "db/rows/people_rows.h"
#include "db/sqlite_manager.h"
#include "ui/components/admin_common.h"
#include "ui/components/icon_bar_widget.h"
#include "ui/components/page_common.h"
#include "ui/components/read_failure.h"
#include "ui/components/student_image_widget.h"
#include "ui/ui_logging.h"

#include <QDebug>
#include <QPointer>

namespace {
// Key under which register read failures are noted and whose message readFailedText returns.
const QString kRegisterRead = QStringLiteral("register");
}

// ---- parameters and pure rules

AdminAttendanceParams AdminAttendanceParams::fromRoute(const QVariantMap &params)
{
    AdminAttendanceParams p;
    p.sessionId = optionalInt(params.value(QStringLiteral("sessionId")));
    p.sessionDate = optionalText(params.value(QStringLiteral("sessionDate")));
    p.sessionName = optionalText(params.value(QStringLiteral("sessionName")));
    p.clientId = optionalInt(params.value(QStringLiteral("clientId")));
    p.sessionTime = optionalText(params.value(QStringLiteral("sessionTime")));
    p.sessionType = optionalInt(params.value(QStringLiteral("sessionType")));
    p.bookingEnabled = params.value(QStringLiteral("bookingEnabled")).toBool(); // absent: false
    return p;
}

// The tag flags are inverted: each is true unless its tag is required. With tags [booked],
// registered is false and the other four tag flags are true. Consent "Consent" gives photoConsent
// false and noPhotoConsent true, while "All" leaves both true.
RegisterQueryFlags RegisterQueryFlags::fromFilters(const LessonNameFiltersStruct &f)
{
    const QStringList tags = f.tags();
    RegisterQueryFlags flags;
    flags.birthday = !tags.contains(RegisterTags::birthday);
    flags.registered = !tags.contains(RegisterTags::booked);
    flags.cancelled = f.cancelledStudents();
    flags.ddStudents = f.ddStudent();
    flags.failedPayment = !tags.contains(RegisterTags::failedPayment);
    flags.medical = !tags.contains(RegisterTags::medical);
    flags.photoConsent = f.photoConsent() != QLatin1String("Consent");
    flags.overtraining = !tags.contains(RegisterTags::overtraining);
    flags.noPhotoConsent = f.photoConsent() != QLatin1String("NoConsent");
    flags.prospects = f.prospect();
    flags.students = f.student();
    flags.suspended = f.suspendedStudent();
    return flags;
}

AdminAttendanceModel::AdminAttendanceModel(AdminAttendanceParams params, QObject *parent)
    : TesselModel(parent)
    , m_params(std::move(params))
{
}

AdminAttendanceModel::~AdminAttendanceModel() = default;

void AdminAttendanceModel::initState(QObject *)
{
    // Both models are initialised with no view; dispose releases them.
    iconBarModel = new IconBarModel(this);
    iconBarModel->init(nullptr);
    studentImageModels = std::make_unique<TesselDynamicModels<StudentImageModel>>([] {
        auto *m = new StudentImageModel;
        m->init(nullptr);
        return m;
    });
}

void AdminAttendanceModel::dispose()
{
    // These checks let dispose run whether or not initState has created the models.
    if (iconBarModel)
        iconBarModel->disposeModel();
    if (studentImageModels)
        studentImageModels->dispose();
}

QCoro::Task<QList<QryAdminAttendanceRow>> AdminAttendanceModel::query(QString search) const
{
    // The filters are read afresh on every call, so a change made in the filter panel applies at
    // the next read.
    const RegisterQueryFlags f = RegisterQueryFlags::fromFilters(FFAppState::instance().lessonNameFilters());
    // A missing session date or id is passed as an empty string or 0.
    QCoro::Task<QList<QryAdminAttendanceRow>> q = SQLiteManager::instance().qryAdminAttendance(search,
        m_params.sessionDate.value_or(QString()), m_params.sessionId.value_or(0), f.birthday, f.registered,
        f.cancelled, f.ddStudents, f.failedPayment, f.medical, f.photoConsent, f.overtraining, f.noPhotoConsent,
        f.prospects, f.students, f.suspended);
    co_return co_await q;
}

QCoro::Task<void> AdminAttendanceModel::mark(const QryAdminAttendanceRow &row) const
{
    // Flips the mark: 0 becomes 1 and any other value becomes 0.
    const qint64 value = row.isAttended() == 0 ? 1 : 0;
    const QString date = m_params.sessionDate.value_or(QString());
    const qint64 session = m_params.sessionId.value_or(0);
    // A prospect's mark is written as an appointment, everyone else's as attendance.
    if (row.isProspect() != 0) {
        QCoro::Task<void> w = SQLiteManager::instance().markAppointment(value, row.personId(), date, session);
        co_await w;
    } else {
        QCoro::Task<void> w = SQLiteManager::instance().markAttendance(value, row.personId(), date, session);
        co_await w;
    }
}

QCoro::Task<void> AdminAttendanceModel::reload(QString search)
{
    QPointer<AdminAttendanceModel> self(this);
    try {
        QCoro::Task<QList<QryAdminAttendanceRow>> q = query(search);
        QList<QryAdminAttendanceRow> read = co_await q;
        // Rows change only when the read succeeds and the model still exists.
        if (self) {
            rows = read;
            readFailed = false;
        }
    } catch (const std::exception &e) {
        // No rows, and why: never a register that looks empty.
        noteReadFailure(kRegisterRead, e);
        if (self) {
            rows.clear();
            readFailed = true;
        }
    }
}

// Unlike reload, the view switch and the rows are set together after the read, whether it failed
// or not; false means only that the model was destroyed while waiting, so the caller must not use
// it.
QCoro::Task<bool> AdminAttendanceModel::showView(bool attended, QString search)
{
    QPointer<AdminAttendanceModel> self(this);
    QList<QryAdminAttendanceRow> read;
    bool failed = false;
    try {
        QCoro::Task<QList<QryAdminAttendanceRow>> q = query(search);
        read = co_await q;
    } catch (const std::exception &e) {
        noteReadFailure(kRegisterRead, e);
        failed = true;
    }
    if (!self)
        co_return false;
    attendedView = attended;
    rows = read;
    readFailed = failed;
    co_return true;
}

QString AdminAttendanceModel::readFailedText()
{
    return ::readFailedText(kRegisterRead);
}

QCoro::Task<std::optional<QList<QryAdminAttendanceRow>>> AdminAttendanceModel::count(QString search)
{
    QPointer<AdminAttendanceModel> self(this);
    // Each call takes a new generation; when count A (1) is overtaken by count B (2), A's result
    // gives nullopt and A leaves countFailed as it is, so only the latest call sets or clears it.
    const int generation = ++m_countGeneration;
    try {
        QCoro::Task<QList<QryAdminAttendanceRow>> q = query(search);
        QList<QryAdminAttendanceRow> read = co_await q;
        if (!self || generation != m_countGeneration)
            co_return std::nullopt;
        countFailed = false;
        co_return read;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Counting the register failed: ") + QString::fromUtf8(e.what());
        if (self && generation == m_countGeneration)
            countFailed = true;
    }
    co_return std::nullopt;
}

const QryAdminAttendanceRow *AdminAttendanceModel::rowOf(qint64 personId) const
{
    // Linear scan that returns the first row with the id; the pointer points into rows and is
    // valid only until rows is next replaced.
    for (const QryAdminAttendanceRow &r : rows)
        if (r.personId() == personId)
            return &r;
    return nullptr;
}

QCoro::Task<AdminAttendanceModel::MarkResult> AdminAttendanceModel::toggleAttendance(qint64 personId)
{
    const QryAdminAttendanceRow *found = rowOf(personId);
    // A second tap on the person while the first one is written changes nothing.
    if (!found || m_marking.contains(personId))
        co_return MarkResult::ignored;
    // The row is copied before any await, because a reload meanwhile could replace rows and leave
    // found dangling.
    const QryAdminAttendanceRow row = *found;
    // m_marking holds the ids being written; the id is removed only while the model still exists.
    m_marking.insert(personId);
    QPointer<AdminAttendanceModel> self(this);
    bool written = false;
    try {
        QCoro::Task<void> w = mark(row);
        co_await w;
        written = true;
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Marking the attendance failed: ") + QString::fromUtf8(e.what());
    }
    // A written mark goes up even when the page has closed meanwhile.
    if (written)
        requestAdminSync(1);
    if (self)
        m_marking.remove(personId);
    // ignored, written and failed let the caller tell a dropped tap from a write that failed.
    co_return written ? MarkResult::written : MarkResult::failed;
}

QCoro::Task<std::optional<QStringList>> AdminAttendanceModel::tagColours(qint64 personId)
{
    // Colours are listed in the order the tag rows come back; a person with no tags gets an empty
    // list.
    QStringList colours;
    try {
        QCoro::Task<QList<GetStudentTagsRow>> q = SQLiteManager::instance().getStudentTags(personId);
        const QList<GetStudentTagsRow> tags = co_await q;
        for (const GetStudentTagsRow &t : tags)
            colours.append(t.colour());
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QStringLiteral("Reading the tags failed: ") + QString::fromUtf8(e.what());
        // nullopt on a failed read keeps a failure apart from a person who simply has no tags.
        co_return std::nullopt;
    }
    co_return colours;
}
