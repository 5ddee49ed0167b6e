/*
 * Clears an unreadable storage file out of a component's way: the path is built from the key, the
 * file is moved, and the outcome is logged under the owner's name.
 */
#include "services/online/damaged_item.h"

#include <filesystem>
#include <optional>

#include "framework/util/nuvel_util.h"
#include "platform/files.h"
#include "platform/log.h"

namespace nuvel {

bool SetDamagedItemAside(const std::string& key, const std::string& owner) {
    const std::filesystem::path path = NuvelUtil::Instance().GetFilePathOfPersistentDataPath("ls_" + key + ".json");
    // Checked before the move so that an absent item is not logged as a move that failed.
    if (!engine::Files::Exists(path)) return true;
    std::string error;
    const std::optional<std::filesystem::path> aside = engine::Files::MoveAside(path, {}, &error);
    if (!aside) {
        engine::Log::Error(owner + ": the damaged " + path.filename().string() + " cannot be moved aside (" + error + ")");
        return false;
    }
    engine::Log::Warning(owner + ": the damaged " + path.filename().string() + " is kept as " +
                         aside->filename().string() + "; starting from a fresh record");
    return true;
}

}  // namespace nuvel
