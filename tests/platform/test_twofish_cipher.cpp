// The cipher the record links use, loaded on first use: the published
// Twofish answer for a 128-bit key, and what it refuses.
#include "platform/twofish_cipher.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(TwofishCipher, GivesThePublishedAnswerForAZeroKeyAndBlock)
{
    // The first entry of the Twofish paper's 128-bit known-answer table.
    const QByteArray zero(16, '\0');
    EXPECT_EQ(twofishEncryptBlock(zero, zero).toHex().toUpper(), QByteArray("9F589F5CF6122C32B6BFEC2F2AE8C35A"));
}

TEST(TwofishCipher, TakesOnlyOneBlockAndASixteenByteKey)
{
    const QByteArray block(16, 'a');
    EXPECT_THROW(twofishEncryptBlock(QByteArray(15, 'k'), block), std::invalid_argument);
    EXPECT_THROW(twofishEncryptBlock(QByteArray(24, 'k'), block), std::invalid_argument);
    EXPECT_THROW(twofishEncryptBlock(QByteArray(16, 'k'), QByteArray(32, 'a')), std::invalid_argument);
}
