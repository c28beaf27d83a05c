#include "platform/secure_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
class FileSecureStore final : public SecureStore
{
public:
    explicit FileSecureStore(QString path) : m_path(std::move(path)) { }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const QJsonObject all = load();
        if (!all.contains(key))
            co_return std::nullopt;
        // Every value is written as text: anything else is damage, not absence.
        if (!all.value(key).isString())
            throw SecureStoreError("secure store damaged: the value of " + key.toStdString() + " is not text");
        co_return all.value(key).toString();
    }

    QCoro::Task<void> write(QString key, QString value) override
    {
        QJsonObject all = load();
        all.insert(key, value);
        save(all);
        co_return;
    }

    QCoro::Task<void> remove(QString key) override
    {
        QJsonObject all = load();
        if (all.contains(key)) {
            all.remove(key);
            save(all);
        }
        co_return;
    }

private:
    // A missing file is an empty store; an unreadable or damaged one is an error.
    QJsonObject load() const
    {
        QFile file(m_path);
        if (!file.exists())
            return {};
        if (!file.open(QIODevice::ReadOnly))
            throw SecureStoreError("secure store unreadable: " + file.errorString().toStdString());
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &err);
        if (!doc.isObject())
            throw SecureStoreError("secure store damaged: " + err.errorString().toStdString());
        return doc.object();
    }

    void save(const QJsonObject &all) const
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            throw SecureStoreError("secure store not writable: " + file.errorString().toStdString());
        // Owner only, before any secret is written.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
        if (!file.commit())
            throw SecureStoreError("secure store not written: " + file.errorString().toStdString());
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QString m_path;
};
}

std::unique_ptr<SecureStore> makeFileSecureStore(const QString &path)
{
    return std::make_unique<FileSecureStore>(path);
}
