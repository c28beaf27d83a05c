#include "ui/components/sync_listener_widget.h"

#include "core/app_state.h"
#include "core/async.h"
#include "core/error_reporting.h"

#include <QPointer>
#include <QTimer>

SyncListenerWidget::SyncListenerWidget(FFAsyncAction onSynced, QWidget *parent)
    : QWidget(parent)
    , m_onSynced(std::move(onSynced))
{
    setObjectName(QStringLiteral("SyncListener"));
    setFixedSize(0, 0);
    m_connection = connect(&FFAppState::instance(), &FFAppState::changed, this, &SyncListenerWidget::onChanged);
}

SyncListenerWidget::~SyncListenerWidget()
{
    disconnect(m_connection);
}

void SyncListenerWidget::onChanged()
{
    if (!FFAppState::instance().syncCompleted)
        return;
    if (m_reloading) {
        m_again = true;
        return;
    }
    // Started on the next turn, so that every listener sees the raised flag at
    // this notification before any reload can lower it.
    m_reloading = true;
    QTimer::singleShot(0, this, [this] { fireAndForget(reload(), QStringLiteral("SyncListener reload")); });
}

QCoro::Task<void> SyncListenerWidget::reload()
{
    QPointer<SyncListenerWidget> self(this);
    const FFAsyncAction action = m_onSynced; // the widget may go while it runs
    do {
        m_again = false;
        try {
            if (action)
                co_await action();
        } catch (...) {
            // A failed reload still lowers the flag; otherwise every later
            // notification would retry it.
            reportError(reportFromCurrentException({ QStringLiteral("Production") }, QStringLiteral("onSynced")));
        }
        if (!self)
            co_return; // disposed: the screen's reload no longer matters
    } while (m_again);
    m_reloading = false;
    FFAppState::instance().update([] { FFAppState::instance().syncCompleted = false; });
}
