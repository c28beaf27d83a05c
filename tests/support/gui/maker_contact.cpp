/*
 * Builds the contact details the tests hand to pages, and a recorder that catches links sent to
 * the platform launcher for the schemes in kSchemes. The constructor registers the recorder as
 * handler for each scheme, and the destructor removes each one, so links are caught only while a
 * recorder lives. open() appends each URL to `opened` and starts nothing.
 */
#include "maker_contact.h"

#include <QDesktopServices>

namespace {
const char *const kSchemes[] = { "tel", "mailto", "https" };
}

SupportContact testMakerContact()
{
    SupportContact c;
    c.companyName = QStringLiteral("Example Systems Ltd");
    c.addressLines = { QStringLiteral("1 Test Street"), QStringLiteral("Testbury"), QStringLiteral("Testshire"),
        QStringLiteral("TE1 1ST") };
    c.phones = { { QStringLiteral("UK: 0161 496 0000"), QStringLiteral("+441614960000") },
        { QStringLiteral("IE: 01 555 0100"), QStringLiteral("+35315550100") } };
    c.email = QStringLiteral("support@example.com");
    c.webSiteText = QStringLiteral("www.example.com");
    c.webSiteAddress = QStringLiteral("https://www.example.com");
    return c;
}

LinkRecorder::LinkRecorder()
{
    // QDesktopServices calls the handler by slot name, so open must stay a public slot taking a
    // QUrl.
    for (const char *scheme : kSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

LinkRecorder::~LinkRecorder()
{
    for (const char *scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void LinkRecorder::open(const QUrl &url)
{
    opened.append(url);
}
