/*
 * Turns a stored user record and a timer into posts to a server. Awake settles the base address,
 * loads the record, registers or sends a zero-second report, and starts the heartbeat loop. The
 * heartbeat goes through addTimePost, which builds a body for Post; Post waits for the answer and
 * runs one of two handlers. The handlers and the heartbeat share userData: its identifier decides
 * between registering and reporting, and errorCount carries intervals over to a later report.
 */
#include "services/online/online_time_http.h"

#include <cctype>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/util/config.h"
#include "framework/util/nuvel_util.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/world.h"
#include "services/online/damaged_item.h"

namespace {

constexpr const char* kLogName = "OnlineTimeHttp";

void Info(const std::string& text) { engine::Log::Info(std::string(kLogName) + ": " + text); }
void Warn(const std::string& text) { engine::Log::Warning(std::string(kLogName) + ": " + text); }

// The prefix has to be given in lower case, since only the characters of text are lowered.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// A host name or an IPv4 address; an IPv6 literal in brackets.
bool IsHostName(const std::string& host) {
    // 253 characters is the longest a DNS name can be.
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '[') {
        if (host.back() != ']' || host.size() < 3) return false;
        for (std::size_t i = 1; i + 1 < host.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(host[i])) && host[i] != ':' && host[i] != '.') return false;
        return true;
    }
    // A colon is refused here, so a value with its own port has to be written as a whole http
    // address.
    for (const char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
    return host.front() != '.' && host.front() != '-';
}

