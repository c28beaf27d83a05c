#pragma once

#include "ui/pages/admin/session_select_model.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QWidget>
#include <optional>

class KioskLocationField;
class NoDataWidget;
class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class PullToRefreshArea;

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
    QHBoxLayout *buildControls();
    QHBoxLayout *buildDateRow();
    QWidget *buildBody();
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
    NoDataWidget *m_empty = nullptr;
    QVBoxLayout *m_cards = nullptr;
    int m_loadsDone = 0;
    int m_locationReads = 0;
};
