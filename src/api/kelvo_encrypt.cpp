#include "api/kelvo_encrypt.h"

#include "core/installation_settings.h"
#include "platform/twofish_cipher.h"

QString kelvoEncryptWithKey(qint64 value, const QByteArray &key)
{
    if (key.size() != 16)
        throw KelvoLinkKeyMissing("Record links are off: KelvoLinkKey must be 16 bytes");
    const QByteArray text = QByteArray::number(value);
    if (text.size() > 16)
        throw std::out_of_range("the id is longer than one cipher block");
    QByteArray block = text;
    block.append(16 - text.size(), '\0');
    return QString::fromLatin1(twofishEncryptBlock(key, block).toBase64());
}

QCoro::Task<QString> kelvoEncrypt(qint64 value)
{
    const QByteArray key = InstallationSettings::instance().kelvoLinkKey;
    if (key.isEmpty())
        throw KelvoLinkKeyMissing("Record links are off: the installation settings hold no KelvoLinkKey");
    co_return kelvoEncryptWithKey(value, key);
}
