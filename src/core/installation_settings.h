#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Settings of one installation that must not live in the code: secrets and
// addresses that each build provides. Read from
// "assets/environment_values/installation.json"; a missing key leaves its
// feature off, and the feature says so when it is used.
// The maker's contact details shown to staff ("SupportContact").
struct SupportContact
{
    struct Phone
    {
        QString text; // "Text": the country's label and the national number
        QString dial; // "Dial": the international number
    };
    QString companyName;      // "CompanyName"
    QStringList addressLines; // "Address": four lines
    QList<Phone> phones;      // "Phones": two
    QString email;            // "Email"
    QString webSiteText;      // "WebSiteText": the host name (taken from the address when absent)
    QString webSiteAddress;   // "WebSiteAddress": an https address

    bool isEmpty() const
    {
        return companyName.isEmpty() && addressLines.isEmpty() && phones.isEmpty() && email.isEmpty()
            && webSiteAddress.isEmpty();
    }
};

struct InstallationSettings
{
    enum class SecureStoreBackend { Keychain, File };

    QString defaultAppPin;          // "DefaultAppPin": four decimal digits
    QString crashReportingApiKey;   // "CrashReportingApiKey"
    QString crashReportingEndpoint; // "CrashReportingEndpoint": where reports are posted
    QByteArray kelvoLinkKey;        // "KelvoLinkKey": 16 bytes, as text
    QString passwordResetRoot;      // "PasswordResetRoot": the web front end's sign-in site
    SecureStoreBackend secureStore = SecureStoreBackend::Keychain; // "SecureStore": "keychain" or "file"
    QString secureStoreFile;        // "SecureStoreFile": overrides the file backend's path
    int httpTimeoutSeconds = 60;    // "HttpTimeoutSeconds"
    SupportContact supportContact;  // "SupportContact"

    static InstallationSettings &instance();
    // Reads the installation file; problems are printed and leave the defaults.
    void load();
    void loadFrom(const QString &path);
};
