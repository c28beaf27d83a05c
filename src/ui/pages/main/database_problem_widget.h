#pragma once

#include "db/database_error.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class FFButtonWidget;
class QLabel;

// The full page shown instead of the kiosk when the local database cannot be
// used. Two states:
// - unusable (random bytes, a truncated or read-only file, a full disk, a
//   file of another version): what happened, in its own words, and
//   one way on, which asks for the staff PIN first. `startAgain` keeps the
//   damaged file aside and makes a new database; it throws with a reason when
//   that fails, and the page says so and stays.
// - in use (another program holds the file): the page says so and runs
//   `continueWhenFree`, which returns once the file is free and the start has
//   gone on; should it fail for another reason, the page becomes the damaged
//   one with that reason.
// Each step returns the sentence the window says next (empty: nothing).
// Object names: DatabaseProblemTitle, DatabaseProblemExplanation,
// DatabaseProblemReason, DatabaseProblemStartAgain, DatabaseProblemError.
class DatabaseProblemWidget : public QWidget
{
    Q_OBJECT

public:
    using Step = std::function<QCoro::Task<QString>()>;
    // `trouble` chooses the words: a damaged file, a full disk, a file that
    // takes no writes, one of another version.
    DatabaseProblemWidget(
        const QString &reason, DatabaseTrouble trouble, Step startAgain, QWidget *parent = nullptr);
    static DatabaseProblemWidget *inUse(Step continueWhenFree, Step startAgain, QWidget *parent = nullptr);

    bool showsInUse() const { return m_inUse; }

signals:
    // The database is open and set up: the kiosk starts (as a new device after
    // a start again). `notice` is what the window says next.
    void startedAgain(const QString &notice);

private:
    void showDamaged(const QString &reason, DatabaseTrouble trouble);
    void showInUse();
    QCoro::Task<void> askPinThenStartAgain();
    QCoro::Task<void> runStartAgain();
    QCoro::Task<void> waitUntilFree(Step continueWhenFree);

    Step m_startAgain;
    bool m_inUse = false;
    QLabel *m_title = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_reason = nullptr;
    FFButtonWidget *m_button = nullptr;
    QLabel *m_error = nullptr;
};
