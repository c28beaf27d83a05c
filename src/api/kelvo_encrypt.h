#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <stdexcept>

// Record links are off: no usable KelvoLinkKey in the installation settings.
class KelvoLinkKeyMissing : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The enciphered id that the web front end expects in its record links:
// the decimal text zero-padded to one Twofish block, enciphered with the
// installation's 16-byte key, in standard Base64 (24 characters).
// Throws std::out_of_range for a text over 16 bytes, KelvoLinkKeyMissing
// when the installation has no 16-byte key.
QCoro::Task<QString> kelvoEncrypt(qint64 value);
// The same with a given key (the installation's key is never in a test).
QString kelvoEncryptWithKey(qint64 value, const QByteArray &key);
