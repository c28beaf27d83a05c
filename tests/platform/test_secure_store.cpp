/*
 * Tests what the file-backed secure store shows to its callers. A missing file reads as empty,
 * values round-trip and are seen through a second handle, and the file is readable by its owner
 * only. A damaged file or a value that is not a string raises SecureStoreError instead of reading
 * as absent, for reads and writes alike.
 */
#include "platform/secure_store.h"
#include "file_mode.h"
#include "run_sync.h"

#include <QDir>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FileSecureStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("store/secure_store.json")); }
};

TEST_F(FileSecureStoreTest, MissingFileIsAnEmptyStore)
{
    // The store's folder does not exist yet, and reading must still succeed.
    auto store = makeFileSecureStore(path());
    EXPECT_EQ(runSync(store->read(QStringLiteral("ff_token"))), std::nullopt);
}

TEST_F(FileSecureStoreTest, WritesReadBackAndRemoves)
{
    auto store = makeFileSecureStore(path());
    runSync(store->write(QStringLiteral("ff_token"), QStringLiteral("abc")));
    runSync(store->write(QStringLiteral("ff_expires"), QStringLiteral("2026-12-15T10:00:00")));
    EXPECT_EQ(runSync(store->read(QStringLiteral("ff_token"))), QStringLiteral("abc"));
    runSync(store->remove(QStringLiteral("ff_token")));
    EXPECT_EQ(runSync(store->read(QStringLiteral("ff_token"))), std::nullopt);
    // A second handle on the same file sees the same state.
    auto other = makeFileSecureStore(path());
    EXPECT_EQ(runSync(other->read(QStringLiteral("ff_expires"))), QStringLiteral("2026-12-15T10:00:00"));
}

TEST_F(FileSecureStoreTest, FileIsReadableByTheOwnerOnly)
{
    auto store = makeFileSecureStore(path());
    runSync(store->write(QStringLiteral("ff_LoginDetails"), QStringLiteral("{\"Password\":\"pw\"}")));
    runSync(store->write(QStringLiteral("ff_token"), QStringLiteral("t")));
    // isOwnerOnly checks the file's permissions after writes that include login details.
    EXPECT_TRUE(isOwnerOnly(path()));
}

TEST_F(FileSecureStoreTest, DamagedFileIsAnErrorNotAbsent)
{
    QDir().mkpath(dir.filePath(QStringLiteral("store")));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The JSON lacks its closing brace, so the file cannot be parsed.
    f.write("{\"ff_token\": \"abc\"");
    f.close();
    auto store = makeFileSecureStore(path());
    EXPECT_THROW(runSync(store->read(QStringLiteral("ff_token"))), SecureStoreError);
    // Nor is a damaged file silently replaced by a write.
    EXPECT_THROW(runSync(store->write(QStringLiteral("ff_clientId"), QStringLiteral("1"))), SecureStoreError);
}

// Every value is written as text: a value of another type in a readable file
// is damage too, never "absent" (the sign-in page would empty the device on it).
class FileSecureStoreValue : public FileSecureStoreTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(FileSecureStoreValue, OfAnotherTypeIsAnErrorNotAbsent)
{
    QDir().mkpath(dir.filePath(QStringLiteral("store")));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The parameter is spliced in as raw JSON for ff_LoginDetails. Only that key must fail, while
    // the string key and a missing key still read normally.
    f.write(QByteArray("{\"ff_token\": \"abc\", \"ff_LoginDetails\": ") + GetParam() + "}");
    f.close();
    auto store = makeFileSecureStore(path());
    EXPECT_THROW(runSync(store->read(QStringLiteral("ff_LoginDetails"))), SecureStoreError);
    EXPECT_EQ(runSync(store->read(QStringLiteral("ff_token"))), QStringLiteral("abc"));
    EXPECT_EQ(runSync(store->read(QStringLiteral("ff_clientId"))), std::nullopt);
}

// A number, null, a boolean, an array and an object cover every JSON type other than a string.
INSTANTIATE_TEST_SUITE_P(Types, FileSecureStoreValue,
    ::testing::Values("5", "null", "true", "[\"frontdesk\"]", "{\"Username\": \"frontdesk\"}"));

} // namespace
