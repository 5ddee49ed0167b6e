#pragma once
// The deployment's identifiers and switches, read once from "IDConfig_Android.json" in the assets'
// config folder. Plain JSON: {"toggle": [{"name", "on"}], "kv": [{"key", "value"}],
// "push": [{"Name", "Toggle", "Type", "Date", "Text"}], "android_push": [{"needPush", "title", "message",
// "pushTime"}]}; missing members leave empty lists, unknown members are ignored.
#include <optional>
#include <string>
#include <vector>

#include "framework/util/json_record.h"

namespace nuvel {

struct Toggle {
    std::string name;
    bool on = false;
};

struct KV {
    std::string key;
    std::string value;
};

// Read with the file; nothing uses it.
struct PushItem {
    std::string Name;
    bool Toggle = false;
    std::string Type;
    std::string Date;
    std::string Text;
};

// A daily local reminder: title[i] goes with message[i]; pushTime is a time of day such as "19:30".
struct NotificationInfo {
    bool needPush = false;
    std::vector<std::string> title;
    std::vector<std::string> message;
    std::string pushTime;
};

struct IDConfig {
    // The environment variable that, when set and not empty, supplies the mail password instead of
    // the file's "EmailPassward".
    static constexpr const char* kPasswordVariable = "BREVORA_SMTP_PASSWORD";

    std::vector<Toggle> toggle;
    std::vector<KV> kv;
    std::vector<PushItem> push;
    std::vector<NotificationInfo> android_push;

    // The value of the last kv entry with exactly this key (case-sensitive); nothing when none has it.
    std::optional<std::string> GetValue(const std::string& key) const;
    // The on of the last toggle entry with exactly this name; false when none has it.
    bool GetToggle(const std::string& name) const;
    // The mail account's password: the environment's BREVORA_SMTP_PASSWORD, else "EmailPassward", else
    // empty. A secret: never log or show it.
    std::string EmailPassword() const;

    // The file read through NuvelUtil::GetConfig under the key "IDConfig" (once per process).
    static IDConfig Create(const std::string& jsonFileName);
};

NUVEL_JSON_RECORD(Toggle, name, on)
NUVEL_JSON_RECORD(KV, key, value)
NUVEL_JSON_RECORD(PushItem, Name, Toggle, Type, Date, Text)
NUVEL_JSON_RECORD(NotificationInfo, needPush, title, message, pushTime)
NUVEL_JSON_RECORD(IDConfig, toggle, kv, push, android_push)

struct Config {
    static constexpr const char* IDConfigFile = "IDConfig_Android.json";
    // The deployment's own additions in the data folder, outside the assets every device can read: the
    // same format, its kv and toggle entries count after the asset's (so they win), and a non-empty
    // push or android_push list replaces the asset's. This is where a deployment that cannot set the
    // environment keeps the mail password. Missing is normal; a damaged one is logged and left out.
    static constexpr const char* kLocalFile = "IDConfig.local.json";

    // Loaded on first use: the asset file, then the local file of the data folder as it is then. A
    // missing or unreadable asset file is logged and gives an empty record.
    static const IDConfig& ID();
    // Replaces the loaded record: for tests and deployments that pass their own.
    static void Use(IDConfig config);
    // For tests only: the next ID() loads again (together with NuvelUtil::ClearCachesForTests).
    static void ForgetForTests();
};

}  // namespace nuvel
