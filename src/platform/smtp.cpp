/*
 * Composes plain-text mails and sends them through curl on the net worker. Send checks the
 * message, has Compose write the headers and body, and submits both as an SmtpTransfer, which curl
 * drains through Read. Success, failure and refusal all reach the caller's callback through the
 * main queue, with a log line. Header text and addresses are stripped of line breaks before use,
 * and Send and the transfer each wipe their own copy of the password.
 */
#include "platform/smtp.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <utility>

#include "platform/curl_handles.h"
#include "platform/log.h"
#include "platform/main_queue.h"
#include "platform/net_worker.h"

namespace engine {
namespace {

// Longest body line sent as it is; longer lines (and any non-ASCII text) go out in base64.
constexpr std::size_t kMaxLineOctets = 998;
constexpr std::size_t kBase64LineLength = 76;
// 39 bytes make 52 base64 characters, so "Subject: " and the first encoded word fit in 78 columns.
constexpr std::size_t kEncodedWordBytes = 39;
// "Subject: " and 60 characters make 69 columns. Longer subjects become encoded words, the only
// form that is folded here.
constexpr std::size_t kPlainSubjectLimit = 60;
constexpr int kImplicitTlsPort = 465;

// Built on first use and returned by reference, so that SetObserver can replace it.
SmtpObserver& Observer() {
    static SmtpObserver observer;
    return observer;
}

// A line break would end the header it is in and start one of the sender's choosing; other control
// characters have no place in a header either.
std::string OneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    // A run of breaks becomes a single space: "Hi\r\n\r\nBob" gives "Hi Bob".
    bool lastWasBreak = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n') {
            if (!lastWasBreak) line += ' ';
            lastWasBreak = true;
            continue;
        }
        lastWasBreak = false;
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) continue;
        line += c;
    }
    return line;
}

// Stricter than OneLine: tabs go too and no space takes the place of a break, so "a\r\nb" becomes
// "ab".
std::string WithoutLineBreaks(std::string_view text) {
    std::string clean;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) clean += c;
    }
    return clean;
}

