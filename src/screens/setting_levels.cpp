// Laying a level record out on the board: the goal, the tray's size, every cell with its code, flag
// and lock, and the level's own tray.
#include <string>

#include "board/block_prop.h"
#include "board/builder.h"
#include "modes/level_manager.h"
#include "platform/log.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "screens/setting.h"

using engine::ChildAt;
using engine::GameObject;
using engine::Log;

namespace {

constexpr int kEndlessSlots = 3;

// What can be laid out of a record: itself, or an empty board without a tray when its cells are missing.
LevelData Layable(const LevelData& level) {
    if (level.HasBoard()) return level;
    const std::string from = level.source.empty() ? std::string("no level file") : level.source;
    Log::Error("Setting: level " + std::to_string(level.levelId) + " (" + from +
               ") has no board of 100 cells; it is laid out as an empty board without pieces");
    LevelData empty;
    empty.levelId = level.levelId;
    empty.source = level.source;
    empty.divide = level.divide;
    empty.target = level.target;
    empty.gridblocks.assign(LevelData::kCells, 0);
    empty.targetflower.assign(LevelData::kCells, false);
    return empty;
}

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

void Setting::ShowCondition(const std::string& material) {
    if (!condition) return;
    engine::Material* look = engine::Resources::LoadMaterial("Material/" + material);
    if (!look) return;
    if (auto* mesh = condition->GetComponent<engine::MeshRenderer>()) mesh->material = look;
    if (auto* image = condition->GetComponent<engine::Image>()) {
        if (!look->icon.empty()) image->SetSprite(look->icon);
        image->SetColor(look->color);
    }
}

void Setting::RestoreLevel(const LevelData& record) {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    // 1.
    builder->curLevelData = Layable(record);
    const LevelData& level = builder->curLevelData;
    builder->awarding = false;
    for (GameObject* flier : builder->starcount)
        if (flier) flier->SetActive(false);
    builder->starcount.clear();

    // 2. The goal and the tray's size.
    if (IsChallenge(builder->mode)) {
        ShowCondition(builder->mode == Mode::Common ? "Blocks" : "Flowers");
        UnderBlockNum(level.divide);
        builder->targetnum = level.target;
        builder->initialtarget = 0;
        if (targettext) targettext->text = "x" + std::to_string(level.target);
        builder->ShowChallengeProgress(0);
    } else if (builder->mode == Mode::Calendar) {
        for (int k = 0; builder->blockbuilder && k < builder->blockbuilder->transform().childCount(); ++k) {
            SetActive(ChildAt(builder->blockbuilder, k), k < kEndlessSlots);
            SetActive(ChildAt(builder->shadebuilder, k), k < kEndlessSlots);
        }
    }

    // 3. The cells.
    for (int r = 0; r < Builder::kSize; ++r)
        for (int c = 0; c < Builder::kSize; ++c) {
            const auto i = static_cast<std::size_t>(Builder::kSize * r + c);
            builder->LayOutLevelCell(builder->Cell(r, c), level.gridblocks[i], level.targetflower[i]);
        }

    // 4. The tray: what rests there goes back to the pool, and the level's pieces (or, on a calendar
    // day, an endless fill) are dealt once.
    if (builder->blockbuilder)
        for (const auto& slot : builder->blockbuilder->transform().children())
            while (GameObject* piece = ChildAt(slot.get(), 0)) {
                if (!piece->GetComponent<BlockProp>()) break;
                builder->Recycle(piece);
            }
    builder->BlockBuilder();
}
