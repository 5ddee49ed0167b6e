#pragma once
// HTTP client. Requests run on the network worker thread; every result comes back on the main thread
// through the MainQueue, at a later Drain, never inside the call that made the request.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

struct HttpResponse {
    bool ok = false;     // a response arrived and its status is 2xx
    long status = 0;     // 0 when no response arrived
    std::string body;    // kept for error statuses too
    std::string error;   // empty when ok
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using HttpFields = std::vector<std::pair<std::string, std::string>>;
using HttpCallback = std::function<void(const HttpResponse&)>;
using HttpObserver = std::function<void(const std::string& method, const std::string& url)>;

class Http {
public:
    static constexpr std::chrono::milliseconds kDefaultConnectTimeout{10'000};
    static constexpr std::chrono::milliseconds kDefaultTotalTimeout{30'000};
    // A larger response is cut off and fails rather than filling memory.
    static constexpr std::size_t kMaxResponseBytes = 32u << 20;

    // Main thread. Only http and https addresses are fetched, anything else fails (through the queue).
    // Every request, refused ones too, goes to the EventLog as {"http": method, "url": url}, the url
    // without its query or user name (scheme, host, port and path).
    // Header names must be tokens; CR and LF are removed from values. An empty callback is allowed.
    static void Get(const std::string& url, const HttpHeaders& headers, HttpCallback callback);
    static void Post(const std::string& url, std::string body, const std::string& contentType,
                     const HttpHeaders& headers, HttpCallback callback);
    // The fields go out as application/x-www-form-urlencoded, every name and value escaped.
    static void PostForm(const std::string& url, const HttpFields& fields, const HttpHeaders& headers,
                         HttpCallback callback);

    // For requests made afterwards.
    static void SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total);

    // Sees every request when it is made, on the main thread, refused ones included. Empty to remove.
    static void SetObserver(HttpObserver observer);

    // Off, every request (mail too) fails with "network off" without reaching the network.
    static void SetNetworkEnabled(bool enabled);
    static bool NetworkEnabled();

    // Stops the worker thread that HTTP and mail share. Unfinished requests fail with "shut down" through
    // the queue; the next request starts the worker again. The host calls this when it quits.
    static void Shutdown();

    // Percent-encoding of a query or form value: everything but letters, digits and - . _ ~.
    static std::string Escape(std::string_view text);
    static std::string EncodeForm(const HttpFields& fields);
};

}  // namespace engine
