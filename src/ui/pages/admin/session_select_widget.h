#pragma once

#include "db/rows/admin_rows.h"
#include "ui/components/kiosk_location_field.h"
#include "ui/tessel/form_field_controller.h"
#include "ui/tessel/nav/ff_router.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>
#include <optional>

class IconBarModel;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class PullToRefreshArea;
class SessionSelectWidget;

// The session picker's state: the shown sessions of one date and location.
class SessionSelectModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    IconBarModel *iconBarModel = nullptr;
    QList<QrySessionSelectRow> sessions;
    std::optional<QDateTime> queryDate;
    std::optional<QDate> pickedDate;
    std::optional<qint64> locationChoice;
    FormFieldController<qint64> *locationController = nullptr;

    // queryDate as "yyyy-MM-dd" (empty while unset).
    QString queryDateText() const;
    // pickedDate, else now.
    QDateTime pickedOrNow() const;

protected:
    void initState(QObject *view) override;
    void dispose() override;
};

// The "AdminAttendance" parameters of a session row, as the register reads them.
FFQueryParams sessionRegisterParams(const QrySessionSelectRow &row, const QDateTime &queryDate);
// A card's counts line: "Registered r, Attended a, Booked b", cut at 39 characters.
QString sessionCountsText(const QrySessionSelectRow &row);

// The session picker (route "SessionSelect"): the sessions of one date for the
// current school and a location, each leading to its register. Object names:
// SessionSelectDate (the "Selected Date" line), SessionSelectCalendar,
// ProspectsOnDay, SessionSelectList, SessionSelectEmpty, and
// "SessionCard_<sessionId>" per card.
class SessionSelectWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SessionSelectWidget(QWidget *parent = nullptr);
    ~SessionSelectWidget() override;

    SessionSelectModel *model() const { return m_model.get(); }
    KioskLocationField *locationField() const { return m_locations; }
    PullToRefreshArea *listArea() const { return m_list; }
    QString dateLineText() const;
    // Number of session queries that have ended.
    int loadsDone() const { return m_loadsDone; }
    // The location rows of the latest read shown.
    int locationReads() const { return m_locationReads; }

    // The reload of the icon bar, the pull and the sync listener.
    QCoro::Task<void> reload();
    QCoro::Task<void> pickDate();
    QCoro::Task<void> chooseLocation(qint64 locationId);
    void openSession(const QrySessionSelectRow &row);
    void openProspects();

signals:
    void sessionsLoaded();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> firstLoad();
    QCoro::Task<void> sessionQuery();
    QCoro::Task<void> readLocations();
    void redraw();
    void rebuildList();

    TesselModelHandle<SessionSelectModel> m_model;
    KioskLocationField *m_locations = nullptr;
    QLabel *m_date = nullptr;
    QStackedLayout *m_body = nullptr;
    PullToRefreshArea *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QVBoxLayout *m_cards = nullptr;
    int m_loadsDone = 0;
    int m_locationReads = 0;
    int m_locationGeneration = 0;
};
