#pragma once

#include "ui/tessel/tessel_model.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// What one cross-training addition records.
struct CrossTrainingMarkParams
{
    qint64 sessionId = 0;
    qint64 personId = 0;
    bool sessionOnly = true;
    QString sessionDate;
    qint64 isProspect = 0;
    QString sessionName;
    QString sessionTime;
    qint64 clientId = 0;
};

// The confirmation's action: one addition written once.
class CrossTrainingMarkModel : public TesselModel
{
    Q_OBJECT

public:
    using TesselModel::TesselModel;

    // "Yes" (attended) or "No": writes the addition in one transaction, shows
    // the success sheet for the display time, asks for the dialog to close and
    // requests a track-1 sync. A failed write shows its message and keeps the
    // dialog open. Taps while one runs, and after one has saved, do nothing.
    QCoro::Task<bool> mark(CrossTrainingMarkParams params, bool attended, QWidget *context);

    bool busy() const { return m_busy; }
    bool saved() const { return m_saved; }

signals:
    void closeRequested();
    // The addition is written (before its sheet shows).
    void written();

private:
    bool m_busy = false;
    bool m_saved = false;
};
