#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

// Tells when the window system destroys a window of the application that the
// application did not close itself: a window closed by force (a tool, a
// compositor or window manager that went down). Qt keeps such a window "shown"
// with nothing on screen, so the application must make it anew. Where the
// platform says nothing of such a loss, `lost` is never emitted.
class WindowLossWatch : public QObject
{
    Q_OBJECT

public:
    // Watches `window`, also across the native windows it is given anew.
    explicit WindowLossWatch(QWindow *window);
    ~WindowLossWatch() override;

signals:
    // The native window is gone (emitted from the event loop, once per loss).
    void lost();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class NativeFilter;
    QPointer<QWindow> m_window;
    NativeFilter *m_native = nullptr;
};
