#pragma once

#include "ui/tessel/tessel_action.h"

#include <QMetaObject>
#include <QWidget>

// The reload-after-sync hook of a screen: no visible content. While it exists
// it listens to FFAppState; at a notification with `syncCompleted` raised it
// runs `onSynced`, waits for it, then lowers the flag through `update`.
// One reload at a time: a notification with the flag raised while a reload
// runs asks for exactly one more reload after it, so none is lost.
class SyncListenerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SyncListenerWidget(FFAsyncAction onSynced, QWidget *parent = nullptr);
    ~SyncListenerWidget() override;

    bool listening() const { return bool(m_connection); }
    bool reloading() const { return m_reloading; }

private:
    void onChanged();
    QCoro::Task<void> reload();

    FFAsyncAction m_onSynced;
    QMetaObject::Connection m_connection;
    bool m_reloading = false;
    bool m_again = false;
};
