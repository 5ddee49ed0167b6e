#pragma once
// The record every piece root carries: template values (centre cell, rotation counts, lift heights and
// tray shadow per turn) and the piece's state in play (turns, where it fits, its cell offsets).
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/rules.h"
#include "platform/math.h"
#include "platform/object.h"

class BlockProp : public engine::Behaviour<BlockProp> {
public:
    static constexpr const char* kTypeName = "BlockProp";

    bool isstar = false;
    int starpos = -1;
    int centerpos = -1;
    int center_star_rotation_num = 0;
    int center_star_repeat_num = 0;
    int other_star_rotation_num = 0;
    int other_star_repeat_num = 0;
    int none_star_rotation_num = 0;
    int none_star_repeat_num = 0;
    // Per turn state 0..3. Kept at four entries so a state always has a value, even before a template
    // has been read.
    std::vector<float> rotateoffestY = std::vector<float>(4, 0.0f);
    std::vector<int> rotateshade = std::vector<int>(4, 0);
    std::vector<float> rotateshadeoffsetX = std::vector<float>(4, 0.0f);
    bool isspeciashade = false;
    int speciashadeindex = 0;
    engine::Vector3 initialpos;
    int currotateindex = 0;
    bool isusable = true;
    std::vector<rules::CellOffset> vector2Ints;
    int usablearea = 0;
    rules::CellOffset vec;  // (column, row)

    void Load(const nlohmann::json& values) override;

    // The star sits on the centre cell: the centre pair applies.
    bool StarOnCentre() const { return isstar && starpos == centerpos; }
    // The pair chosen by the star: centre star, other star, or none.
    int RotationCount() const;
    int RepeatNumber() const;
};
