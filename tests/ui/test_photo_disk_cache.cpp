#include "ui/components/photo_disk_cache.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QIODevice>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr qint64 kCap = 64 * 1024;
constexpr int kEntryBytes = 4 * 1024;

QUrl photoUrl(int n)
{
    return QUrl(QStringLiteral("http://photos.test/%1.jpg").arg(n));
}

QByteArray photoBytes(int n)
{
    return QByteArray(kEntryBytes, char('a' + n % 26));
}

QNetworkCacheMetaData metaFor(const QUrl &url)
{
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setRawHeaders({ { "Content-Type", "image/jpeg" } });
    return meta;
}

void store(PhotoDiskCache &cache, int n)
{
    QIODevice *device = cache.prepare(metaFor(photoUrl(n)));
    ASSERT_NE(device, nullptr);
    device->write(photoBytes(n));
    cache.insert(device);
}

// The finished entries of the folder: their count and what they weigh.
struct Folder
{
    int entries = 0;
    qint64 bytes = 0;
};

Folder finishedEntries(const QString &folder)
{
    Folder f;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(".d") && !path.contains("/prepared/")) {
            ++f.entries;
            f.bytes += it.fileInfo().size();
        }
    }
    return f;
}

QByteArray readEntry(PhotoDiskCache &cache, const QUrl &url)
{
    std::unique_ptr<QIODevice> data(cache.data(url));
    return data ? data->readAll() : QByteArray();
}

class PhotoDiskCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        pool.setMaxThreadCount(1);
        cache = std::make_unique<PhotoDiskCache>(&pool);
        cache->setCacheDirectory(dir.path());
        cache->setMaximumCacheSize(kCap);
        cache->learnSize();
    }
    void TearDown() override
    {
        gate.release(100);
        settle();
        cache.reset();
        pool.waitForDone();
    }
    // Holds the pool's one thread until the gate opens.
    void holdPool()
    {
        pool.start([this] { gate.acquire(); });
    }
    void openPool() { gate.release(); }
    void settle()
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !cache->trimming(); }, 10000));
    }

    QTemporaryDir dir;
    QThreadPool pool;
    QSemaphore gate;
    std::unique_ptr<PhotoDiskCache> cache;
};

} // namespace

// Going over the cap leaves the walk of the folder to the pool: the insert
// that passes it returns without removing a file, and once the walk has run
// the folder is under the cap again and the count no smaller than it.
TEST_F(PhotoDiskCacheTest, AnInsertOverTheCapLeavesTheWalkToThePool)
{
    holdPool();
    constexpr int stored = 30; // about twice the cap
    for (int n = 0; n < stored; ++n)
        store(*cache, n);
    EXPECT_EQ(finishedEntries(dir.path()).entries, stored);
    EXPECT_TRUE(cache->trimming());

    openPool();
    settle();
    const Folder after = finishedEntries(dir.path());
    EXPECT_LT(after.bytes, kCap);
    EXPECT_GT(after.entries, 0);
    EXPECT_GE(cache->cacheSize(), after.bytes);

    // A later insert is kept and read back whole, and the cap still holds.
    store(*cache, stored);
    settle();
    EXPECT_EQ(readEntry(*cache, photoUrl(stored)), photoBytes(stored));
    EXPECT_LT(finishedEntries(dir.path()).bytes, kCap);

    cache->clear();
    EXPECT_EQ(finishedEntries(dir.path()).entries, 0);
}

// A folder filled before the cache starts is trimmed by the first walk, on
// the thread that asks for it, and the count is what the walk left.
TEST_F(PhotoDiskCacheTest, TheFirstWalkTrimsAFolderFilledBefore)
{
    for (int n = 0; n < 30; ++n)
        store(*cache, n);
    settle();
    cache.reset();
    {
        QNetworkDiskCache plain;
        plain.setCacheDirectory(dir.path());
        plain.setMaximumCacheSize(10 * kCap); // fills without trimming
        for (int n = 30; n < 60; ++n) {
            QIODevice *device = plain.prepare(metaFor(photoUrl(n)));
            device->write(photoBytes(n));
            plain.insert(device);
        }
    }
    ASSERT_GT(finishedEntries(dir.path()).bytes, kCap);

    cache = std::make_unique<PhotoDiskCache>(&pool);
    cache->setCacheDirectory(dir.path());
    cache->setMaximumCacheSize(kCap);
    cache->learnSize();
    const Folder after = finishedEntries(dir.path());
    EXPECT_LT(after.bytes, kCap);
    EXPECT_EQ(cache->cacheSize(), after.bytes);
}
