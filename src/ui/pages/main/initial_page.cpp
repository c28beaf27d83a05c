#include "ui/pages/main/initial_page.h"

#include "ui/tessel/nav/app_state_notifier.h"
#include "ui/tessel/tessel_theme.h"

#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QStackedLayout>

namespace {
const QString kSplashImage = QStringLiteral(":/images/Powered_by_VARN_v2.png");

// Full screen in primaryBackground; the image centred at 0.62 of the width.
class SplashView : public QLabel
{
public:
    SplashView()
    {
        setObjectName(QStringLiteral("splash"));
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, TesselTheme::of(this).primaryBackground());
        setPalette(pal);
        m_image = QPixmap(kSplashImage);
        if (m_image.isNull()) {
            // No image in this build: the name stands in.
            setText(QStringLiteral("Rostela"));
            TextStyle st = TesselTheme::of(this).displaySmall();
            setFont(st.font());
            setStyleSheet(QStringLiteral("color: %1;").arg(st.colorOr(Qt::black).name()));
        }
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        if (!m_image.isNull())
            setPixmap(m_image.scaledToWidth(qMax(1, int(width() * 0.62)), Qt::SmoothTransformation));
    }

private:
    QPixmap m_image;
};
}

InitialPage::InitialPage(FFPageBuilder loginBuilder, FFParameters params, QWidget *parent)
    : QWidget(parent), m_loginBuilder(std::move(loginBuilder)), m_params(std::move(params))
{
    setObjectName(QStringLiteral("_initialize"));
    m_layout = new QStackedLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&AppStateNotifier::instance(), &AppStateNotifier::changed, this, &InitialPage::refresh);
    refresh();
}

bool InitialPage::showingSplash() const
{
    return m_splash && m_layout->currentWidget() == m_splash;
}

void InitialPage::refresh()
{
    if (AppStateNotifier::instance().showSplashImage()) {
        if (!m_splash) {
            m_splash = new SplashView;
            m_layout->addWidget(m_splash);
        }
        m_layout->setCurrentWidget(m_splash);
        return;
    }
    if (m_login)
        return;
    m_login = m_loginBuilder ? m_loginBuilder(FFParameters(QStringLiteral("Login"), m_params.location(),
                                                           m_params.extraMap()))
                             : new QWidget;
    m_layout->addWidget(m_login);
    m_layout->setCurrentWidget(m_login);
    if (m_splash) {
        m_layout->removeWidget(m_splash);
        m_splash->deleteLater();
        m_splash = nullptr;
    }
}
