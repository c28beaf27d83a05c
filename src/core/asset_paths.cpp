/*
 * Finds the asset folder: a non-empty ROSTELA_ASSET_DIR wins after path cleaning, otherwise
 * "assets" beside the executable.
 */
#include "core/asset_paths.h"

#include <QCoreApplication>
#include <QDir>

QString installationAssetDir()
{
    const QString overridden = qEnvironmentVariable("ROSTELA_ASSET_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"));
}
