/*
 * Keeps a running byte count for the network disk cache, so an insert never walks the folder, and
 * trims the folder on a pool thread once the count reaches the cap. startTrim runs trimCacheFolder
 * on the pool; back on the cache's thread, the count becomes what the walk left plus what was
 * inserted meanwhile. A count of −1 means unknown until learnSize or a trim sets it.
 */
#include "ui/components/photo_disk_cache.h"

#include "core/async.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QIODevice>
#include <QMultiMap>
#include <algorithm>

namespace {
// What the cache adds to an entry's bytes in its own count (its file's header).
constexpr qint64 kEntryOverhead = 1024;
}

qint64 trimCacheFolder(const QString &folder, qint64 goal)
{
    if (folder.isEmpty())
        return 0;
    QMultiMap<QDateTime, QString> entries;
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Entries being written sit in "prepared" until they are finished.
        if (!path.endsWith(QLatin1String(".d")) || path.contains(QLatin1String("/prepared/")))
            continue;
        const QFileInfo info = it.fileInfo();
        const QDateTime born = info.fileTime(QFile::FileBirthTime);
        // Sorted oldest first by birth time, with the metadata change time used where the file
        // system gives no birth time; the multimap keeps files with equal times.
        entries.insert(born.isValid() ? born : info.fileTime(QFile::FileMetadataChangeTime), path);
        total += info.size();
    }
    // Stops as soon as the total falls below goal; a file that cannot be removed leaves the total
    // unchanged and the loop goes on.
    for (auto i = entries.cbegin(); i != entries.cend() && total >= goal; ++i) {
        QFile file(i.value());
        const qint64 size = file.size();
        if (file.remove())
            total -= size;
    }
    return total;
}

PhotoDiskCache::PhotoDiskCache(QThreadPool *pool, QObject *parent)
    : QNetworkDiskCache(parent)
    , m_pool(pool)
{
}

qint64 PhotoDiskCache::cacheSize() const
{
    return std::max<qint64>(m_size, 0);
}

void PhotoDiskCache::insert(QIODevice *device)
{
    // Each entry counts its bytes plus a fixed overhead; a null device adds nothing.
    const qint64 added = device ? kEntryOverhead + device->size() : 0;
    QNetworkDiskCache::insert(device);
    if (m_size >= 0)
        m_size += added;
    if (m_trimming)
        m_addedDuringTrim += added;
    // An unknown count (−1) also starts a trim, whose walk sets the count.
    if (m_size < 0 || m_size >= maximumCacheSize())
        startTrim();
}

void PhotoDiskCache::learnSize()
{
    // Uses the same nine-tenths goal as a trim, so learning the size may also remove files.
    m_size = trimCacheFolder(cacheDirectory(), maximumCacheSize() * 9 / 10);
}

qint64 PhotoDiskCache::expire()
{
    // clear() empties the folder through here with a cap of 0, and waits for it.
    if (maximumCacheSize() <= 0)
        return m_size = QNetworkDiskCache::expire();
    // An unknown size is learnt by learnSize() or after the first insert.
    if (m_size >= maximumCacheSize())
        startTrim();
    return cacheSize();
}

void PhotoDiskCache::startTrim()
{
    if (m_trimming || cacheDirectory().isEmpty())
        return;
    m_trimming = true;
    m_addedDuringTrim = 0;
    const QString folder = cacheDirectory();
    const qint64 goal = maximumCacheSize() * 9 / 10;
    runOnPool(*m_pool, [folder, goal]() -> qint64 {
        try {
            return trimCacheFolder(folder, goal);
        } catch (...) {
            return -1;
        }
    }).then(this, [this](qint64 left) {
        m_trimming = false;
        // A failed walk (−1) keeps the old count; the count then includes bytes inserted during
        // the walk.
        if (left >= 0)
            m_size = left + m_addedDuringTrim;
        emit trimmed(cacheSize());
        // A count still at or above the cap starts another trim at once.
        if (m_size >= maximumCacheSize())
            startTrim();
    });
}
