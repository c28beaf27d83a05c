#pragma once

#include "platform/secure_store.h"

#include <QCoroTimer>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTimer>

// An in-memory secure store for tests: keys can be made to fail on read, and
// each write can take a while to complete, so that ordering shows. As the
// store's contract asks, a change takes its place when it is called.
class MemorySecureStore : public SecureStore
{
public:
    QMap<QString, QString> values;
    QSet<QString> failingReads;
    bool failAllReads = false;
    int writeDelayMs = 0;
    QStringList log; // "write key=value" / "remove key", in the order they reached the store

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (failAllReads || failingReads.contains(key))
            throw SecureStoreError("locked");
        if (!values.contains(key))
            co_return std::nullopt;
        co_return values.value(key);
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        values.insert(key, value);
        log << QStringLiteral("write %1=%2").arg(key, value);
        co_await pause();
    }

    QCoro::Task<void> remove(QString key) override
    {
        values.remove(key);
        log << QStringLiteral("remove %1").arg(key);
        co_await pause();
    }

private:
    QCoro::Task<void> pause()
    {
        if (writeDelayMs <= 0)
            co_return;
        QTimer t;
        t.setSingleShot(true);
        t.start(writeDelayMs);
        co_await t;
    }
};
