#pragma once

#include "platform/secure_store.h"

#include <QJsonObject>
#include <memory>

// The file under a file secure store, read whole and written whole. The
// store calls it on its own thread only, one call at a time.
class SecureStoreFile
{
public:
    virtual ~SecureStoreFile() = default;
    // The stored object: empty for a missing file; throws SecureStoreError
    // when the file cannot be read or is damaged.
    virtual QJsonObject load() = 0;
    // Replaces the file's content, on disk before it returns; throws SecureStoreError.
    virtual void save(const QJsonObject &all) = 0;
};

// The JSON file at `path`, of mode 0600, replaced atomically.
std::shared_ptr<SecureStoreFile> secureStoreFileAt(const QString &path);

// A secure store over `file`. Its disk work runs on one thread of the
// store's, so the caller's thread never waits for the disk; changes that
// queue up while a write is under way are written together, in order, as
// one. Destroying the store waits for what it was given.
std::unique_ptr<SecureStore> makeFileSecureStore(std::shared_ptr<SecureStoreFile> file);
