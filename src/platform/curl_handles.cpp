/*
 * Makes libcurl handles already wrapped in their owners, running the global setup first, and
 * copies strings that curl allocates into std::string before freeing them.
 */
#include "platform/curl_handles.h"

#include <cstddef>
#include <limits>
#include <mutex>

namespace engine::curl {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Easy MakeEasy() {
    GlobalInit();
    return Easy(curl_easy_init());
}

Multi MakeMulti() {
    GlobalInit();
    return Multi(curl_multi_init());
}

StringList::~StringList() { curl_slist_free_all(list_); }

bool StringList::Append(const std::string& line) {
    curl_slist* const grown = curl_slist_append(list_, line.c_str());
    // On failure curl leaves the old list intact, so list_ still owns the entries added before.
    if (grown == nullptr) return false;
    list_ = grown;
    return true;
}

std::string Escape(std::string_view text) {
    // curl takes the length as an int and reads 0 as "measure it with strlen", which a
    // string_view, with no promised terminator, cannot allow.
    if (text.empty() || text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    GlobalInit();
    // curl_easy_escape ignores its handle argument; no handle is needed for it.
    char* const escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (escaped == nullptr) return {};
    std::string result(escaped);
    curl_free(escaped);
    return result;
}

std::string UrlPart(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return {};
    std::string result(value);
    curl_free(value);
    return result;
}

}  // namespace engine::curl
