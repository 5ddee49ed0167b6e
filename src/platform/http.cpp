/*
 * Turns each request into a transfer for the shared network worker and brings its outcome back as
 * one HttpResponse posted to the main queue. Get, Post and PostForm all go through Submit, which
 * reports the request, turns it down early if it must, and otherwise packs everything into an
 * HttpTransfer. That object owns the data curl reads while the transfer runs, collects the reply,
 * and ends in Deliver by way of Complete or Abandon. Refusals take the same queue through Fail, so
 * a callback cannot run inside the call that made the request.
 */
#include "platform/http.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/curl_handles.h"
#include "platform/event_log.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/net_worker.h"
#include "platform/program_identity.h"

namespace engine {
namespace {

// Redirects followed for one request; a sixth makes curl end the transfer with an error, which
// reaches the callback as a failed response.
constexpr long kMaxRedirects = 5;
constexpr const char* kFormType = "application/x-www-form-urlencoded";

// Atomic, so they can be changed while requests are under way. Each HttpTransfer copies both
// values when it is built, so a change does not reach requests already submitted.
std::atomic<std::int64_t> connectTimeoutMs{Http::kDefaultConnectTimeout.count()};
std::atomic<std::int64_t> totalTimeoutMs{Http::kDefaultTotalTimeout.count()};

// Built on first use and not locked: setting the observer and submitting requests both belong on
// the main thread.
HttpObserver& Observer() {
    static HttpObserver observer;
    return observer;
}

std::string Lower(std::string text) {
    // The character goes in as unsigned because std::tolower is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Returns an empty handle when the text cannot be parsed, or when curl cannot allocate one, so
// callers test it before asking for parts.
curl::Url Parse(const std::string& url) {
    curl::GlobalInit();
    curl::Url parsed(curl_url());
    // Schemes curl does not support are let through here so that RefusalReason can name the scheme
    // in its message instead of calling the address malformed.
    if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        parsed.reset();
    }
    return parsed;
}

// Empty when the address may be fetched, otherwise why not.
std::string RefusalReason(const std::string& url) {
    const curl::Url parsed = Parse(url);
    if (!parsed) return "malformed address";
    const std::string scheme = Lower(curl::UrlPart(parsed.get(), CURLUPART_SCHEME));
    if (scheme != "http" && scheme != "https") return "only http and https addresses are fetched, not " + scheme;
    if (curl::UrlPart(parsed.get(), CURLUPART_HOST).empty()) return "address without a host";
    return {};
}

// Scheme, host, port and path: user names, passwords and query values (keys, tokens) stay out of the log.
std::string AddressForLog(const std::string& url) {
    const curl::Url parsed = Parse(url);
    if (!parsed) return "(malformed address)";
    std::string text = curl::UrlPart(parsed.get(), CURLUPART_SCHEME) + "://" +
                       curl::UrlPart(parsed.get(), CURLUPART_HOST);
    const std::string port = curl::UrlPart(parsed.get(), CURLUPART_PORT);
    if (!port.empty()) text += ":" + port;
    return text + curl::UrlPart(parsed.get(), CURLUPART_PATH);
}

// A space, a colon, a control character or an empty name fails the test, so a name cannot end
// early and run into the value.
bool IsHeaderName(const std::string& name) {
    static constexpr std::string_view kTokenPunctuation = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || kTokenPunctuation.find(static_cast<char>(c)) != std::string_view::npos;
    });
}

// A line break in a value would start a header of the caller's choosing.
std::string CleanHeaderValue(std::string_view value) {
    std::string clean;
    clean.reserve(value.size());
    for (const char c : value) {
        // The zero byte goes too, since curl reads header lines as C strings and would drop
        // whatever follows it.
        if (c != '\r' && c != '\n' && c != '\0') clean += c;
    }
    return clean;
}

