/*
 * Loads a piece's settings and answers how it may turn. The counts exist in three sets, for no
 * star, a star on the centre cell and a star elsewhere, and the two methods at the end pick the
 * set that applies. A setting with one value per quarter turn is accepted only as four numbers, so
 * that the index of any turn stays in range.
 */
#include "board/block_prop.h"

#include <string>

#include <nlohmann/json.hpp>

#include "platform/json_values.h"
#include "platform/log.h"

namespace {

template <class T> void ReadPerTurn(const nlohmann::json& values, const char* key, std::vector<T>& field) {
    auto it = values.find(key);
    if (it == values.end()) return;
    std::vector<T> read;
    // Exactly four entries, since the lists are indexed by the current turn, 0 to 3.
    bool usable = it->is_array() && it->size() == 4;
    if (usable) {
        for (const auto& entry : *it) {
            if (!entry.is_number()) {
                usable = false;
                break;
            }
            read.push_back(entry.get<T>());
        }
    }
    if (!usable) {
        engine::Log::Error(std::string("BlockProp: '") + key + "' needs four numbers, one per turn; kept " +
                           "the previous values");
        return;
    }
    // Reached only with four valid numbers; a missing key or a bad list leaves the field as it
    // was.
    field = std::move(read);
}

}  // namespace

void BlockProp::Load(const nlohmann::json& values) {
    Component::Load(values);
    using engine::ReadField;
    ReadField(values, "isstar", isstar);
    ReadField(values, "starpos", starpos);
    ReadField(values, "centerpos", centerpos);
    ReadField(values, "center_star_rotation_num", center_star_rotation_num);
    ReadField(values, "center_star_repeat_num", center_star_repeat_num);
    ReadField(values, "other_star_rotation_num", other_star_rotation_num);
    ReadField(values, "other_star_repeat_num", other_star_repeat_num);
    ReadField(values, "none_star_rotation_num", none_star_rotation_num);
    ReadField(values, "none_star_repeat_num", none_star_repeat_num);
    ReadPerTurn(values, "rotateoffestY", rotateoffestY);
    ReadPerTurn(values, "rotateshade", rotateshade);
    ReadPerTurn(values, "rotateshadeoffsetX", rotateshadeoffsetX);
    ReadField(values, "isspeciashade", isspeciashade);
    ReadField(values, "speciashadeindex", speciashadeindex);
}

// isstar decides first, so without a star the star's position has no influence.
int BlockProp::RotationCount() const {
    if (!isstar) return none_star_rotation_num;
    return StarOnCentre() ? center_star_rotation_num : other_star_rotation_num;
}

// Chooses by the same test as RotationCount, so both numbers describe the same star case; a change
// to one needs the other.
int BlockProp::RepeatNumber() const {
    if (!isstar) return none_star_repeat_num;
    return StarOnCentre() ? center_star_repeat_num : other_star_repeat_num;
}
