#pragma once

#include "db/rows/admin_rows.h"
#include "ui/pages/admin_notes/appointment_list_model.h"
#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class IconBarModel;
class QLabel;
class QScrollArea;

// The prospect appointments of one day (route "AppointmentList"); a card
// opens the prospect's record. Object names: AppointmentListTitle,
// AppointmentListEmpty, "AppointmentCard_<index>" with AppointmentProspect,
// AppointmentSession and AppointmentTime inside.
class AppointmentListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AppointmentListWidget(const QVariantMap &params, QWidget *parent = nullptr);
    ~AppointmentListWidget() override;

    AppointmentListModel *model() const { return m_model.get(); }
    QDate shownDate() const { return m_date; }
    bool loaded() const { return m_loaded; }

signals:
    void appointmentsLoaded();

private:
    QCoro::Task<void> load();
    void rebuildList();
    void openProspect(qint64 personId);

    TesselModelHandle<AppointmentListModel> m_model;
    QDate m_date;
    QScrollArea *m_scroll = nullptr;
    bool m_loaded = false;
};
