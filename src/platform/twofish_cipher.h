#pragma once

#include <QByteArray>

// Enciphers one 16-byte block with Twofish under a 16-byte key. The cipher
// library (Botan, through its C interface) is loaded on the first call, not
// with the program: it and the libraries it brings cost the start more than
// the one screen that uses it. Throws std::runtime_error when the library
// cannot be loaded or refuses, std::invalid_argument for a key or block of
// another size.
QByteArray twofishEncryptBlock(const QByteArray &key, const QByteArray &block);
