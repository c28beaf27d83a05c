/*
 * Turns a record id into the Base64 of one enciphered Twofish block. kelvoEncrypt reads the
 * installation's key and passes it to kelvoEncryptWithKey, which checks the key's length and the
 * id's size before enciphering.
 */
#include "api/kelvo_encrypt.h"

#include "core/installation_settings.h"

#include <botan/block_cipher.h>

QString kelvoEncryptWithKey(qint64 value, const QByteArray &key)
{
    if (key.size() != 16)
        throw KelvoLinkKeyMissing("Record links are off: KelvoLinkKey must be 16 bytes");
    const QByteArray text = QByteArray::number(value);
    if (text.size() > 16)
        throw std::out_of_range("the id is longer than one cipher block");
    // The digits fill the start of the block and the rest stays zero: 12345 fills five bytes and
    // leaves eleven zeros.
    uint8_t block[16] = {};
    std::copy(text.begin(), text.end(), block);
    auto cipher = Botan::BlockCipher::create("Twofish");
    if (!cipher)
        throw std::runtime_error("Twofish is not available in this Botan");
    cipher->set_key(reinterpret_cast<const uint8_t *>(key.constData()), key.size());
    cipher->encrypt(block);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(block), 16).toBase64());
}

QCoro::Task<QString> kelvoEncrypt(qint64 value)
{
    const QByteArray key = InstallationSettings::instance().kelvoLinkKey;
    // An empty key gets its own message here; any other wrong length is refused by
    // kelvoEncryptWithKey.
    if (key.isEmpty())
        throw KelvoLinkKeyMissing("Record links are off: the installation settings hold no KelvoLinkKey");
    co_return kelvoEncryptWithKey(value, key);
}
