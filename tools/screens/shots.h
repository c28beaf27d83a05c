#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Takes pictures of one window as a person sees it: the window with every
// other visible window of the application (dialogs, menus) painted over it
// where it stands. Each picture is named NAME-SCREEN.png, SCREEN the screen's
// size ("1280x800"), which the window fills.
class Shooter
{
public:
    Shooter(QWidget *window, QDir out, QString screen);

    // `name`-SCREEN.png once the window has settled.
    void shoot(const QString &name);
    // `name`-SCREEN.png at once, without waiting for the window to settle.
    void saveNow(const QString &name);
    // Waits until two pictures in a row are alike (at most `maxMs`: a spinner never rests).
    void settle(int maxMs = 4000);
    QImage compose() const;

    const QStringList &written() const { return m_written; }
    // Pictures read back from the screen, as the window system shows them
    // (a real X server's, under Xvfb), instead of drawn from the widgets.
    void setFromScreen(bool on) { m_fromScreen = on; }

private:
    QWidget *m_window;
    bool m_fromScreen = false;
    QDir m_out;
    QString m_screen;
    QStringList m_written;
};

// Waits for `done` while the event loop runs; false after `ms`.
bool waitFor(const std::function<bool()> &done, int ms = 5000);
// Closes every lock, alert, sheet, dialog and menu over `window`.
void closeOverlays(QWidget *window);