bool HasNoSpaceOrControl(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Read as unsigned, bytes above 0x7f pass; as a signed char they would be negative and
        // fail the first test.
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> OnlineTimeHttp::BaseAddress(const std::string& server) {
    if (StartsWithNoCase(server, "http://") || StartsWithNoCase(server, "https://")) {
        const std::size_t hostStart = server.find("://") + 3;
        if (hostStart >= server.size() || !HasNoSpaceOrControl(server)) return std::nullopt;
        // Post joins the base and the request path directly, so without the closing slash "insert"
        // would run into the last path segment.
        return server.back() == '/' ? server : server + "/";
    }
    if (!IsHostName(server)) return std::nullopt;
    return "http://" + server + ":443/wz/";
}

void OnlineTimeHttp::Awake() {
    // This game has one scene: the object the scene root made for the reporter lives as long as the run.
    const std::string server = nuvel::Config::ID().GetValue(kServerKey).value_or("");
    const std::optional<std::string> base = BaseAddress(server);
    if (!base) {
        // An empty value just means that reporting is off, so it is information; a value that
        // cannot be used is a warning. Both leave before the heartbeat starts, so no intervals are
        // counted.
        if (server.empty()) Info("no online-time server configured (" + std::string(kServerKey) + "); play time is not reported");
        else Warn("the configured online-time server is not a host name or an http(s) address; play time is not reported");
        return;
    }
    url = *base;
    LoadUserRecord();
    if (userData.id.empty()) {
        creatorUser();
    } else {
        isInit = true;
        addTimePost(userData.id, 0);
    }
    const engine::SequenceHandle heartbeat = StartSequence(xinTiao());
    if (engine::World* world = gameObject().world()) world->sequences().SetBackground(heartbeat);
}

void OnlineTimeHttp::LoadUserRecord() {
    nuvel::NuvelUtil& util = nuvel::NuvelUtil::Instance();
    try {
        userData = util.GetItem<userBaseData>(kUserKey, userBaseData{});
        return;
    } catch (const nuvel::StorageError&) {
        // Logged by the read. The file goes aside, so the installation registers again without writing
        // over what it holds.
    }
    // Set before the move is tried, so that leaving early still leaves a usable, unregistered
    // record.
    userData = userBaseData{};
    if (!nuvel::SetDamagedItemAside(kUserKey, kLogName)) return;
    try {
        userData = util.GetItem<userBaseData>(kUserKey, userBaseData{});
    } catch (const nuvel::StorageError&) {
        userData = userBaseData{};
    }
}

void OnlineTimeHttp::StoreUserRecord() {
    try {
        nuvel::NuvelUtil::Instance().SetItem(kUserKey, userData);
    } catch (const nuvel::StorageError&) {
        // Logged by the write; the record in memory goes on counting.
    }
}

void OnlineTimeHttp::StartRequest(engine::Sequence request) {
    const engine::SequenceHandle handle = StartSequence(std::move(request));
    if (engine::World* world = gameObject().world()) world->sequences().SetBackground(handle);
}

void OnlineTimeHttp::creatorUser() {
    creatorUserPost(std::string(kProductName) + "-" + engine::Device::UniqueIdentifier(), "default", 0,
                    engine::Device::RegionName());
}

void OnlineTimeHttp::creatorUserPost(std::string id, std::string origin, std::int32_t cash, std::string region) {
    // The identifier is copied, not moved, because the success handler below captures it too.
    const insertData request{id, std::move(origin), cash, std::move(region)};
    // ordered_json keeps the members in the order to_json adds them; plain json would sort them by
    // name.
    const std::string body = nlohmann::ordered_json(request).dump();
    StartRequest(Post(
        HttpEnum::insert, body,
        [this, id](const std::string& response) {
            // With exceptions off, text that is not JSON gives a discarded value. That is no
            // object, so the get below throws, and received keeps its empty identifier.
            const nlohmann::json answer = nlohmann::json::parse(response, nullptr, false);
            userBaseData received;
            try {
                received = answer.get<userBaseData>();
            } catch (const nlohmann::json::exception&) {
            }
            if (received.id.empty()) {
                // Reporting now would register again at once, and again at every such answer: the
                // next heartbeat registers instead.
                Warn("the registration answer holds no identifier; registering again at the next heartbeat");
                registerAgain = true;
                return;
            }
            // The identifier must be in place before addTimePost runs below, which registers
            // instead of reporting while it is empty. The answer's errorCount is not taken over,
            // as that count is kept on this side.
            userData.id = received.id;
            userData.origin = received.origin;
            userData.regTime = received.regTime;
            userData.cash = received.cash;
            StoreUserRecord();
            isInit = true;
            Info("registered");
            addTimePost(id, 0);
        },
        [](const std::string& error) { Warn("registration failed (" + error + "); trying again next run"); }));
}

void OnlineTimeHttp::addTimePost(std::string id, std::int32_t onlineTime) {
    // Without an identifier there is nothing to report under, so the call becomes a registration
    // and the interval is counted as unsent.
    if (userData.id.empty()) {
        creatorUser();
        ++userData.errorCount;
        return;
    }
    const std::string body = nlohmann::ordered_json(onlineTimeData{std::move(id), onlineTime}).dump();
    StartRequest(Post(
        HttpEnum::addOnLineTime, body,
        [this](const std::string&) {
            userData.errorCount = 0;
            StoreUserRecord();
        },
        [this, onlineTime](const std::string& error) {
            ++userData.errorCount;
            StoreUserRecord();
            Warn("the report of " + std::to_string(onlineTime) + " s failed (" + error + "); " +
                 std::to_string(userData.errorCount) + " interval(s) wait for the next report");
        }));
}

// The parameters are taken by value because the coroutine outlives the call that starts it;
// references to the caller's temporaries would dangle after the first wait.
engine::Sequence OnlineTimeHttp::Post(std::string mapping, std::string jsondata, SuccessHandler onSuccess,
                                      FailureHandler onFailure) {
    engine::HttpCallback keepAnswer;
    // Expect has to come before the request, since it makes the callback that files the answer
    // under this serial.
    const std::uint64_t serial = inbox.Expect(keepAnswer);
    engine::Http::Post(url + mapping, std::move(jsondata), "application/json", {{"Accept", "*"}}, std::move(keepAnswer));
    co_await engine::Until([this, serial] { return inbox.Arrived(serial); });
    // Take removes the answer from the inbox, so it is called once for a serial, and only after
    // Arrived is true. The local copy keeps the text alive while a handler reads it.
    const engine::HttpResponse answer = inbox.Take(serial);
    if (answer.ok) {
        onSuccess(answer.body);
    } else {
        onFailure(answer.error);
    }
}

engine::Sequence OnlineTimeHttp::xinTiao() {
    for (;;) {
        // The wait comes first, so the first heartbeat falls timeD seconds after the start.
        co_await engine::Wait(static_cast<float>(timeD));
        if (!userData.id.empty()) {
            // With errorCount 2 and timeD 15 this reports 45 s: the current interval and the two
            // that are still waiting.
            addTimePost(userData.id, (userData.errorCount + 1) * timeD);
        } else {
            ++userData.errorCount;
            if (registerAgain) {
                // Cleared before the new attempt, so that another answer without an identifier can
                // set it again. A registration that fails outright does not set it.
                registerAgain = false;
                creatorUser();
            }
        }
    }
}
