#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

// The application's localisation: English only.
class FFLocalizations
{
public:
    explicit FFLocalizations(QLocale locale = QLocale(QLocale::English));

    static QStringList languages();
    // The localisation of the running application (always English).
    static const FFLocalizations &of();

    const QLocale &locale() const { return m_locale; }
    // The locale's text form ("en"), which date formatting takes.
    QString languageCode() const;

private:
    QLocale m_locale;
};

// Decides which locales the application's own texts support.
class FFLocalizationsDelegate
{
public:
    // A locale text is supported when, without one trailing "_", it is one of
    // FFLocalizations::languages(): "en" and "en_" are, "en_GB" is not.
    static bool isSupported(const QString &localeText);
    static FFLocalizations load(const QString &localeText);
    static bool shouldReload() { return false; }
};
