/*
 * Builds the about screen as one scrolling column: title, version, the signed-in user's name and
 * the support contact read from the installation settings. Each contact part is optional: empty
 * address or phone lists add no rows, and the e-mail and web-site links appear only when their
 * fields are set. The phone, e-mail and web-site links hand a tel, mailto or web address to the
 * platform when clicked. The user name is the only part that changes after construction: refresh
 * rewrites it each time the app state reports a change.
 */
#include "ui/pages/settings/about_widget.h"

#include "core/app_state.h"
#include "core/constants.h"
#include "core/installation_settings.h"
#include "core/utilities.h"
#include "ui/components/page_common.h"
#include "ui/components/varn_footer_widget.h"
#include "ui/pages/settings/settings_controls.h"
#include "ui/tessel/tessel_link.h"
#include "ui/ui_logging.h"

#include <QBoxLayout>
#include <QDebug>
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

namespace {
// A "tel" or "mailto" link: the launcher's answer is not looked at.
void openSchemeLink(const QString &scheme, const QString &path)
{
    QUrl link;
    link.setScheme(scheme);
    link.setPath(path);
    QDesktopServices::openUrl(link);
}

// launchURL's exceptions are caught here, so a failed launch leaves only a warning in the log
// instead of an exception escaping the click handler.
void openWebSite(const QString &address)
{
    try {
        launchURL(address);
    } catch (const std::exception &e) {
        qCWarning(lcUi).noquote() << QString::fromUtf8(e.what());
    }
}
}

AboutWidget::AboutWidget(QWidget *parent)
    : QWidget(parent)
    , m_model(createModel<AboutModel>(this))
{
    setObjectName(QStringLiteral("About"));
    QBoxLayout *column = settingsPageColumn(this, m_model->iconBarModel);
    column->setSpacing(2);
    // Each label goes onto the column in call order. It is returned so the user-name label can be
    // kept for refresh.
    const auto add = [&](const QString &name, const QString &text, const TextStyle &style) {
        QLabel *label = styledLabel(text, style, this);
        label->setObjectName(name);
        column->addWidget(label);
        return label;
    };
    const TextStyle heading = settingsText(this, 19);
    const TextStyle body = settingsText(this, 16);

    add(QStringLiteral("AboutTitle"), QStringLiteral("About Rostela"), settingsText(this, 24, 500));
    column->addSpacing(6);
    column->addWidget(settingsDivider(this));
    column->addSpacing(6);
    add(QStringLiteral("AboutVersionHeading"), QStringLiteral("Version"), heading);
    add(QStringLiteral("AboutVersion"), QString::fromLatin1(kAppVersion), body);
    // Starts empty; refresh, called at the end of the constructor, fills it.
    m_userName = add(QStringLiteral("AboutUserName"), QString(), body);
    column->addSpacing(6);
    column->addWidget(settingsDivider(this, 0.3));
    column->addSpacing(6);
    add(QStringLiteral("AboutContactHeading"), QStringLiteral("Contact Us"), heading);

    const SupportContact &contact = InstallationSettings::instance().supportContact;
    // A missing contact does not stop the build: the rows below are still added from whatever the
    // record holds.
    if (contact.isEmpty())
        qCWarning(lcUi) << "No support contact is configured (SupportContact): the About screen shows none";
    add(QStringLiteral("AboutCompany"), contact.companyName, body);
    // Object names count from 1: the first address line is AboutAddress1.
    for (int i = 0; i < contact.addressLines.size(); ++i)
        add(QStringLiteral("AboutAddress%1").arg(i + 1), contact.addressLines.at(i), body);
    for (int i = 0; i < contact.phones.size(); ++i) {
        // The 6-pixel gap goes only between phone links, never before the first one.
        if (i > 0)
            column->addSpacing(6);
        const SupportContact::Phone phone = contact.phones.at(i);
        auto *link = new TesselLink(phone.text, body, this);
        link->setObjectName(QStringLiteral("AboutPhone%1").arg(i + 1));
        connect(link, &QAbstractButton::clicked, this,
            [dial = phone.dial] { openSchemeLink(QStringLiteral("tel"), dial); });
        column->addWidget(link);
    }
    if (!contact.email.isEmpty()) {
        auto *link = new TesselLink(contact.email, body, this);
        link->setObjectName(QStringLiteral("AboutEmail"));
        connect(link, &QAbstractButton::clicked, this,
            [email = contact.email] { openSchemeLink(QStringLiteral("mailto"), email); });
        column->addWidget(link);
    }
    if (!contact.webSiteAddress.isEmpty()) {
        // The link shows webSiteText but opens webSiteAddress; only the address decides whether
        // the link appears.
        auto *link = new TesselLink(contact.webSiteText, body, this);
        link->setObjectName(QStringLiteral("AboutWebSite"));
        connect(link, &QAbstractButton::clicked, this, [address = contact.webSiteAddress] { openWebSite(address); });
        column->addWidget(link);
    }

    column->addSpacing(30);
    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("AboutBanner"));
    banner->setPixmap(varnBannerPixmap(150, devicePixelRatioF()));
    // Left alignment keeps the banner at its pixmap's own width instead of stretched across the
    // column.
    column->addWidget(banner, 0, Qt::AlignLeft);

    // Any app-state change reruns refresh, so a new login shows its user name without reopening
    // the page.
    connect(&FFAppState::instance(), &FFAppState::changed, this, &AboutWidget::refresh);
    refresh();
}

AboutWidget::~AboutWidget() = default;

void AboutWidget::refresh()
{
    m_userName->setText(FFAppState::instance().LoginDetails().username());
}
