#pragma once

#include "platform/file_secure_store.h"

#include <QJsonObject>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The real store file beneath, each save recorded; saves wait at a gate
// until the test opens it (or 5 s pass, so a failing test cannot hang the
// store's writer for good).
class GatedStoreFile : public SecureStoreFile
{
public:
    explicit GatedStoreFile(const QString &path) : m_real(secureStoreFileAt(path)) { }

    QJsonObject load() override { return m_real->load(); }

    void save(const QJsonObject &all) override
    {
        {
            std::unique_lock lock(m_mutex);
            m_saved.push_back(all);
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_open; });
        }
        m_real->save(all);
    }

    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

    // True once `n` saves have begun, within 10 s.
    bool savesBegun(size_t n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_saved.size() >= n; });
    }

    std::vector<QJsonObject> saved()
    {
        std::lock_guard lock(m_mutex);
        return m_saved;
    }

private:
    std::shared_ptr<SecureStoreFile> m_real;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<QJsonObject> m_saved;
    bool m_open = false;
};

// The real store file on a slow disk: each save takes 300 ms more.
class SlowStoreFile : public SecureStoreFile
{
public:
    explicit SlowStoreFile(const QString &path) : m_real(secureStoreFileAt(path)) { }
    QJsonObject load() override { return m_real->load(); }
    void save(const QJsonObject &all) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        m_real->save(all);
    }

private:
    std::shared_ptr<SecureStoreFile> m_real;
};
