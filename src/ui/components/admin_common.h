#pragma once

#include "ui/tessel/tessel_overlay.h"
#include "ui/tessel/tessel_theme.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <optional>

class ResultSheet;

// The sync request that follows a write or a refresh of the staff pages (not
// waited for; the sync runner's syncRequested tells of it).
void requestAdminSync(int track);

// A modal box over the whole window of `context`: the content centred over a
// dimmed layer that takes every tap and key, so nothing below reacts while it
// is open. Only the content closes it (closeOverlay).
class OverlayDialog : public TesselOverlay
{
    Q_OBJECT

public:
    // `fadeMs` > 0 fades the content in. Null when `context` has no window.
    static QPointer<OverlayDialog> open(QWidget *context, QWidget *content, int fadeMs = 0);
    // Completes when the overlay has closed (at once when it is already gone),
    // then deletes it: whoever opens an overlay awaits this.
    static QCoro::Task<void> closed(QPointer<OverlayDialog> overlay);
    // The overlay that holds `w`, if any.
    static OverlayDialog *of(const QWidget *w);

    QWidget *content() const { return m_content; }
    // A second call does nothing.
    void closeOverlay() { done(QDialog::Rejected); }

protected:
    void pressed(QMouseEvent *event) override;
    // A content of a size its page fixes keeps it where the window has room;
    // in a smaller window it is as large as the window (its contents scroll).
    void followHost() override;

private:
    OverlayDialog(QWidget *window, QWidget *content);

    QWidget *m_content = nullptr;
    QSize m_least; // the content's own least and largest sizes
    QSize m_most;
};

// The staff side's timed result sheet: the check-in's sheet, which a tap
// outside its panel closes early.
QPointer<ResultSheet> openStaffResultSheet(QWidget *context, QWidget *content);
// Shows the success sheet with `message`, waits the settings' display time,
// then closes the sheet if it is still open.
QCoro::Task<void> showTimedSuccess(QWidget *context, QString message);

// The platform date picker: a modal calendar opened at `initial` that offers
// the days from `first` to `last`; the chosen day, or none when cancelled.
// Object names: DatePicker, DatePickerCalendar, DatePickerOk, DatePickerCancel.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last);

// An on/off switch: thumb `onThumb` when on, track `offTrack` when off.
class AdminSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    AdminSwitch(bool on, QColor onThumb, QColor offTrack, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(52, kTouchHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_onThumb;
    QColor m_offTrack;
};

// A scroll area whose content can be pulled down from the top to refresh:
// the action runs once per pull, a spinner shows until it has ended.
class PullToRefreshArea : public QScrollArea
{
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<void>()>;
    explicit PullToRefreshArea(QWidget *parent = nullptr);
    void setOnRefresh(Action action) { m_action = std::move(action); }
    void setPullEnabled(bool on) { m_enabled = on; }
    bool pullEnabled() const { return m_enabled; }
    bool refreshing() const { return m_refreshing; }
    // What a finished pull does; nothing while a refresh runs or the pull is off.
    QCoro::Task<void> refresh();

signals:
    void refreshFinished();

protected:
    bool viewportEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Action m_action;
    QWidget *m_spinner = nullptr;
    bool m_enabled = true;
    bool m_refreshing = false;
    std::optional<int> m_pressY;
    qreal m_pulled = 0;
};
