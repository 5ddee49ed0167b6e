// NuvelUtil: the folders, asset reads, data-folder files, reachability and the test reset.
#include <filesystem>
#include <string>

#include "framework/util/nuvel_util.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/log.h"

namespace nuvel {
namespace {

// Builds full paths by joining a relative name to one of two roots, the assets' config folder for
// reading and the data folder for writing, and does the plain file work on them. The storage code
// and the header's templates use these joins and existence checks, so a change of root here moves
// every item file and configuration with it.
constexpr char kSeparator = std::filesystem::path::preferred_separator;

}  // namespace

std::string NuvelUtil::streamingAssetsPath() const { return (engine::Files::AssetsFolder() / "config").string(); }

std::string NuvelUtil::persistentDataPath() const { return engine::Files::DataFolder().string(); }

std::string NuvelUtil::GetFilePathOfStreamingAssetsPath(const std::string& filePath) const {
    return streamingAssetsPath() + kSeparator + filePath;
}

std::string NuvelUtil::GetFilePathOfPersistentDataPath(const std::string& filePath) const {
    return persistentDataPath() + kSeparator + filePath;
}

std::string NuvelUtil::ReadStreamingAssetText(const std::string& filePath) const {
    const std::string location = GetFilePathOfStreamingAssetsPath(filePath);
    std::optional<std::string> text = engine::Files::ReadText(location);
    if (!text) {
        engine::Log::Error("error : " + location);
        // An empty file and an unreadable one look the same to the caller; ReadFromStreamAssets
        // takes both as no record.
        return std::string();
    }
    return std::move(*text);
}

bool NuvelUtil::IsFileExistInPersistentDataPath(const std::string& filePath) const {
    return engine::Files::Exists(GetFilePathOfPersistentDataPath(filePath));
}

void NuvelUtil::RemoveFile(const std::string& jsonFilePath) {
    if (!IsFileExistInPersistentDataPath(jsonFilePath)) {
        engine::Log::Warning("File " + jsonFilePath + " is not Exist in " + persistentDataPath() + "!");
        return;
    }
    engine::Files::Remove(GetFilePathOfPersistentDataPath(jsonFilePath));
}

std::string NuvelUtil::GetPathsInfo() const {
    return "streamingAssetsPath: " + streamingAssetsPath() + ", persistentDataPath: " + persistentDataPath() +
           ", dataPath: " + engine::Files::AssetsFolder().string();
}

bool NuvelUtil::IsNetworkReachability() const { return engine::Device::NetworkReachable(); }

void NuvelUtil::ClearCachesForTests() {
    // The item files stay on disk, so the next GetItem reads them again. References handed out by
    // GetConfig point into the second map and dangle after this.
    m_Cache.clear();
    m_ConfigDataDictionary.clear();
}

}  // namespace nuvel
