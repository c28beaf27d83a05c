/*
 * Holds one locale for the application's own texts, with English the only listed language. The
 * delegate removes one trailing underscore from a locale text before checking it against that list
 * or building a locale from it.
 */
#include "ui/tessel/ff_localizations.h"

FFLocalizations::FFLocalizations(QLocale locale) : m_locale(std::move(locale)) { }

QStringList FFLocalizations::languages()
{
    return {QStringLiteral("en")};
}

const FFLocalizations &FFLocalizations::of()
{
    static const FFLocalizations english;
    return english;
}

QString FFLocalizations::languageCode() const
{
    return QLocale::languageToCode(m_locale.language());
}

bool FFLocalizationsDelegate::isSupported(const QString &localeText)
{
    QString text = localeText;
    if (text.endsWith(QLatin1Char('_')))
        text.chop(1);
    return FFLocalizations::languages().contains(text);
}

FFLocalizations FFLocalizationsDelegate::load(const QString &localeText)
{
    QString text = localeText;
    if (text.endsWith(QLatin1Char('_')))
        text.chop(1);
    return FFLocalizations(QLocale(text));
}
