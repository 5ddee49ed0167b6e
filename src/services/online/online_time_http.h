#pragma once
// The online-time reporter: registers the installation with the game's own online-time server, then
// reports play time every timeD seconds of game time. A report carries its own interval and every
// earlier one whose report failed (errorCount, kept with the user record), so time that could not be
// sent reaches the server with the next report that gets through.
//
// The server: POST of compact JSON to base + "insert" (registration) and base + "addOnLineTime" (a time
// report), with the headers Content-Type: application/json and Accept: *. The base address comes from
// the configuration value "OnlineTimeServer": a host name gives "http://" + host + ":443/wz/" (plain
// HTTP on port 443 is what that server speaks); a whole http:// or https:// address is used as it is.
// Without a usable address the reporter logs it once and sends nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/object.h"
#include "platform/sequence.h"
#include "services/online/online_records.h"
#include "services/online/request_inbox.h"

class OnlineTimeHttp : public engine::Behaviour<OnlineTimeHttp> {
public:
    static constexpr const char* kTypeName = "OnlineTimeHttp";
    static constexpr const char* kUserKey = "userBaseData";
    static constexpr const char* kServerKey = "OnlineTimeServer";
    // The application's product name, the first part of a new installation's identifier.
    static constexpr const char* kProductName = "Brevora";

    using SuccessHandler = std::function<void(const std::string& response)>;
    using FailureHandler = std::function<void(const std::string& error)>;

    // The base address for a configuration value, or nothing when it names no usable server.
    static std::optional<std::string> BaseAddress(const std::string& server);

    // Creation: load the user record, register or send the start-of-run report, start the heartbeat.
    void Awake() override;

    void creatorUser();
    void creatorUserPost(std::string id, std::string origin, std::int32_t cash, std::string region);
    void addTimePost(std::string id, std::int32_t onlineTime);
    // One request: POST of jsondata to url + mapping; the response text or the failure goes to a handler.
    engine::Sequence Post(std::string mapping, std::string jsondata, SuccessHandler onSuccess, FailureHandler onFailure);
    // The heartbeat, for the life of the component.
    engine::Sequence xinTiao();

    std::string url;
    std::int32_t timeD = 15;
    bool isInit = false;

    // The record as this run holds it (what was last stored, plus the heartbeats counted since).
    const userBaseData& record() const { return userData; }

private:
    // The record from local storage; a damaged item goes aside and a fresh record takes its place.
    void LoadUserRecord();
    // Stores the record; a failure is logged and the run goes on with the record in memory.
    void StoreUserRecord();
    // Starts a request as a sequence of this component that never holds up the game's settling.
    void StartRequest(engine::Sequence request);

    userBaseData userData;
    // A registration was answered without an identifier: the next heartbeat tries once more.
    bool registerAgain = false;
    RequestInbox inbox;
};
