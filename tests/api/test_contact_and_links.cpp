/*
 * Table-driven checks for two features. The first is how validateEmailOrMobile writes error texts
 * into the shared FFAppState singleton. The second is known-answer tests for turning integer ids
 * into link text with kelvoEncryptWithKey, plus kelvoEncrypt's use of the key stored in
 * InstallationSettings.
 */
#include "api/contact_validation.h"
#include "api/kelvo_encrypt.h"
#include "core/app_state.h"
#include "core/installation_settings.h"
#include "support/run_sync.h"

#include <gtest/gtest.h>

// One validation row: the two inputs and the texts each error field must hold afterwards; "kept"
// means the validator must leave that field untouched.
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
    // The singleton keeps its state across tests, so both fields are preset to "kept" first; a row
    // can then tell an untouched field from one the validator wrote.
    FFAppState &s = FFAppState::instance();
    s.emailError = "kept";
    s.mobileError = "kept";
    // runSync drives the coroutine to completion, so both fields are final before they are
    // compared.
    runSync(validateEmailOrMobile(GetParam().email, GetParam().mobile));
    EXPECT_EQ(s.emailError, GetParam().emailError);
    EXPECT_EQ(s.mobileError, GetParam().mobileError);
}

// Both inputs empty is the only row that sets this text, and it sets it on both fields at once.
const QString kRequired = "Either email or mobile number is required";

// The rows pin behaviour by example. A trailing newline fails either field. "0123-4567-8901"
// passes but "0123-456-7890" fails, so the hyphen positions matter as well as the digit count.
// "bad"/"bad" sets both errors in one call.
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
// Key bytes 00 01 .. 0f; the answers were computed with two independent Twofish implementations.
const QByteArray kTestKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");

// One known answer: the id and the exact link text expected under kTestKey.
struct LinkCase
{
    qint64 id;
    const char *link;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << c.id;
}
} // namespace

class KelvoIds : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(KelvoIds, GiveTheKnownLink)
{
    EXPECT_EQ(kelvoEncryptWithKey(GetParam().id, kTestKey), QString::fromLatin1(GetParam().link));
}

// 9999999999999999 has 16 decimal characters, the largest id here; the range test uses 17
// characters.
INSTANTIATE_TEST_SUITE_P(KnownAnswers, KelvoIds,
    ::testing::Values(LinkCase { 12345, "jO++7UbyNGtNszn4wxzduQ==" }, LinkCase { 0, "EtvnaLcViM6jH7J9Z7Tgdw==" },
        LinkCase { -1, "ZUodw7iB8Ayqzpyhd5+jNg==" }, LinkCase { 9999999999999999LL, "WdssYn/2+i5eTq4FE7LHuA==" }));

// 10000000000000000 has 17 digits, and -1234567890123456 is 17 characters counting the sign, so
// both are too long for one block.
TEST(KelvoEncrypt, LongerThanOneBlockIsARangeError)
{
    EXPECT_THROW(kelvoEncryptWithKey(10000000000000000LL, kTestKey), std::out_of_range);
    EXPECT_THROW(kelvoEncryptWithKey(-1234567890123456LL, kTestKey), std::out_of_range);
}

TEST(KelvoEncrypt, UsesTheInstallationKeyAndNeedsOne)
{
    InstallationSettings &s = InstallationSettings::instance();
    // The expected link is the same one the KnownAnswers row gives for 12345, which shows
    // kelvoEncrypt uses this installation key.
    s.kelvoLinkKey = kTestKey;
    EXPECT_EQ(runSync(kelvoEncrypt(12345)), QStringLiteral("jO++7UbyNGtNszn4wxzduQ=="));
    s.kelvoLinkKey.clear();
    EXPECT_THROW(runSync(kelvoEncrypt(42)), KelvoLinkKeyMissing);
    // A non-empty key of the wrong length is refused with the same exception as an empty one.
    s.kelvoLinkKey = "short";
    EXPECT_THROW(runSync(kelvoEncrypt(42)), KelvoLinkKeyMissing);
    // Clearing the key again keeps later tests from inheriting it through the singleton.
    s.kelvoLinkKey.clear();
}
