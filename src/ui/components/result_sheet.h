#pragma once

#include "ui/tessel/tessel_overlay.h"

#include <QPointer>
#include <QList>
#include <QObject>
#include <QWidget>

// A result shown as a sheet over the whole window: transparent over the
// dimmed screen, its content drawn at the bottom, not draggable and not
// dismissed by keys or taps; it takes every tap (which only hides the
// on-screen keyboard) and the keyboard focus. Whoever opens it closes it,
// after its display time: a scan meanwhile waits for it.
class ResultSheet : public TesselOverlay
{
    Q_OBJECT

public:
    // Opens `content` as a sheet over the window of `context`; null when there
    // is no window, or when an overlay may no longer open for `context` (mayOpenFor).
    // The caller keeps the pointer and closes that sheet.
    static QPointer<ResultSheet> open(QWidget *context, QWidget *content);
    // The same sheet made ahead, hidden, for an outcome not settled yet: what
    // is left to do once it is (`showPrepared`) is to show it. Nothing of it
    // shows, plays or takes the keys meanwhile; whoever made it deletes it
    // when it is not wanted after all.
    static QPointer<ResultSheet> prepare(QWidget *context, QWidget *content);
    // The same for a page made ahead, in its window but not open yet: the
    // sheet shows only once the page is (showPrepared).
    static QPointer<ResultSheet> prepareWithPage(QWidget *page, QWidget *content);
    // Opens a prepared sheet, as `open` opens a new one; one whose context
    // may no longer have it open is deleted unseen (null).
    static QPointer<ResultSheet> showPrepared(const QPointer<ResultSheet> &sheet);

    QWidget *content() const { return m_content; }

    // Closes this sheet (and only it); a second call does nothing.
    void closeSheet() { done(QDialog::Accepted); }
    // From now a tap outside `panel` (on the dimmed part) closes it early.
    void closeOnTapOutside(QWidget *panel) { m_panel = panel; }

protected:
    void pressed(QMouseEvent *event) override;

private:
    ResultSheet(QWidget *window, QWidget *content);

    QWidget *m_content = nullptr;
    QPointer<QWidget> m_panel; // none: no tap closes it
    QPointer<const QWidget> m_context; // what it was opened for
};

// Tells of each sheet as it opens (the sheet is shown by then).
class ResultSheetNotifier : public QObject
{
    Q_OBJECT

public:
    static ResultSheetNotifier &instance();

signals:
    void opened(ResultSheet *sheet);
};

// The sheets now open over the window of `context`, topmost last.
QList<ResultSheet *> openResultSheets(const QWidget *context);
// Closes `sheet` if it is still open; a sheet already gone is left alone.
void closeResultSheet(const QPointer<ResultSheet> &sheet);
// The check-in's display time: the first number in the settings'
// MessageDisplayTime, in whole seconds (0 when it holds none).
int messageDisplaySeconds();
