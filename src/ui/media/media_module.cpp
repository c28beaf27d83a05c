/*
 * Loads the optional media library at run time and forwards sound and camera calls to the function
 * table it exports. load tries each candidate path, resolves the entry symbol and keeps the first
 * table whose version matches. The result, found or null, is fixed for the rest of the process.
 * Each wrapper loads on demand; without the module, or with a null object, it returns null or
 * false or does nothing.
 */
#include "ui/media/media_module.h"

#include "media/media_api.h"
#include "ui/ui_logging.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <QThreadPool>
#include <mutex>

namespace {

// Beside the executable (an installation), else where the build put it (the
// tests and the benchmarks, which run from folders of their own).
QStringList places()
{
    QStringList out;
    // The application directory is only known once a QCoreApplication exists.
    if (QCoreApplication::instance())
        out << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(ROSTELA_MEDIA_MODULE_NAME));
#ifdef ROSTELA_MEDIA_MODULE_BUILT_AT
    out << QStringLiteral(ROSTELA_MEDIA_MODULE_BUILT_AT);
#endif
    return out;
}

// Loads the module once; later calls (from any thread) get what the first found.
const MediaApi *load()
{
    static std::once_flag once;
    static const MediaApi *api = nullptr;
    // Other threads calling load while the first search runs wait for it to end, so a UI call made
    // during loadAhead blocks until then; a failed search is never retried.
    std::call_once(once, [] {
        QString tried;
        for (const QString &path : places()) {
            if (!QFileInfo::exists(path))
                continue;
            QLibrary library(path);
            // The library stays loaded after this QLibrary object is destroyed, which keeps the
            // returned table's pointers valid.
            library.setLoadHints(QLibrary::PreventUnloadHint);
            using Entry = const MediaApi *(*)();
            if (auto entry = reinterpret_cast<Entry>(library.resolve(kMediaApiSymbol))) {
                const MediaApi *found = entry();
                // A table of another version is ignored and the next path is tried.
                if (found && found->version == kMediaApiVersion) {
                    api = found;
                    return;
                }
            }
            // Only the last failing path's error is kept for the warning.
            tried = library.errorString();
        }
        qCWarning(lcUi).noquote() << QStringLiteral("No media module: no sound and no camera (%1)")
                                         .arg(tried.isEmpty() ? QStringLiteral("not found") : tried);
    });
    return api;
}

} // namespace

namespace media_module {

void loadAhead()
{
    static std::once_flag once;
    // The outer once flag keeps repeated calls from queuing more pool tasks.
    std::call_once(once, [] { QThreadPool::globalInstance()->start([] { (void)load(); }); });
}

bool available()
{
    return load() != nullptr;
}

QObject *newSound(QObject *parent)
{
    const MediaApi *api = load();
    return api ? api->newSound(parent) : nullptr;
}

bool soundLoading(const QObject *sound)
{
    const MediaApi *api = load();
    return api && sound && api->soundLoading(sound);
}

bool soundPlaying(const QObject *sound)
{
    const MediaApi *api = load();
    return api && sound && api->soundPlaying(sound);
}

void playSound(QObject *sound, const QUrl &source, bool reload)
{
    if (const MediaApi *api = load(); api && sound)
        api->playSound(sound, source, reload);
}

void stopSound(QObject *sound)
{
    if (const MediaApi *api = load(); api && sound)
        api->stopSound(sound);
}

void onPlayingChanged(QObject *sound, QObject *context, std::function<void()> changed)
{
    if (const MediaApi *api = load(); api && sound)
        api->onPlayingChanged(sound, context, std::move(changed));
}

bool cameraAvailable()
{
    const MediaApi *api = load();
    return api && api->cameraAvailable();
}

QWidget *attachCamera(QDialog *dialog, QLabel *status, QPushButton *take, std::function<QString()> fileForPicture,
    std::function<void(const QString &)> saved)
{
    const MediaApi *api = load();
    return api ? api->attachCamera(dialog, status, take, std::move(fileForPicture), std::move(saved)) : nullptr;
}

} // namespace media_module
