#pragma once
// AES-256 and Base64 for the game's local-storage files. Bytes travel in std::string.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Crypto {
public:
    // AES-256 in ECB mode with PKCS#7 padding. The key is the given bytes, zero-padded or cut to 32
    // bytes, so a short text key works and two keys that differ only after byte 32 are the same key.
    static std::string AesEncrypt(std::string_view plain, std::string_view key);
    // nullopt (and a log line) when the cipher text is empty, not whole blocks, or its padding is wrong,
    // which is what a wrong key or a damaged file gives.
    static std::optional<std::string> AesDecrypt(std::string_view cipher, std::string_view key);

    // Standard alphabet with '=' padding, no line breaks.
    static std::string Base64Encode(std::string_view bytes);
    // Whitespace is ignored; anything else outside the alphabet, a wrong length or misplaced padding
    // gives nullopt.
    static std::optional<std::string> Base64Decode(std::string_view text);
};

}  // namespace engine
