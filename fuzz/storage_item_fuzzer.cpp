// Local-storage item files. The first byte chooses what the rest is:
//   even: a file's whole text, as a damaged or foreign file would be;
//   odd:  the JSON inside, enciphered here as the game writes it, so the fuzzer reaches the parser.
// The decoder only ever throws StorageError; a file the game writes decodes to the record written.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/util/nuvel_util.h"
#include "fuzz_check.h"

using nuvel::NuvelUtil;
using nuvel::StorageError;
using Document = nlohmann::ordered_json;

namespace {

std::string FileText(std::string_view json) { return "\xEF\xBB\xBF" + NuvelUtil::Crypto::Encrypt(json); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        try {
            (void)NuvelUtil::DecodeItem(rest);
        } catch (const StorageError&) {
        }
        return 0;
    }
    const Document expected = Document::parse(rest, nullptr, false);
    Document decoded;
    bool decodes = true;
    try {
        decoded = NuvelUtil::DecodeItem(FileText(rest));
    } catch (const StorageError&) {
        decodes = false;
    }
    FUZZ_CHECK(decodes == !expected.is_discarded());
    if (!decodes) return 0;
    FUZZ_CHECK(decoded == expected);
    // Written back the way the game writes it, it reads the same.
    FUZZ_CHECK(NuvelUtil::DecodeItem(FileText(decoded.dump())) == decoded);
    return 0;
}
