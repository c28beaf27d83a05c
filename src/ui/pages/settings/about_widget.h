#pragma once

#include "ui/pages/settings/about_model.h"

#include <QWidget>

class QLabel;

// The about screen (route "About"): the version, the signed-in user name and
// the maker's contact details from the installation settings, the phone
// numbers, e-mail address and web site each a link. Object names:
// AboutTitle, AboutVersion, AboutUserName, AboutCompany, "AboutAddress<n>",
// "AboutPhone<n>", AboutEmail, AboutWebSite, AboutBanner.
class AboutWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AboutWidget(QWidget *parent = nullptr);
    ~AboutWidget() override;

    AboutModel *model() const { return m_model.get(); }

private:
    void refresh();

    TesselModelHandle<AboutModel> m_model;
    QLabel *m_userName = nullptr;
};
