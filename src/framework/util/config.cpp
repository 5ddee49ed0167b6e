#include "framework/util/config.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "framework/util/nuvel_util.h"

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
    if (!loaded.id) loaded.id = IDConfig::Create(IDConfigFile);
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
