#include "ui/components/first_show_opening.h"

#include "core/async.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

FirstShowOpening::FirstShowOpening(
    QWidget *page, QString label, std::function<QCoro::Task<void>()> open, std::function<void()> done)
    : QObject(page)
    , m_label(std::move(label))
    , m_open(std::move(open))
    , m_whenDone(std::move(done))
{
    page->installEventFilter(this);
}

bool FirstShowOpening::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched == parent() && !m_started) {
        m_started = true;
        // The opening is the timer's context: once it has gone, nothing runs.
        QTimer::singleShot(0, this, [this] { fireAndForget(run(), m_label); });
    }
    return false;
}

QCoro::Task<void> FirstShowOpening::run()
{
    QPointer<FirstShowOpening> self(this);
    // A copy lives as long as this run: the opening may go before its step ends.
    const std::function<QCoro::Task<void>()> open = m_open;
    QCoro::Task<void> opened = open();
    co_await opened;
    if (!self)
        co_return;
    m_done = true;
    m_whenDone();
}
