#pragma once

#include "ui/tessel/nav/ff_router.h"

#include <QWidget>

class QStackedLayout;

// The splash the first route shows (full window, the image centred), for a
// window that shows it before the router exists.
QWidget *makeSplashView();
// Starts reading the splash's image on a pool thread, so that the first
// splash made finds it read (or waits only for the rest).
void prepareSplashImage();

// The first route "/": the splash while AppStateNotifier says so, then the
// sign-in page in its place (no navigation happens).
class InitialPage : public QWidget
{
    Q_OBJECT

public:
    InitialPage(FFPageBuilder loginBuilder, FFParameters params, QWidget *parent = nullptr);

    bool showingSplash() const;
    // The sign-in page, once the splash has ended.
    QWidget *loginPage() const { return m_login; }

private:
    void refresh();

    FFPageBuilder m_loginBuilder;
    FFParameters m_params;
    QStackedLayout *m_layout = nullptr;
    QWidget *m_splash = nullptr;
    QWidget *m_login = nullptr;
};