// The result points into the caller's text, which must outlive it. Text of blanks alone gives an
// empty view.
std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Packs three bytes into 24 bits and writes them as four 6-bit characters. One or two bytes left
// over are filled up with zero bits and "=": "Hi" gives "SGk=" and "H" gives "SA==".
std::string Base64(std::string_view data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const std::uint32_t triple = static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << 16 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8 |
                                     static_cast<unsigned char>(data[i + 2]);
        out += kAlphabet[(triple >> 18) & 63];
        out += kAlphabet[(triple >> 12) & 63];
        out += kAlphabet[(triple >> 6) & 63];
        out += kAlphabet[triple & 63];
    }
    const std::size_t rest = data.size() - i;
    if (rest > 0) {
        std::uint32_t triple = static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << 16;
        if (rest == 2) triple |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8;
        out += kAlphabet[(triple >> 18) & 63];
        out += kAlphabet[(triple >> 12) & 63];
        out += rest == 2 ? kAlphabet[(triple >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// RFC 2047 encoded words, folded onto continuation lines. Words break between UTF-8 characters, since
// each word must decode on its own.
std::string EncodedWords(std::string_view text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        // If the byte after the cut is a UTF-8 continuation byte, the cut lies inside a character
        // and moves back. Twenty two-byte letters, 40 bytes, split into words of 38 and 2 bytes.
        // Stopping at start + 1 keeps the loop advancing on text that is not valid UTF-8.
        std::size_t end = std::min(text.size(), start + kEncodedWordBytes);
        while (end < text.size() && end > start + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        // The space makes the next line a continuation of the header; readers drop the gap between
        // adjacent encoded words.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(text.substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
}

// Plain text containing "=?" is encoded as well, since a mail reader could take it for an encoded
// word.
std::string HeaderText(std::string_view text) {
    const bool plain = IsAscii(text) && text.size() <= kPlainSubjectLimit && text.find("=?") == std::string_view::npos;
    return plain ? std::string(text) : EncodedWords(text);
}

// The name is held without quotes or escapes and the address without angle brackets; FormatMailbox
// adds them back.
struct Mailbox {
    std::string name;
    std::string address;
};

// Wants text on both sides of the last '@' and only printable ASCII without spaces or specials.
// SmtpTransfer puts the address between angle brackets, so a '<' or '>' inside would break the
// envelope, and MessageId relies on the '@'.
bool IsAddress(std::string_view address) {
    static constexpr std::string_view kSpecials = "<>()[]\\,;:\"";
    const auto at = address.rfind('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
    return std::all_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f && kSpecials.find(c) == std::string_view::npos;
    });
}

// "address", "Name <address>" or "\"Name\" <address>".
std::optional<Mailbox> ParseMailbox(std::string_view raw) {
    // The views below point into this string, so it has to stay alive until the end.
    const std::string clean = WithoutLineBreaks(raw);
    const std::string_view text = Trim(clean);
    Mailbox mailbox;
    // The last '<' is the one that opens the address, so a quoted name may contain one too.
    const auto open = text.rfind('<');
    if (open == std::string_view::npos) {
        mailbox.address = std::string(text);
    } else {
        // Also keeps the length below from wrapping: for "Bob <" the last character is '<', and
        // the function returns before subtracting.
        if (text.back() != '>') return std::nullopt;
        mailbox.address = std::string(text.substr(open + 1, text.size() - open - 2));
        std::string_view name = Trim(text.substr(0, open));
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        for (std::size_t i = 0; i < name.size(); ++i) {
            // An escaped pair keeps only its second character; a lone backslash at the end stays.
            if (name[i] == '\\' && i + 1 < name.size()) ++i;
            mailbox.name += name[i];
        }
    }
    if (!IsAddress(mailbox.address)) return std::nullopt;
    return mailbox;
}

// Encoded words may not stand inside quotes, so a non-ASCII name goes unquoted. An ASCII name is
// quoted, with quotes and backslashes escaped.
std::string FormatMailbox(const Mailbox& mailbox) {
    if (mailbox.name.empty()) return mailbox.address;
    if (!IsAscii(mailbox.name)) return EncodedWords(mailbox.name) + " <" + mailbox.address + ">";
    std::string quoted = "\"";
    for (const char c : mailbox.name) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" <" + mailbox.address + ">";
}

// Always the English names: mail dates are not localised.
std::string FormatDate(std::time_t date) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&date, &local);
    // The offset in minutes east of UTC. The sign is split off before dividing: -12600 seconds
    // give -210 minutes, written as "-0330".
    const long offset = local.tm_gmtoff / 60;
    const long magnitude = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                  local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                  local.tm_sec, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

// The address must contain an '@', otherwise substr throws; Compose checks this first.
std::string MessageId(const std::string& fromAddress) {
    std::random_device device;
    char hex[33];
    // Each round writes eight digits and a terminator that the next round overwrites, so 33 bytes
    // hold all 32 digits.
    for (int i = 0; i < 4; ++i) std::snprintf(hex + i * 8, 9, "%08x", static_cast<unsigned>(device()));
    return "<" + std::string(hex) + fromAddress.substr(fromAddress.rfind('@')) + ">";
}

// Turns "\r\n", a lone "\r" and a lone "\n" each into "\r\n" and ends non-empty text with one:
// "a\nb" becomes "a\r\nb\r\n". Empty text stays empty.
std::string WithCrlf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    if (!out.empty() && !out.ends_with("\r\n")) out += "\r\n";
    return out;
}

// Expects the output of WithCrlf. The '\r' counts towards the length, so a line of 997 characters
// passes and one of 998 makes the whole body go out in base64, as does a NUL or non-ASCII byte.
bool SendsAsIs(std::string_view crlfText) {
    std::size_t lineLength = 0;
    for (const char c : crlfText) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0 || byte >= 0x80) return false;
        lineLength = c == '\n' ? 0 : lineLength + 1;
        if (lineLength > kMaxLineOctets) return false;
    }
    return true;
}