// contentType is set for requests with a body and nullopt for a GET. When set it comes first and
// wins over a Content-Type among the caller's headers; a GET keeps the caller's own.
std::vector<std::string> HeaderLines(const HttpHeaders& headers, const std::optional<std::string>& contentType) {
    std::vector<std::string> lines;
    if (contentType) lines.push_back("Content-Type: " + CleanHeaderValue(*contentType));
    // curl would otherwise hold a large body back for a "100 Continue" that some servers never send.
    if (contentType) lines.emplace_back("Expect:");
    for (const auto& [name, value] : headers) {
        if (!IsHeaderName(name)) {
            Log::Warning("Http: dropping a header with an invalid name");
            continue;
        }
        // Compared in lower case because header names ignore case; without this the request would
        // carry two content types.
        if (contentType && Lower(name) == "content-type") continue;
        const std::string clean = CleanHeaderValue(value);
        // "Name:" alone would remove one of curl's own headers; "Name;" is how curl sends an empty one.
        lines.push_back(clean.empty() ? name + ";" : name + ": " + clean);
    }
    return lines;
}

class HttpTransfer final : public NetTransfer {
public:
    // Gathers all it needs up front, on the submitting thread. logAddress_ is computed from url_,
    // so url_ has to stay declared before it: members are initialised in declaration order, not in
    // the order of this list.
    HttpTransfer(std::string method, std::string url, std::optional<std::string> body,
                 std::vector<std::string> headerLines, HttpCallback callback)
        : method_(std::move(method)),
          url_(std::move(url)),
          logAddress_(AddressForLog(url_)),
          body_(std::move(body)),
          headerLines_(std::move(headerLines)),
          callback_(std::move(callback)),
          connectMs_(static_cast<long>(connectTimeoutMs.load())),
          totalMs_(static_cast<long>(totalTimeoutMs.load())),
          userAgent_(Program::Identity().userAgent) {}

    // Prepares the handle for this request; a non-empty return is the reason it could not. Options
    // that take a pointer to the body, the header list or this object do not copy it, so the
    // transfer must outlive curl's use of the handle.
    std::string Configure(CURL* easy) override {
        for (const std::string& line : headerLines_) {
            if (!headerList_.Append(line)) return "out of memory";
        }
        curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // RefusalReason sees only the first address, so the scheme limit is repeated for the
        // addresses a server redirects to.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs_);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalMs_);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent_.c_str());
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::Receive);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        if (body_) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // The size is given explicitly because a body may hold zero bytes; without it curl
            // would measure with strlen and send only the part before the first one.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_->size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_->data());
        }
        if (!headerList_.empty()) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList_.get());
        return {};
    }

    void Complete(CURL* easy, CURLcode code, const std::string& error) override {
        HttpResponse response;
        // Stays 0 when no response arrived, which is how a caller tells a connection failure from
        // an error status.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
        response.body = std::move(received_);
        // Tested before the curl code: Receive stops an oversized reply by making curl report a
        // write error, and that text would hide the real cause.
        if (tooLarge_) {
            response.error = "response larger than " + std::to_string(Http::kMaxResponseBytes) + " bytes";
        } else if (code != CURLE_OK) {
            response.error = error;
        } else if (response.status < 200 || response.status > 299) {
            // A 404 is a completed transfer for curl, so it becomes an error only here: ok is
            // false, status is 404 and the body is kept.
            response.error = "HTTP status " + std::to_string(response.status);
        }
        response.ok = response.error.empty();
        Deliver(std::move(response));
    }

    // Ends a transfer without a curl result. The response carries only the reason, with status 0
    // and no body.
    void Abandon(const std::string& reason) override {
        HttpResponse response;
        response.error = reason;
        Deliver(std::move(response));
    }

private:
    static std::size_t Receive(char* data, std::size_t size, std::size_t count, void* self) {
        auto* const transfer = static_cast<HttpTransfer*>(self);
        const std::size_t bytes = size * count;
        // A reply of exactly 33554432 bytes is accepted. With 33554000 stored, a piece of 1000
        // would pass the limit, so none of it is kept and the transfer stops. curl unpacks
        // compressed replies before calling this, so the unpacked size counts.
        if (transfer->received_.size() + bytes > Http::kMaxResponseBytes) {
            transfer->tooLarge_ = true;
            return 0;  // anything short of bytes ends the transfer
        }
        transfer->received_.append(data, bytes);
        return bytes;
    }

    // Moves the callback away, so it may run once per transfer. The queued function owns the
    // callback, the response and the log text and does not refer to this object, which may be gone
    // by the time the queue is drained.
    void Deliver(HttpResponse response) {
        MainQueue::Post([callback = std::move(callback_), response = std::move(response),
                         what = method_ + " " + logAddress_] {
            if (!response.ok) Log::Warning("Http: " + what + " failed: " + response.error);
            if (callback) callback(response);
        });
    }

    const std::string method_;
    const std::string url_;
    const std::string logAddress_;
    const std::optional<std::string> body_;
    const std::vector<std::string> headerLines_;
    HttpCallback callback_;
    const long connectMs_;
    const long totalMs_;
    const std::string userAgent_;  // read here, on the main thread, where the host sets it
    curl::StringList headerList_;
    std::string received_;
    bool tooLarge_ = false;
};

