/*
 * Loads three lists of slot positions from the scene's values and hands out the one that matches a
 * tray's slot count. Each list is replaced as a whole or left as it was, so one malformed list
 * does not affect the other two.
 */
#include "board/block_iinitial_pos.h"

#include <string>

#include <nlohmann/json.hpp>

#include "platform/json_values.h"
#include "platform/log.h"

namespace {

void ReadPositions(const nlohmann::json& values, const char* key, std::vector<engine::Vector3>& field) {
    auto it = values.find(key);
    if (it == values.end()) return;
    if (!it->is_array()) {
        engine::Log::Error(std::string("BlockIinitialPos: '") + key + "' must be a list of [x, y, z]; kept the old list");
        return;
    }
    // Collected apart from the field, so a bad third entry does not leave two new positions
    // behind.
    std::vector<engine::Vector3> read;
    for (const auto& entry : *it) {
        if (!entry.is_array() || entry.size() != 3) {
            engine::Log::Error(std::string("BlockIinitialPos: an entry of '") + key + "' is not [x, y, z]; kept the old list");
            return;
        }
        read.push_back(engine::ReadVector3(entry));
    }
    field = std::move(read);
}

}  // namespace

void BlockIinitialPos::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadPositions(values, "challengepos_3", challengepos_3);
    ReadPositions(values, "challengepos_4", challengepos_4);
    ReadPositions(values, "challengepos_5", challengepos_5);
}

void BlockIinitialPos::Awake() { Instance = this; }

void BlockIinitialPos::OnDestroy() {
    // Another instance may have taken over in its Awake; its pointer must stay.
    if (Instance == this) Instance = nullptr;
}

const std::vector<engine::Vector3>& BlockIinitialPos::Positions(int slots) const {
    // Static, because the function returns a reference that has to outlive the call.
    static const std::vector<engine::Vector3> kNone;
    switch (slots) {
        case 3: return challengepos_3;
        case 4: return challengepos_4;
        case 5: return challengepos_5;
        default: return kNone;
    }
}
