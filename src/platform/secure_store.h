#pragma once

#include <QCoroTask>
#include <QString>
#include <memory>
#include <stdexcept>

// Failure of the store itself (locked, unavailable, unreadable). Never the
// same as a key that is simply absent.
class SecureStoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A string key-value store for secrets. Each call takes its place in the
// store's order when it is made, before it first waits: reads, writes and
// removals are carried out in the order of the calls, a read seeing every
// write called before it, so a caller may start several without awaiting each.
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    // nullopt when the key is absent; throws SecureStoreError when the store fails.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Complete when the change is stored; throw SecureStoreError when it could not be.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    // Blocks until every write and removal called so far has ended: for the
    // end of the process, when no event loop runs any more.
    virtual void waitUntilWritten() { }
};

// The operating system's keychain (Secret Service, KWallet, Windows Credential Manager).
std::unique_ptr<SecureStore> makeKeychainSecureStore(const QString &service);
// A JSON file of mode 0600, for machines without a keychain; written
// atomically, on a thread of its own (file_secure_store.h).
std::unique_ptr<SecureStore> makeFileSecureStore(const QString &path);
