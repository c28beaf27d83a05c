#pragma once

#include "core/settings_records.h"
#include "db/rows/admin_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class IconBarModel;
class StudentImageModel;

// The parameters of "AdminAttendance", as the session picker passes them.
struct AdminAttendanceParams
{
    std::optional<qint64> sessionId;
    std::optional<QString> sessionDate;
    std::optional<QString> sessionName;
    std::optional<qint64> clientId;
    std::optional<QString> sessionTime;
    std::optional<qint64> sessionType;
    bool bookingEnabled = false;

    static AdminAttendanceParams fromRoute(const QVariantMap &params);
};

// The twelve flags of the register query, in its argument order; a true flag
// leaves its condition out.
struct RegisterQueryFlags
{
    bool birthday = true;
    bool registered = true;
    bool cancelled = true;
    bool ddStudents = true;
    bool failedPayment = true;
    bool medical = true;
    bool photoConsent = true;
    bool overtraining = true;
    bool noPhotoConsent = true;
    bool prospects = true;
    bool students = true;
    bool suspended = true;

    bool operator==(const RegisterQueryFlags &) const = default;
    static RegisterQueryFlags fromFilters(const LessonNameFiltersStruct &filters);
};

// The tag labels of the filter panel, blanks included: the register compares them exactly.
namespace RegisterTags {
inline const QString medical = QStringLiteral("Medical Condition");
inline const QString overtraining = QStringLiteral("    Overtraining       ");
inline const QString failedPayment = QStringLiteral("  Failed Payment    ");
inline const QString booked = QStringLiteral("      Booked               ");
inline const QString birthday = QStringLiteral("       Birthday             ");
}

// The register's state and its reads and writes.
class AdminAttendanceModel : public TesselModel
{
    Q_OBJECT

public:
    explicit AdminAttendanceModel(AdminAttendanceParams params = {}, QObject *parent = nullptr);
    ~AdminAttendanceModel() override;

    const AdminAttendanceParams &params() const { return m_params; }

    bool attendedView = false;
    bool profileView = false;
    QList<QryAdminAttendanceRow> rows;
    IconBarModel *iconBarModel = nullptr;
    std::unique_ptr<TesselDynamicModels<StudentImageModel>> studentImageModels;

    // The register query with the search text and the current filter record.
    QCoro::Task<QList<QryAdminAttendanceRow>> query(QString search) const;
    // Marks the person attended (1) or not (0): the appointment of a
    // prospect, else the attendance row. Throws when the write fails.
    QCoro::Task<void> mark(const QryAdminAttendanceRow &row) const;

    // The last read of the rows failed: the page says so, never that there are none.
    bool readFailed = false;
    static QString readFailedText();

    // Replaces the rows by the query's; a failed query leaves none and sets
    // readFailed (printed).
    QCoro::Task<void> reload(QString search);
    // The view's side and its rows (none, with readFailed, when the query
    // failed); false when the model went meanwhile.
    QCoro::Task<bool> showView(bool attended, QString search);
    // The last count failed: the page is shown without its counts.
    bool countFailed = false;
    // The rows the view buttons count; none when overtaken by a later count
    // or when the query failed (printed, and countFailed set).
    QCoro::Task<std::optional<QList<QryAdminAttendanceRow>>> count(QString search);

    const QryAdminAttendanceRow *rowOf(qint64 personId) const;

    enum class MarkResult { ignored, written, failed };
    // A tap on a person's tile outside the profile view: marks the person,
    // then asks for a track-1 sync when written (also when the model has gone
    // meanwhile). A tap on a person whose mark is being written is ignored.
    QCoro::Task<MarkResult> toggleAttendance(qint64 personId);

    // The colours of the person's tags; none when the read failed (printed).
    static QCoro::Task<std::optional<QStringList>> tagColours(qint64 personId);

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    AdminAttendanceParams m_params;
    QSet<qint64> m_marking;
    int m_countGeneration = 0;
};