// Every piece ends in a break, the last included: 100 characters at width 76 give lines of 76 and
// 24. The width must not be 0, or the loop would not advance.
std::string WrapLines(std::string_view text, std::size_t width) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += width) out.append(text.substr(i, width)).append("\r\n");
    return out;
}

// Leaves out '/', '@', '?', '#' and blanks, so that the name cannot alter other parts of the URL
// that ServerUrl builds. Colons and brackets are allowed for IPv6 addresses.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_' || c == ':' ||
               c == '[' || c == ']';
    });
}

// Overwrites the text so that the password does not linger in freed memory.
void Wipe(std::string& secret) {
    // Volatile keeps the compiler from dropping writes to memory that is not read again.
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
    secret.clear();
}

// curl's texts do not carry the password, but a server's reply could echo anything.
std::string WithoutSecret(std::string text, const std::string& secret) {
    // An empty secret would match at every position. The search below resumes after the inserted
    // stars, so that a password of "*" does not keep matching its own replacement.
    if (secret.empty()) return text;
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

// One mail on its way through curl. It owns the text, the recipient list and the read position
// that curl uses by pointer, so it must live as long as the transfer runs. Complete or Abandon
// reports the outcome through Deliver.
class SmtpTransfer final : public NetTransfer {
public:
    // Copies what it needs, password included, so the caller can wipe its message afterwards. Port
    // 465 requires TLS even when startTls is off.
    SmtpTransfer(const SmtpMessage& message, std::string url, std::string envelopeFrom,
                 std::vector<std::string> envelopeTo, std::string text, SmtpCallback callback)
        : url_(std::move(url)),
          requireTls_(message.startTls || message.port == kImplicitTlsPort),
          verifyCertificate_(message.verifyCertificate),
          caFile_(message.caFile),
          username_(message.username),
          password_(message.password),
          envelopeFrom_("<" + envelopeFrom + ">"),
          envelopeTo_(std::move(envelopeTo)),
          text_(std::move(text)),
          subject_(OneLine(message.subject)),
          callback_(std::move(callback)) {}

    ~SmtpTransfer() override { Wipe(password_); }
    SmtpTransfer(const SmtpTransfer&) = delete;
    SmtpTransfer& operator=(const SmtpTransfer&) = delete;

    // Returns an empty string when the handle is ready, otherwise the reason it is not.
    std::string Configure(CURL* easy) override {
        for (const std::string& address : envelopeTo_) {
            if (!recipients_.Append("<" + address + ">")) return "out of memory";
        }
        curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Smtp::kConnectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Smtp::kTotalTimeoutMs);
        // With CURLUSESSL_ALL the transfer fails when TLS cannot be set up, instead of going on in
        // clear text.
        if (requireTls_) curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        // Mails are rare; each gets its own connection, so every one checks the certificate and logs in
        // with its own settings instead of riding on a connection opened under others.
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, verifyCertificate_ ? 1L : 0L);
        // 2 is curl's value for matching the certificate against the host name.
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, verifyCertificate_ ? 2L : 0L);
        if (!caFile_.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, caFile_.c_str());
        // Without a user name no login is set up.
        if (!username_.empty()) {
            curl_easy_setopt(easy, CURLOPT_USERNAME, username_.c_str());
            curl_easy_setopt(easy, CURLOPT_PASSWORD, password_.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_MAIL_FROM, envelopeFrom_.c_str());
        curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients_.get());
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        // Must equal the number of bytes that Read will deliver.
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text_.size()));
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, &SmtpTransfer::Read);
        curl_easy_setopt(easy, CURLOPT_READDATA, this);
        return {};
    }

    // Only replies from 400 up are refusals in SMTP and worth naming, as in "(server reply 550)";
    // lower ones, or 0 for no reply, say nothing about the failure.
    void Complete(CURL* easy, CURLcode code, const std::string& error) override {
        SmtpResult result;
        result.ok = code == CURLE_OK;
        if (!result.ok) {
            long reply = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
            result.error = error;
            if (reply >= 400) result.error += " (server reply " + std::to_string(reply) + ")";
        }
        Deliver(std::move(result));
    }

    void Abandon(const std::string& reason) override {
        SmtpResult result;
        result.error = reason;
        Deliver(std::move(result));
    }

