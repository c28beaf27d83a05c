#pragma once

#include "core/installation_settings.h"

#include <QList>
#include <QObject>
#include <QUrl>

// The maker's contact of the tests: a company, an address, two telephone
// numbers, an e-mail address and a web site.
SupportContact testMakerContact();

// Takes the "tel", "mailto" and "https" links a page hands to the platform's
// launcher, as long as it lives: nothing is started.
class LinkRecorder : public QObject
{
    Q_OBJECT

public:
    LinkRecorder();
    ~LinkRecorder() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url);
};
