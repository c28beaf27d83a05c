/*
 * Declares the register page widget. Its public getters expose the state the page shows: the
 * spinner, the button texts, the filter colour, the shown rows, the column count, the reload count
 * and the last search. Its coroutine actions run the reads, taps and dialogs. The private build
 * helpers assemble the layout once in the constructor. rebuildGrid, redraw and rebuildIconBar then
 * refresh parts of it from the model's state.
 */
#pragma once

#include "ui/pages/admin/admin_attendance_model.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class AdminSwitch;
class FFButtonWidget;
class IconBarWidget;
class OverlayDialog;
class PullToRefreshArea;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QStackedLayout;
class QVBoxLayout;
class TesselIconButton;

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
    // Emitted when a reload has replaced the rows and rebuilt the grid; a reload overtaken by the
    // page's destruction never emits it.
    void reloaded();
    // Emitted when counts were applied or a count failed, that is, once the content replaced the
    // spinner.
    void redrawn();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildSpinnerPage();
    QHBoxLayout *buildTitleRow();
    QHBoxLayout *buildSearchRow();
    QHBoxLayout *buildViewButtons();
    PullToRefreshArea *buildGridArea();
    QHBoxLayout *buildProfileSwitchRow();
    QCoro::Task<void> opening();
    QCoro::Task<void> countQuery();
    QCoro::Task<void> tagQuery(qint64 personId, QPointer<QWidget> place);
    void redraw();
    void rebuildIconBar();
    void rebuildGrid();
    int cellSide() const;
    void fitCells();
    bool dialogOpen() const;

    // The model built in the constructor by createModel; params, rows and view flags are all read
    // through it.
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
    // The 500 ms single-shot debounce that turns a pause in typing into a reload.
    QTimer m_searchWait;
    QList<QryAdminAttendanceRow> m_shown;
    // Each shown tile with its person id. A QPointer turns null once its tile is deleted, and
    // redraw skips such entries.
    QList<std::pair<qint64, QPointer<QWidget>>> m_tiles;
    QPointer<OverlayDialog> m_dialog;
    // Null while no tiles are shown, which makes fitCells a no-op.
    QPointer<QGridLayout> m_grid;
    // 2 until the first rebuildGrid that has tiles sets it from the page width.
    int m_columns = 2;
    int m_side = 0; // of a grid cell
    int m_reloadsDone = 0;
    QString m_lastSearch;
};
