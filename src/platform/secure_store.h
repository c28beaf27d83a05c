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

// A string key-value store for secrets.
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    // nullopt when the key is absent; throws SecureStoreError when the store fails.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// The operating system's keychain (Secret Service, KWallet, Windows Credential Manager).
std::unique_ptr<SecureStore> makeKeychainSecureStore(const QString &service);
// A JSON file of mode 0600, for machines without a keychain; written atomically.
std::unique_ptr<SecureStore> makeFileSecureStore(const QString &path);
