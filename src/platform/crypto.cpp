/*
 * Encrypts and decrypts byte strings through OpenSSL's EVP interface and converts bytes to Base64
 * text and back. Both AES methods run the same cipher routine, which fits the key, makes a fresh
 * OpenSSL context and frees it on every way out, so nothing is kept between calls. Failures that
 * the public methods detect are logged there and reported by an empty result.
 */
#include "platform/crypto.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/log.h"

namespace engine {
namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kBlockSize = 16;

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

std::array<unsigned char, kKeySize> FitKey(std::string_view key) {
    std::array<unsigned char, kKeySize> fitted{};
    std::memcpy(fitted.data(), key.data(), std::min(key.size(), kKeySize));
    return fitted;
}

// Encrypts or decrypts in one pass; nullopt when OpenSSL refuses (bad padding on decrypt).
std::optional<std::string> RunCipher(std::string_view input, std::string_view key, bool encrypt) {
    const CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return std::nullopt;
    const auto fittedKey = FitKey(key);
    if (EVP_CipherInit_ex(context.get(), EVP_aes_256_ecb(), nullptr, fittedKey.data(), nullptr, encrypt ? 1 : 0) != 1) {
        return std::nullopt;
    }
    // The padding can add up to a whole block: 16 bytes of plain text become 32 of cipher text.
    // The string is cut to the real length at the end.
    std::string output(input.size() + kBlockSize, '\0');
    int length = 0;
    if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output.data()), &length,
                         reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) != 1) {
        return std::nullopt;
    }
    int finalLength = 0;
    // The final call writes the last block right after what the update wrote; on decryption it
    // also checks and strips the padding.
    if (EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(output.data()) + length, &finalLength) != 1) {
        return std::nullopt;
    }
    output.resize(static_cast<std::size_t>(length + finalLength));
    return output;
}

bool IsBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string Crypto::AesEncrypt(std::string_view plain, std::string_view key) {
    std::optional<std::string> cipher = RunCipher(plain, key, true);
    if (!cipher) {
        Log::Error("Crypto: encryption failed");
        // Padding makes even an empty plain text 16 bytes long, so an empty result can only mean
        // failure.
        return std::string();
    }
    return std::move(*cipher);
}

std::optional<std::string> Crypto::AesDecrypt(std::string_view cipher, std::string_view key) {
    if (cipher.empty() || cipher.size() % kBlockSize != 0) {
        Log::Error("Crypto: cipher text of " + std::to_string(cipher.size()) + " bytes is not whole blocks");
        return std::nullopt;
    }
    std::optional<std::string> plain = RunCipher(cipher, key, false);
    if (!plain) Log::Error("Crypto: cipher text does not decrypt (wrong key or damaged data)");
    return plain;
}

std::string Crypto::Base64Encode(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus one for the terminating zero
    // that EVP_EncodeBlock writes. Ten bytes need 4 * 4 + 1 = 17, and the resize below drops the
    // zero.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::string> Crypto::Base64Decode(std::string_view text) {
    std::string compact;
    compact.reserve(text.size());
    for (const char c : text) {
        if (!IsSpace(c)) compact.push_back(c);
    }
    // OpenSSL's decoder is lenient about padding and trailing bytes, so the form is checked here.
    const auto reject = [](const char* why) {
        Log::Error(std::string("Crypto: not Base64 (") + why + ")");
        return std::nullopt;
    };
    if (compact.size() % 4 != 0) return reject("length");
    std::size_t padding = 0;
    if (!compact.empty() && compact.back() == '=') ++padding;
    if (compact.size() >= 2 && compact[compact.size() - 2] == '=') ++padding;
    // Only the last one or two '=' count as padding, and everything before them must be in the
    // alphabet. "AB=C" has '=' in the last place but one, so padding is 1 and the loop still
    // reaches that '=' and rejects it.
    for (std::size_t i = 0; i + padding < compact.size(); ++i) {
        if (!IsBase64Letter(compact[i])) return reject("character");
    }
    if (compact.empty()) return std::string();
    std::string bytes(compact.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                       reinterpret_cast<const unsigned char*>(compact.data()),
                                       static_cast<int>(compact.size()));
    if (length < 0) return reject("decoder");
    // EVP_DecodeBlock counts three bytes for every four characters, padding included: "QQ=="
    // returns 3, and taking off 2 leaves the one real byte.
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

}  // namespace engine
