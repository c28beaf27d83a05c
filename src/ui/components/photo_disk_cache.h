#pragma once

#include <QNetworkDiskCache>
#include <QObject>
#include <QString>
#include <QThreadPool>

class QIODevice;

// A disk cache that counts its size as pictures are added, so an insert on
// the GUI thread never walks its folder. When the count reaches the cap, the
// oldest files are removed on a thread of `pool` (down to nine tenths of the
// cap) and the count is set again from what that walk left, plus what was
// added meanwhile. Files still being written are never removed.
class PhotoDiskCache : public QNetworkDiskCache
{
    Q_OBJECT
public:
    explicit PhotoDiskCache(QThreadPool *pool = QThreadPool::globalInstance(), QObject *parent = nullptr);

    qint64 cacheSize() const override;
    void insert(QIODevice *device) override;

    // Walks the folder on the calling thread now (trimming it as a walk does),
    // for before the cache is handed to the thread that uses it.
    void learnSize();
    // Whether a walk is under way on the pool.
    bool trimming() const { return m_trimming; }

signals:
    // A walk on the pool has ended; `size` is the count it left.
    void trimmed(qint64 size);

protected:
    qint64 expire() override;

private:
    void startTrim();

    QThreadPool *m_pool;
    qint64 m_size = -1; // unknown until a walk
    qint64 m_addedDuringTrim = 0;
    bool m_trimming = false;
};

// Removes the oldest finished entries of the cache folder `folder` until they
// weigh less than `goal` bytes; answers what they weigh after.
qint64 trimCacheFolder(const QString &folder, qint64 goal);
