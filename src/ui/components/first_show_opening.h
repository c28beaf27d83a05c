#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

// A page's opening, once: the first time the page is shown, after that
// show's own events (the first frame), `open` is awaited; then, the page
// still there, the opening is done and `done` runs.
class FirstShowOpening : public QObject
{
public:
    // `label` names the opening in a report of its failure.
    FirstShowOpening(QWidget *page, QString label, std::function<QCoro::Task<void>()> open, std::function<void()> done);

    bool isDone() const { return m_done; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<void> run();

    QString m_label;
    std::function<QCoro::Task<void>()> m_open;
    std::function<void()> m_whenDone;
    bool m_started = false;
    bool m_done = false;
};
