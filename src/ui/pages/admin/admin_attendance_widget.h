#pragma once

#include "core/settings_records.h"
#include "db/rows/admin_rows.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <optional>

class FFButtonWidget;
class IconBarModel;
class IconBarWidget;
class QGridLayout;
class QLabel;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;
class PullToRefreshArea;
class AdminSwitch;
class StudentImageModel;
class TesselIconButton;
class OverlayDialog;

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

// A tile's border colour: prospect, cancelled, suspended, DD, else any other person.
QColor registerTileColour(const QryAdminAttendanceRow &row, const class TesselTheme &theme);

// The register's state.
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

protected:
    void initState(QObject *view) override;
    void dispose() override;

private:
    AdminAttendanceParams m_params;
};

// The attendance register of one session occurrence (route "AdminAttendance").
// Object names: AdminAttendanceSpinner, AdminAttendanceTitle, AdminAttendanceFilter,
// AdminAttendanceSearch, AdminAttendanceCrossTraining, RegisteredView, AttendedView,
// AdminAttendanceGrid, AdminAttendanceEmpty, ProfileViewSwitch, and
// "RegisterTile_<personId>" per tile.
class AdminAttendanceWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AdminAttendanceWidget(AdminAttendanceParams params, QWidget *parent = nullptr);
    ~AdminAttendanceWidget() override;

    AdminAttendanceModel *model() const { return m_model.get(); }
    // The shown tiles' rows, in grid order.
    const QList<QryAdminAttendanceRow> &shownRows() const { return m_shown; }
    int columnCount() const { return m_columns; }
    bool showingSpinner() const;
    QString registeredText() const;
    QString attendedText() const;
    QColor filterIconColour() const;
    IconBarWidget *iconBar() const { return m_iconBar; }
    PullToRefreshArea *gridArea() const { return m_area; }
    // Reloads run so far (each replaced the current rows).
    int reloadsDone() const { return m_reloadsDone; }
    QString lastSearch() const { return m_lastSearch; }

    QCoro::Task<void> reload();
    // A tap and a long press on a person's tile.
    QCoro::Task<void> tap(qint64 personId);
    QCoro::Task<void> longPress(qint64 personId);
    QCoro::Task<void> openFilters();
    QCoro::Task<void> showView(bool attended);
    void setProfileView(bool on);
    void openCrossTraining();

signals:
    void reloaded();
    void redrawn();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> opening();
    QCoro::Task<void> countQuery();
    QCoro::Task<void> tagQuery(qint64 personId, QPointer<QWidget> place);
    void redraw();
    void rebuildIconBar();
    void rebuildGrid();
    const QryAdminAttendanceRow *rowOf(qint64 personId) const;
    bool dialogOpen() const;

    TesselModelHandle<AdminAttendanceModel> m_model;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_column = nullptr;
    IconBarWidget *m_iconBar = nullptr;
    TesselIconButton *m_filter = nullptr;
    QLineEdit *m_search = nullptr;
    FFButtonWidget *m_registeredButton = nullptr;
    FFButtonWidget *m_attendedButton = nullptr;
    PullToRefreshArea *m_area = nullptr;
    QWidget *m_gridBox = nullptr;
    AdminSwitch *m_profileSwitch = nullptr;
    QTimer m_searchWait;
    std::optional<QList<QryAdminAttendanceRow>> m_counts;
    QList<QryAdminAttendanceRow> m_shown;
    QList<std::pair<qint64, QPointer<QWidget>>> m_tiles;
    QSet<qint64> m_marking;
    QPointer<OverlayDialog> m_dialog;
    int m_columns = 2;
    int m_reloadsDone = 0;
    int m_countGeneration = 0;
    QString m_lastSearch;
};
