// The file secure store's writer: its own thread, the order of the calls,
// changes that come together written as one, nothing left behind.
#include "platform/file_secure_store.h"
#include "run_sync.h"
#include "store_files.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The store's file sits in a "store" subfolder of the temporary directory, which does not exist at
// first.
class FileStoreWriter : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("store/secure_store.json")); }
    // The file's content, read past the store.
    QJsonObject onDisk() const
    {
        QFile f(path());
        // A file that cannot be opened reads as an empty object.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    QTemporaryDir dir;
};

TEST_F(FileStoreWriter, ChangesMadeDuringAWriteAreWrittenTogetherInOrder)
{
    auto file = std::make_shared<GatedStoreFile>(path());
    auto store = makeFileSecureStore(file);
    QCoro::Task<void> first = store->write(QStringLiteral("a"), QStringLiteral("1"));
    // Waits until the first save has started; the four calls that follow queue behind it.
    ASSERT_TRUE(file->savesBegun(1));
    // The first write is on its way to the disk; these come while it is.
    QCoro::Task<void> second = store->write(QStringLiteral("b"), QStringLiteral("2"));
    QCoro::Task<void> third = store->remove(QStringLiteral("a"));
    QCoro::Task<void> fourth = store->write(QStringLiteral("c"), QStringLiteral("3"));
    QCoro::Task<void> fifth = store->write(QStringLiteral("b"), QStringLiteral("4"));
    // The second change must not complete while the first save is still held.
    EXPECT_FALSE(second.isReady()) << "a change is done only when it is on disk";
    file->open();
    runSync(std::move(first));
    runSync(std::move(second));
    runSync(std::move(third));
    runSync(std::move(fourth));
    runSync(std::move(fifth));

    const std::vector<QJsonObject> saved = file->saved();
    // Two saves are expected. The first holds a=1. The second applies the four queued changes in
    // call order (b=2, remove a, c=3, b=4), which gives {b:4, c:3}.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], (QJsonObject { { "a", "1" } }));
    EXPECT_EQ(saved[1], (QJsonObject { { "b", "4" }, { "c", "3" } }));
    EXPECT_EQ(onDisk(), saved[1]);
}

TEST_F(FileStoreWriter, AReadSeesEveryChangeCalledBeforeIt)
{
    auto file = std::make_shared<GatedStoreFile>(path());
    auto store = makeFileSecureStore(file);
    // All five calls are made before saves are let through. Each read must reflect the calls made
    // before it: removed follows a write and a remove, so it is absent, and written follows the
    // second write. Awaiting written first shows the results do not depend on the order the tasks
    // are awaited.
    QCoro::Task<void> first = store->write(QStringLiteral("ff_token"), QStringLiteral("t1"));
    QCoro::Task<void> second = store->remove(QStringLiteral("ff_token"));
    QCoro::Task<std::optional<QString>> removed = store->read(QStringLiteral("ff_token"));
    QCoro::Task<void> third = store->write(QStringLiteral("ff_token"), QStringLiteral("t2"));
    QCoro::Task<std::optional<QString>> written = store->read(QStringLiteral("ff_token"));
    file->open();
    EXPECT_EQ(runSync(std::move(written)), QStringLiteral("t2"));
    EXPECT_EQ(runSync(std::move(removed)), std::nullopt);
    runSync(std::move(first));
    runSync(std::move(second));
    runSync(std::move(third));
}

TEST_F(FileStoreWriter, AFailedWriteFailsEachChangeItCarried)
{
    // The store's folder cannot be made: a file holds its name.
    QFile blocker(dir.filePath(QStringLiteral("store")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // This store uses a real file, whose folder cannot be created because of the blocker.
    auto store = makeFileSecureStore(path());
    QCoro::Task<void> first = store->write(QStringLiteral("a"), QStringLiteral("1"));
    QCoro::Task<void> second = store->write(QStringLiteral("b"), QStringLiteral("2"));
    // The loop goes through pointers because runSync takes each task by move. Both changes must
    // fail with the not-writable error.
    for (QCoro::Task<void> *task : { &first, &second }) {
        try {
            runSync(std::move(*task));
            ADD_FAILURE() << "a change that was not stored answered as stored";
        } catch (const SecureStoreError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QLatin1String("secure store not writable"))) << e.what();
        }
    }
}

TEST_F(FileStoreWriter, WaitUntilWrittenReturnsWithTheChangesOnDisk)
{
    auto store = makeFileSecureStore(std::make_shared<SlowStoreFile>(path()));
    QCoro::Task<void> first = store->write(QStringLiteral("a"), QStringLiteral("1"));
    QCoro::Task<void> second = store->write(QStringLiteral("b"), QStringLiteral("2"));
    // Blocks until both changes are on disk, without awaiting either task.
    store->waitUntilWritten();
    EXPECT_EQ(onDisk(), (QJsonObject { { "a", "1" }, { "b", "2" } }));
}

TEST_F(FileStoreWriter, ADestroyedStoreLeavesNoChangeBehind)
{
    auto store = makeFileSecureStore(std::make_shared<SlowStoreFile>(path()));
    QCoro::Task<void> written = store->write(QStringLiteral("ff_clientId"), QStringLiteral("12"));
    // The store is destroyed with its write still pending, and the change must be on disk once
    // destruction returns.
    store.reset();
    EXPECT_EQ(onDisk(), (QJsonObject { { "ff_clientId", "12" } }));
}

} // namespace
