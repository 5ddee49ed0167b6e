#pragma once
// Owners of libcurl handles for the network clients in this folder. Nothing outside platform/ includes
// this header; the rest of the program talks to Http and Smtp.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>

namespace engine::curl {

// libcurl's process-wide setup, done once however many threads ask.
void GlobalInit();

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
Easy MakeEasy();

struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
Multi MakeMulti();

struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// A curl_slist that frees itself. The list must outlive the transfer that uses it.
class StringList {
public:
    StringList() = default;
    ~StringList();
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    // False when curl could not allocate the entry.
    bool Append(const std::string& line);
    curl_slist* get() const { return list_; }
    bool empty() const { return list_ == nullptr; }

private:
    curl_slist* list_ = nullptr;
};

// Percent-encodes every byte except the unreserved characters (letters, digits, - . _ ~).
std::string Escape(std::string_view text);

// One part of a parsed address (CURLUPART_...), empty when absent.
std::string UrlPart(CURLU* url, CURLUPart part);

}  // namespace engine::curl
