#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>

class QLabel;

// The full page shown instead of the kiosk when the local database cannot be
// opened (random bytes, a truncated or read-only file): what happened, and one
// way on. `startAgain` keeps the damaged file aside and makes a new database;
// it throws with a reason when that fails, and the page says so and stays.
// Object names: DatabaseProblemTitle, DatabaseProblemReason,
// DatabaseProblemStartAgain, DatabaseProblemError.
class DatabaseProblemWidget : public QWidget
{
    Q_OBJECT

public:
    using StartAgain = std::function<QCoro::Task<void>()>;
    DatabaseProblemWidget(const QString &reason, StartAgain startAgain, QWidget *parent = nullptr);

    static const QString kTitle;
    static const QString kExplanation;
    static const QString kStartAgain;

signals:
    // A new database is open: the kiosk starts as on a new device.
    void startedAgain();

private:
    QCoro::Task<void> runStartAgain();

    StartAgain m_startAgain;
    QLabel *m_error = nullptr;
};