// For requests that never become a transfer. Status stays 0, and the callback waits for the queue
// just as it does for a real result.
void Fail(HttpCallback callback, std::string error) {
    MainQueue::Post([callback = std::move(callback), error = std::move(error)] {
        HttpResponse response;
        response.error = error;
        if (callback) callback(response);
    });
}

void Submit(const std::string& method, const std::string& url, std::optional<std::string> body,
            const std::optional<std::string>& contentType, const HttpHeaders& headers, HttpCallback callback) {
    // Comes before any check so that refused requests are seen as well. The observer gets the full
    // address, query included, unlike the event log.
    if (Observer()) Observer()(method, url);
    // The state dump shows every request the game makes, refused ones too; without the query, whose
    // values (device identifiers, keys) differ from one installation to the next.
    EventLog::Push({{"http", method}, {"url", AddressForLog(url)}});
    // Comes before the address check, so with the network off even a malformed address fails with
    // "network off".
    if (!NetWorker::NetworkEnabled()) {
        Log::Info("Http: network off, " + method + " not sent");
        Fail(std::move(callback), "network off");
        return;
    }
    const std::string refusal = RefusalReason(url);
    if (!refusal.empty()) {
        Log::Warning("Http: refusing " + method + ": " + refusal);
        Fail(std::move(callback), refusal);
        return;
    }
    NetWorker::Submit(std::make_unique<HttpTransfer>(method, url, std::move(body), HeaderLines(headers, contentType),
                                                     std::move(callback)));
}

}  // namespace

void Http::Get(const std::string& url, const HttpHeaders& headers, HttpCallback callback) {
    Submit("GET", url, std::nullopt, std::nullopt, headers, std::move(callback));
}

void Http::Post(const std::string& url, std::string body, const std::string& contentType, const HttpHeaders& headers,
                HttpCallback callback) {
    // Without a type curl would label the body as a form.
    const std::string type = contentType.empty() ? "application/octet-stream" : contentType;
    Submit("POST", url, std::move(body), type, headers, std::move(callback));
}

void Http::PostForm(const std::string& url, const HttpFields& fields, const HttpHeaders& headers,
                    HttpCallback callback) {
    Submit("POST", url, EncodeForm(fields), std::string(kFormType), headers, std::move(callback));
}

// Zero and negative times become 1 ms. The total covers connecting as well, so a total shorter
// than the connect limit is the one that takes effect.
void Http::SetTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds total) {
    // curl reads 0 as "no limit", which is never what a caller means by a tiny value.
    connectTimeoutMs.store(std::max<std::int64_t>(1, connect.count()));
    totalTimeoutMs.store(std::max<std::int64_t>(1, total.count()));
}

void Http::SetObserver(HttpObserver observer) { Observer() = std::move(observer); }

void Http::SetNetworkEnabled(bool enabled) { NetWorker::SetNetworkEnabled(enabled); }

bool Http::NetworkEnabled() { return NetWorker::NetworkEnabled(); }

void Http::Shutdown() { NetWorker::Shutdown(); }

std::string Http::Escape(std::string_view text) { return curl::Escape(text); }

// Keeps the order of the fields and any repeated names. The pairs (a, "1 2") and (b, "x&y") give
// "a=1%202&b=x%26y"; escaping each part first keeps an & inside a value from looking like a
// separator.
std::string Http::EncodeForm(const HttpFields& fields) {
    std::string encoded;
    for (const auto& [name, value] : fields) {
        if (!encoded.empty()) encoded += '&';
        encoded += Escape(name) + "=" + Escape(value);
    }
    return encoded;
}

}  // namespace engine
