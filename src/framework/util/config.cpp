/*
 * Keeps one process-wide configuration record and answers value and switch lookups on it. The
 * first ID() reads the asset record, lays the data folder's local file over it and stores the
 * result; Use() puts a ready record in its place, and ForgetForTests() empties the slot so that
 * the next ID() loads again. These three share the slot and take its mutex, while lookups run on
 * the record itself without the lock.
 */
#include "framework/util/config.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "framework/util/nuvel_util.h"
#include "platform/files.h"
#include "platform/log.h"

namespace nuvel {
namespace {

struct LoadedConfig {
    std::mutex lock;
    std::optional<IDConfig> id;
};

LoadedConfig& Loaded() {
    static LoadedConfig loaded;
    return loaded;
}

// The local file's entries over the asset's. Values are never logged: the file holds secrets.
void AddLocalFile(IDConfig& config) {
    const auto path = engine::Files::DataFolder() / Config::kLocalFile;
    const engine::Files::ReadResult read = engine::Files::Read(path);
    if (read.status == engine::Files::ReadResult::Status::Missing) return;
    if (read.status == engine::Files::ReadResult::Status::Unreadable) {
        engine::Log::Error("error : " + path.string() + " cannot be read; the configuration goes without it");
        return;
    }
    // Parsed into a record of its own, so a failure part-way leaves config as the asset gave it.
    IDConfig local;
    try {
        local = nlohmann::json::parse(read.text).get<IDConfig>();
    } catch (const nlohmann::json::exception& error) {
        // Only the exception's number is logged, because the library's message text can quote the
        // file's content.
        engine::Log::Error("error : " + path.string() + " is not a configuration record (" +
                           std::to_string(error.id) + "); the configuration goes without it");
        return;
    }
    // Appending is what makes local entries win, as lookups keep the last match: asset a=1
    // followed by local a=2 gives 2.
    config.kv.insert(config.kv.end(), local.kv.begin(), local.kv.end());
    config.toggle.insert(config.toggle.end(), local.toggle.begin(), local.toggle.end());
    if (!local.push.empty()) config.push = std::move(local.push);
    if (!local.android_push.empty()) config.android_push = std::move(local.android_push);
    engine::Log::Info("Config: " + path.string() + " adds " + std::to_string(local.kv.size()) + " values and " +
                      std::to_string(local.toggle.size()) + " switches");
}

}  // namespace

std::optional<std::string> IDConfig::GetValue(const std::string& key) const {
    std::optional<std::string> found;
    for (const KV& entry : kv)
        if (entry.key == key) found = entry.value;
    return found;
}

bool IDConfig::GetToggle(const std::string& name) const {
    bool on = false;
    for (const Toggle& entry : toggle)
        if (entry.name == name) on = entry.on;
    return on;
}

std::string IDConfig::EmailPassword() const {
    if (const char* fromEnvironment = std::getenv(kPasswordVariable); fromEnvironment && *fromEnvironment) {
        return fromEnvironment;
    }
    return GetValue("EmailPassward").value_or(std::string());
}

IDConfig IDConfig::Create(const std::string& jsonFileName) {
    return NuvelUtil::Instance().GetConfig<IDConfig>(jsonFileName, "IDConfig");
}

const IDConfig& Config::ID() {
    LoadedConfig& loaded = Loaded();
    std::lock_guard guard(loaded.lock);
    // Loading under the lock makes simultaneous first callers share one load. The mutex is not
    // recursive, so nothing reached from the load may call ID().
    if (!loaded.id) {
        IDConfig config = IDConfig::Create(IDConfigFile);
        AddLocalFile(config);
        loaded.id = std::move(config);
    }
    return *loaded.id;
}

void Config::Use(IDConfig config) {
    LoadedConfig& loaded = Loaded();
    std::lock_guard guard(loaded.lock);
    loaded.id = std::move(config);
}

void Config::ForgetForTests() {
    LoadedConfig& loaded = Loaded();
    std::lock_guard guard(loaded.lock);
    loaded.id.reset();
}

}  // namespace nuvel
