/*
 * Checks AES encryption and Base64 coding against values produced elsewhere, then checks how both
 * decoders refuse bad input. A refusal has two parts, an empty optional and exactly one logged
 * error, so the fixture captures the log for every test. Text and key go in as plain byte strings,
 * and Base64 serves to write the expected cipher bytes in readable form.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace engine {
namespace {

// Turns each pair of hex digits into one byte, so 8e becomes 142. A leftover odd digit is dropped,
// and std::stoi throws if a pair does not start with a hex digit.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

class CryptoTest : public ::testing::Test {
protected:
    engine::test_support::LogCapture log;
    // A short name for the captured list. It must be declared after log, because members are
    // initialised in that order and this one binds to part of log.
    std::vector<std::string>& errors = log.errors;
};

// Expected values come from `openssl enc -aes-256-ecb -K <key as hex, zero-padded> -nosalt | base64`.
TEST_F(CryptoTest, AesMatchesOpenSslCommandLine) {
    struct Case {
        std::string plain;
        std::string key;
        std::string cipherBase64;
    };
    // Padding is always added, so the output is longer than the input: 5 bytes give one block of
    // 16, while 16 bytes give two blocks, or 44 Base64 characters.
    const Case cases[] = {
        {"", "brevora-key", "48Q5dJKqdL2nF2MEvPa11A=="},
        {"hello", "brevora-key", "Gl1RQSfgOmOuGdJbsDAOWw=="},
        {"0123456789abcdef", "brevora-key", "CNGZbgdgdW7iTQoJ5S1Ul+PEOXSSqnS9pxdjBLz2tdQ="},
        {R"({"level":12,"stars":3})", "brevora-key", "lrt93W2FLbj2w3ygPFo7bzOBCQ30wabeL201znl563E="},
        // Only the first 32 key bytes count.
        {"hello", "0123456789abcdef0123456789abcdefEXTRA", "pZwJZBLuy3mDACEQT4YTBw=="},
        {"hello", "0123456789abcdef0123456789abcdef", "pZwJZBLuy3mDACEQT4YTBw=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const std::string cipher = Crypto::AesEncrypt(c.plain, c.key);
        EXPECT_EQ(Crypto::Base64Encode(cipher), c.cipherBase64);
        EXPECT_EQ(Crypto::AesDecrypt(cipher, c.key), c.plain);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(CryptoTest, AesBlockMatchesTheStandardVector) {
    // The AES-256 example of FIPS-197; a whole block of input adds one block of padding.
    const std::string key = FromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const std::string cipher = Crypto::AesEncrypt(FromHex("00112233445566778899aabbccddeeff"), key);
    ASSERT_EQ(cipher.size(), 32u);
    // In ECB mode each block is encrypted on its own, so the padding block after it does not
    // change the first one.
    EXPECT_EQ(cipher.substr(0, 16), FromHex("8ea2b7ca516745bfeafc49904b496089"));
}

TEST_F(CryptoTest, BadCipherTextGivesNothingAndALogLine) {
    const std::string key = "brevora-key";
    const std::string good = Crypto::AesEncrypt("some saved board", key);
    std::string tamperedPadding = good;
    // The plain text is exactly 16 bytes, so the last block holds nothing but padding. Changing
    // one cipher byte garbles that whole block when it is decrypted.
    tamperedPadding.back() = static_cast<char>(tamperedPadding.back() ^ 0x5a);
    // Lengths of 0, 15 and 33 are not whole blocks, and even empty text encrypts to 16 bytes. The
    // last two cases have a valid length and fail only after decryption.
    const std::string cases[] = {
        "",
        good.substr(0, 15),
        good + "x",
        tamperedPadding,
        std::string(16, '\0'),
    };
    for (const std::string& cipher : cases) {
        // Cleared for each case, so the count below belongs to this one call.
        errors.clear();
        EXPECT_EQ(Crypto::AesDecrypt(cipher, key), std::nullopt) << cipher.size();
        EXPECT_EQ(errors.size(), 1u);
    }
    errors.clear();
    EXPECT_EQ(Crypto::AesDecrypt(good, "another-key"), std::nullopt);
    EXPECT_EQ(errors.size(), 1u);
    // The key never reaches the log.
    EXPECT_EQ(errors.front().find("another-key"), std::string::npos);
}

TEST_F(CryptoTest, Base64RoundTripsTheStandardVectors) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The last case needs its explicit length, since a plain literal would end at the zero byte.
    // Its bytes 00 ff fe split into the 6-bit values 0, 15, 63 and 62, which reach the two symbols
    // / and +.
    const Case cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crypto::Base64Encode(c.bytes), c.text);
        EXPECT_EQ(Crypto::Base64Decode(c.text), c.bytes) << c.text;
    }
    std::string all;
    // Covers all byte values, including zero and those above 127. As 256 is 3 * 85 + 1, the text
    // also ends in padding.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(Crypto::Base64Decode(Crypto::Base64Encode(all)), all);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CryptoTest, Base64IgnoresWhitespaceAndRejectsEverythingElseThatIsWrong) {
    // Spaces and line breaks are dropped before the groups of four are formed, so they may stand
    // anywhere, even at the ends.
    EXPECT_EQ(Crypto::Base64Decode(" Zm9v\nYmFy\r\n"), "foobar");
    // The last entry holds a zero byte, kept by the explicit length of 4; it is neither whitespace
    // nor the end of the text.
    const std::string bad[] = {
        "Zg=",       // not whole groups
        "Zm9vY",     // not whole groups
        "Z===",      // too much padding
        "=Zg=",      // padding first
        "Zg==Zg==",  // padding in the middle
        "Zm=v",      // padding inside the last group
        "Zm9v!A==",  // outside the alphabet
        "Zm9v-_==",  // the URL alphabet is not this one
        std::string("Zm\0v", 4),
    };
    for (const std::string& text : bad) {
        errors.clear();
        EXPECT_EQ(Crypto::Base64Decode(text), std::nullopt) << text;
        EXPECT_EQ(errors.size(), 1u) << text;
    }
}

}  // namespace
}  // namespace engine
