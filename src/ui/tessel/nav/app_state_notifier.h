#pragma once

#include <QObject>

// The router's refresh source: whether the splash image still shows.
class AppStateNotifier : public QObject
{
    Q_OBJECT

public:
    static AppStateNotifier &instance();

    bool showSplashImage() const { return m_showSplashImage; }
    // Ends the splash for good.
    void stopShowingSplashImage();

signals:
    void changed();

private:
    AppStateNotifier() = default;
    bool m_showSplashImage = true;
};