private:
    // Copies as much as fits: a text of 20000 bytes and a buffer of 16384 give 16384, then 3616.
    // Once everything is sent it returns 0, which curl takes as the end.
    static std::size_t Read(char* buffer, std::size_t size, std::size_t count, void* self) {
        auto* const transfer = static_cast<SmtpTransfer*>(self);
        const std::size_t bytes = std::min(size * count, transfer->text_.size() - transfer->sent_);
        std::memcpy(buffer, transfer->text_.data() + transfer->sent_, bytes);
        transfer->sent_ += bytes;
        return bytes;
    }

    // Masks the password before the error leaves the transfer. The posted function holds its own
    // values and no pointer to this object, which may be gone by the time it runs. The callback is
    // moved out, so this can deliver one result only.
    void Deliver(SmtpResult result) {
        result.error = WithoutSecret(std::move(result.error), password_);
        MainQueue::Post([callback = std::move(callback_), result = std::move(result), subject = subject_] {
            if (result.ok) {
                Log::Info("Smtp: sent \"" + subject + "\"");
            } else {
                Log::Warning("Smtp: sending \"" + subject + "\" failed: " + result.error);
            }
            if (callback) callback(result);
        });
    }

    const std::string url_;
    const bool requireTls_;
    const bool verifyCertificate_;
    const std::string caFile_;
    const std::string username_;
    // Not const, because the destructor overwrites it.
    std::string password_;
    const std::string envelopeFrom_;
    const std::vector<std::string> envelopeTo_;
    const std::string text_;
    const std::string subject_;
    SmtpCallback callback_;
    // curl keeps only the pointer to this list, so it must last for the whole transfer.
    curl::StringList recipients_;
    // Bytes of text_ already handed to curl; never above its size, so the subtraction in Read
    // cannot wrap.
    std::size_t sent_ = 0;
};

// Refusals take the main queue as well, so callers get them by the same route as the result of a
// transfer.
void Fail(SmtpCallback callback, const std::string& subject, std::string error) {
    MainQueue::Post([callback = std::move(callback), subject, error = std::move(error)] {
        Log::Warning("Smtp: not sending \"" + subject + "\": " + error);
        SmtpResult result;
        result.error = error;
        if (callback) callback(result);
    });
}

// Empty when the message can go, otherwise why not. Addresses are not secret, so they are named.
std::string Problem(const SmtpMessage& message, std::optional<Mailbox>& from, std::vector<Mailbox>& to) {
    if (!IsHostName(message.host)) return "bad mail server name";
    if (message.port < 1 || message.port > 65535) return "bad mail server port " + std::to_string(message.port);
    if (!message.caFile.empty()) {
        // With an error code the check does not throw for a path it cannot query; it returns false
        // and the file is reported.
        std::error_code error;
        if (!std::filesystem::is_regular_file(message.caFile, error)) {
            return "no certificate file at \"" + WithoutLineBreaks(message.caFile) + "\"";
        }
    }
    // These are the same two conditions that set requireTls_, so a login implies required TLS.
    // Port 25 without startTls works only without a user name.
    if (!message.username.empty() && !message.startTls && message.port != kImplicitTlsPort) {
        return "a login is only sent over TLS, and startTls is off";
    }
    from = ParseMailbox(message.from);
    if (!from) return "bad sender address \"" + WithoutLineBreaks(message.from) + "\"";
    if (message.to.empty()) return "no recipient";
    for (const std::string& raw : message.to) {
        std::optional<Mailbox> mailbox = ParseMailbox(raw);
        if (!mailbox) return "bad recipient address \"" + WithoutLineBreaks(raw) + "\"";
        to.push_back(std::move(*mailbox));
    }
    return {};
}

