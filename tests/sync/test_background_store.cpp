// The background task's own app-state writes outlive its process.
#include "platform/secure_store.h"
#include "sync_fixture.h"
#include "support/child_process.h"

// The sync's end marks the first upload as done; the process ends right
// after, and the mark is in its store file by then.
TEST_F(SyncFixture, TheBackgroundTasksLastWriteIsOnDiskWhenItEnds)
{
    std::unique_ptr<ChildProcess> task = startBackgroundTask(QStringLiteral(R"({"track":1})"));
    EXPECT_EQ(finish(*task), 0);
    const std::unique_ptr<SecureStore> store = makeFileSecureStore(m_dir.filePath(QStringLiteral("background_store.json")));
    EXPECT_EQ(runSync(store->read(QStringLiteral("ff_initialUploadFinished"))), QStringLiteral("true"));
}
