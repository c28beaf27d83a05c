/*
 * Enciphers one Twofish block through Botan's C interface, loaded at run time. botan() loads the
 * library and resolves four functions once under std::call_once, recording a reason when loading
 * or resolving fails. Every later call reuses that result, so a failed load is not retried.
 * twofishEncryptBlock checks sizes, creates a cipher object, sets the key, enciphers one block
 * into a fresh buffer and destroys the object before reporting any failure.
 */
#include "platform/twofish_cipher.h"

#include <QLibrary>
#include <botan/ffi.h>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

// The part of the library's C interface used here, resolved once.
struct Botan
{
    decltype(&botan_block_cipher_init) init = nullptr;
    decltype(&botan_block_cipher_set_key) setKey = nullptr;
    decltype(&botan_block_cipher_encrypt_blocks) encrypt = nullptr;
    decltype(&botan_block_cipher_destroy) destroy = nullptr;
    std::string error;
};

const Botan &botan()
{
    static Botan b;
    static std::once_flag once;
    std::call_once(once, [] {
        // Never unloaded: the process keeps it once it is needed.
        static QLibrary library(QStringLiteral(ROSTELA_BOTAN_LIBRARY));
        if (!library.load()) {
            b.error = library.errorString().toStdString();
            return;
        }
        b.init = reinterpret_cast<decltype(b.init)>(library.resolve("botan_block_cipher_init"));
        b.setKey = reinterpret_cast<decltype(b.setKey)>(library.resolve("botan_block_cipher_set_key"));
        b.encrypt = reinterpret_cast<decltype(b.encrypt)>(library.resolve("botan_block_cipher_encrypt_blocks"));
        b.destroy = reinterpret_cast<decltype(b.destroy)>(library.resolve("botan_block_cipher_destroy"));
        // One missing function is enough to refuse the library; callers check error first, so the
        // pointers are not called while it is set.
        if (!b.init || !b.setKey || !b.encrypt || !b.destroy)
            b.error = "its block cipher functions are missing";
    });
    return b;
}

} // namespace

QByteArray twofishEncryptBlock(const QByteArray &key, const QByteArray &block)
{
    if (key.size() != 16 || block.size() != 16)
        throw std::invalid_argument("Twofish here takes a 16-byte key and one 16-byte block");
    const Botan &b = botan();
    if (!b.error.empty())
        throw std::runtime_error("The cipher library " ROSTELA_BOTAN_LIBRARY " cannot be used: " + b.error);
    botan_block_cipher_t cipher = nullptr;
    // A non-zero result and a null handle are both taken as Twofish missing from this Botan.
    if (b.init(&cipher, "Twofish") != 0 || !cipher)
        throw std::runtime_error("Twofish is not available in this Botan");
    QByteArray out(16, '\0');
    const int keyed = b.setKey(cipher, reinterpret_cast<const uint8_t *>(key.constData()), size_t(key.size()));
    // A key failure is carried into done, so enciphering is skipped and the single destroy below
    // still runs.
    const int done = keyed == 0
        ? b.encrypt(cipher, reinterpret_cast<const uint8_t *>(block.constData()), reinterpret_cast<uint8_t *>(out.data()), 1)
        : keyed;
    b.destroy(cipher);
    if (done != 0)
        throw std::runtime_error("Twofish refused the block (Botan error " + std::to_string(done) + ")");
    return out;
}
