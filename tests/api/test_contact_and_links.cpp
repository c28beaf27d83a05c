#include "api/contact_validation.h"
#include "api/kelvo_encrypt.h"
#include "core/app_state.h"
#include "core/installation_settings.h"
#include "support/run_sync.h"

#include <botan/block_cipher.h>
#include <gtest/gtest.h>

struct ContactCase
{
    QString email;
    QString mobile;
    QString emailError;
    QString mobileError;
};

void PrintTo(const ContactCase &c, std::ostream *os)
{
    *os << '"' << c.email.toStdString() << "\" / \"" << c.mobile.toStdString() << '"';
}

class ContactValidation : public ::testing::TestWithParam<ContactCase>
{
};

TEST_P(ContactValidation, SetsTheTexts)
{
    FFAppState &s = FFAppState::instance();
    s.emailError = "kept";
    s.mobileError = "kept";
    runSync(validateEmailOrMobile(GetParam().email, GetParam().mobile));
    EXPECT_EQ(s.emailError, GetParam().emailError);
    EXPECT_EQ(s.mobileError, GetParam().mobileError);
}

const QString kRequired = "Either email or mobile number is required";

INSTANTIATE_TEST_SUITE_P(Table, ContactValidation,
    ::testing::Values(ContactCase { "", "", kRequired, kRequired },
        ContactCase { "amy@dojo", "", "Invalid email", "kept" },
        ContactCase { "amy@dojo.c", "", "Invalid email", "kept" },
        ContactCase { "Amy.Lee@Dojo.CO", "", "kept", "kept" },
        ContactCase { "amy@dojo.uk\n", "", "Invalid email", "kept" },
        ContactCase { "", "+441234567890", "kept", "kept" }, ContactCase { "", "01234567890", "kept", "kept" },
        ContactCase { "", "0123456789", "kept", "kept" }, ContactCase { "", "012345-67890", "kept", "kept" },
        ContactCase { "", "01234-567-8901", "kept", "kept" }, ContactCase { "", "0123-4567-8901", "kept", "kept" },
        ContactCase { "", "0123-456-7890", "kept", "Invalid mobile number" },
        ContactCase { "", "01234567890\n", "kept", "Invalid mobile number" },
        ContactCase { "", "01234 567890", "kept", "Invalid mobile number" },
        ContactCase { "", "(01234)567890", "kept", "Invalid mobile number" },
        ContactCase { "", "441234567890", "kept", "Invalid mobile number" },
        ContactCase { "", "012345678901", "kept", "Invalid mobile number" },
        ContactCase { "bad", "bad", "Invalid email", "Invalid mobile number" }));

// ---- record links

namespace {
const QByteArray kTestKey("0123456789abcdef"); // this test's own key

QString botanReference(const QByteArray &text, const QByteArray &key)
{
    uint8_t block[16] = {};
    std::copy(text.begin(), text.end(), block);
    auto c = Botan::BlockCipher::create("Twofish");
    c->set_key(reinterpret_cast<const uint8_t *>(key.constData()), key.size());
    c->encrypt(block);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(block), 16).toBase64());
}
} // namespace

TEST(KelvoEncrypt, StandardAllZeroTwofishVector)
{
    // Twofish-128, zero key, zero block: 9F589F5CF6122C32B6BFEC2F2AE8C35A.
    auto c = Botan::BlockCipher::create("Twofish");
    const uint8_t key[16] = {};
    uint8_t block[16] = {};
    c->set_key(key, 16);
    c->encrypt(block);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(block), 16).toHex(), "9f589f5cf6122c32b6bfec2f2ae8c35a");
}

class KelvoIds : public ::testing::TestWithParam<qint64>
{
};

TEST_P(KelvoIds, MatchesTwofishOfThePaddedBlock)
{
    const QString out = kelvoEncryptWithKey(GetParam(), kTestKey);
    EXPECT_EQ(out.size(), 24);
    EXPECT_TRUE(out.endsWith("=="));
    EXPECT_EQ(out, botanReference(QByteArray::number(GetParam()), kTestKey));
    EXPECT_EQ(out, kelvoEncryptWithKey(GetParam(), kTestKey));
}

INSTANTIATE_TEST_SUITE_P(Table, KelvoIds, ::testing::Values(0, 1, 12345, -7, 1234567890123456LL, -123456789012345LL));

TEST(KelvoEncrypt, DifferentIdsDiffer)
{
    EXPECT_NE(kelvoEncryptWithKey(1, kTestKey), kelvoEncryptWithKey(2, kTestKey));
}

TEST(KelvoEncrypt, LongerThanOneBlockIsARangeError)
{
    EXPECT_THROW(kelvoEncryptWithKey(12345678901234567LL, kTestKey), std::out_of_range);
    EXPECT_THROW(kelvoEncryptWithKey(-1234567890123456LL, kTestKey), std::out_of_range);
}

TEST(KelvoEncrypt, UsesTheInstallationKeyAndNeedsOne)
{
    InstallationSettings &s = InstallationSettings::instance();
    s.kelvoLinkKey = kTestKey;
    EXPECT_EQ(runSync(kelvoEncrypt(42)), botanReference("42", kTestKey));
    s.kelvoLinkKey.clear();
    EXPECT_THROW(runSync(kelvoEncrypt(42)), KelvoLinkKeyMissing);
    s.kelvoLinkKey = "short";
    EXPECT_THROW(runSync(kelvoEncrypt(42)), KelvoLinkKeyMissing);
    s.kelvoLinkKey.clear();
}