std::string ServerUrl(const SmtpMessage& message) {
    const bool bareIpv6 = message.host.find(':') != std::string::npos && message.host.front() != '[';
    const std::string host = bareIpv6 ? "[" + message.host + "]" : message.host;
    const char* const scheme = message.port == kImplicitTlsPort ? "smtps" : "smtp";
    return std::string(scheme) + "://" + host + ":" + std::to_string(message.port);
}

}  // namespace

// Also copes with messages that Problem has not checked: an unusable sender is written as a bare
// address without line breaks, and unusable recipients are left out.
std::string Smtp::Compose(const SmtpMessage& message, std::time_t date) {
    const std::optional<Mailbox> from = ParseMailbox(message.from);
    const Mailbox sender = from ? *from : Mailbox{"", WithoutLineBreaks(message.from)};
    std::string to;
    for (const std::string& raw : message.to) {
        const std::optional<Mailbox> mailbox = ParseMailbox(raw);
        if (!mailbox) continue;
        if (!to.empty()) to += ",\r\n ";
        to += FormatMailbox(*mailbox);
    }
    const std::string body = WithCrlf(message.body);
    // Decides both the encoding header and the form of the body, which have to agree.
    const bool asIs = SendsAsIs(body);
    std::string text;
    text += "Date: " + FormatDate(date) + "\r\n";
    text += "From: " + FormatMailbox(sender) + "\r\n";
    text += "To: " + to + "\r\n";
    text += "Subject: " + HeaderText(OneLine(message.subject)) + "\r\n";
    if (sender.address.find('@') != std::string::npos) text += "Message-ID: " + MessageId(sender.address) + "\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += std::string("Content-Transfer-Encoding: ") + (asIs ? "7bit" : "base64") + "\r\n";
    // The empty line ends the headers; what follows is the body.
    text += "\r\n";
    text += asIs ? body : WrapLines(Base64(body), kBase64LineLength);
    return text;
}

// Takes the message by value, so the wipes below clear this function's copy and not the caller's.
// The observer hears of each call, even one that is refused afterwards.
void Smtp::Send(SmtpMessage message, SmtpCallback callback) {
    const std::string subject = OneLine(message.subject);
    if (Observer()) Observer()(subject);
    std::optional<Mailbox> from;
    std::vector<Mailbox> to;
    std::string problem;
    // With the network off the other checks are skipped and from stays empty, which is why the
    // early return must come before it is used.
    if (!NetWorker::NetworkEnabled()) {
        problem = "network off";
    } else {
        problem = Problem(message, from, to);
    }
    if (!problem.empty()) {
        Wipe(message.password);
        Fail(std::move(callback), subject, problem);
        return;
    }
    std::vector<std::string> envelopeTo;
    for (const Mailbox& mailbox : to) envelopeTo.push_back(mailbox.address);
    auto transfer = std::make_unique<SmtpTransfer>(message, ServerUrl(message), from->address, std::move(envelopeTo),
                                                   Compose(message, std::time(nullptr)), std::move(callback));
    // The transfer has taken its own copy of the password by now; wiping any earlier would send an
    // empty one.
    Wipe(message.password);
    NetWorker::Submit(std::move(transfer));
}

// An empty observer turns the notice off, since Send tests it before the call.
void Smtp::SetObserver(SmtpObserver observer) { Observer() = std::move(observer); }

}  // namespace engine
