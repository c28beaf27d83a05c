#pragma once

#include <QDir>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Takes pictures of one window as a person sees it: the window with every
// other visible window of the application (dialogs, menus) painted over it
// where it stands.
class Shooter
{
public:
    Shooter(QWidget *window, QDir out);

    static constexpr QSize landscape { 1280, 800 };
    static constexpr QSize portrait { 800, 1280 };

    // `name`-landscape.png and `name`-portrait.png; `again` runs after each
    // resize (to reopen what a resize closes), then the window settles.
    void shoot(const QString &name, const std::function<void()> &again = {});
    // One picture at the window's current size.
    void shootOnce(const QString &fileName);
    // One picture at once, without waiting for the window to settle.
    void saveNow(const QString &fileName);
    // Waits until two pictures in a row are alike (at most `maxMs`: a spinner never rests).
    void settle(int maxMs = 4000);
    QImage compose() const;

    const QStringList &written() const { return m_written; }

private:
    QWidget *m_window;
    QDir m_out;
    QStringList m_written;
};

// Waits for `done` while the event loop runs; false after `ms`.
bool waitFor(const std::function<bool()> &done, int ms = 5000);
// Closes every lock, alert, sheet, dialog and menu over `window`.
void closeOverlays(QWidget *window);
