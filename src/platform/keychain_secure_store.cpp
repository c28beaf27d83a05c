/*
 * Stores secrets in the system keychain through QtKeychain, each value under the service name
 * given at creation and the caller's key. Each call creates one job, owns it with a unique_ptr so
 * it is deleted when the coroutine ends, even on a throw, and awaits it through start.
 */
#include "platform/secure_store.h"

#include <QCoroSignal>
#include <chrono>
#include <qt6keychain/keychain.h>

namespace {
using namespace std::chrono_literals;

class KeychainSecureStore final : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service) : m_service(std::move(service)) { }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto *job = new QKeychain::ReadPasswordJob(m_service);
        // Auto-delete is off because the unique_ptr below owns the job.
        job->setAutoDelete(false);
        std::unique_ptr<QKeychain::Job> owner(job);
        job->setKey(key);
        co_await start(job);
        // Only "not found" means absent; every other code is a failure.
        if (job->error() == QKeychain::EntryNotFound)
            co_return std::nullopt;
        co_return job->textData();
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        auto *job = new QKeychain::WritePasswordJob(m_service);
        job->setAutoDelete(false);
        std::unique_ptr<QKeychain::Job> owner(job);
        job->setKey(key);
        job->setTextData(value);
        co_await start(job);
    }

    QCoro::Task<void> remove(QString key) override
    {
        auto *job = new QKeychain::DeletePasswordJob(m_service);
        job->setAutoDelete(false);
        std::unique_ptr<QKeychain::Job> owner(job);
        job->setKey(key);
        co_await start(job, true);
    }

private:
    static QCoro::Task<void> start(QKeychain::Job *job, bool absentIsFine = false)
    {
        job->start();
        // Waits at most 10 seconds for finished; a job that never answers becomes an error instead
        // of a hang.
        const auto done = co_await qCoro(job, &QKeychain::Job::finished, 10s);
        if (!done)
            throw SecureStoreError("the keychain did not answer");
        const auto err = job->error();
        // EntryNotFound passes here so that read can turn it into nullopt and removing an absent
        // key succeeds.
        if (err == QKeychain::NoError || err == QKeychain::EntryNotFound)
            co_return;
        (void)absentIsFine;
        throw SecureStoreError("keychain error " + std::to_string(int(err)) + ": " + job->errorString().toStdString());
    }

    QString m_service;
};
}

std::unique_ptr<SecureStore> makeKeychainSecureStore(const QString &service)
{
    return std::make_unique<KeychainSecureStore>(service);
}
