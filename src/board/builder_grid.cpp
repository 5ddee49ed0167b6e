// The board and the piece templates: building the cells, codes, template lookups, piece recycling and
// cell offsets.
#include <cmath>
#include <string>

#include "board/block_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "platform/tween.h"

using engine::GameObject;
using engine::Log;
using engine::Resources;
using engine::Vector3;

namespace {

// Offsets are whole cells apart; rounding (halves to even) absorbs the float error of scaled parents.
int RoundOffset(float value) { return static_cast<int>(std::nearbyint(value)); }

// Turns a piece's cells into whole-number offsets from its first cell. The cells are the children
// of the piece's first child, so the first offset is {0, 0} and the order follows the hierarchy.
// World positions are used, and divideBy is the world distance that counts as one cell.
std::vector<rules::CellOffset> OffsetsFromCells(const GameObject& piece, float divideBy) {
    std::vector<rules::CellOffset> offsets;
    // A piece with no child, or whose first child holds no cells, gives an empty list; this also
    // keeps GetChild(0) within range.
    if (piece.transform().childCount() == 0) return offsets;
    const engine::Transform* cells = piece.transform().GetChild(0);
    if (cells->childCount() == 0) return offsets;
    const Vector3 first = cells->GetChild(0)->position();
    offsets.reserve(static_cast<std::size_t>(cells->childCount()));
    for (int i = 0; i < cells->childCount(); ++i) {
        const Vector3 at = cells->GetChild(i)->position();
        // With divideBy 1, a first cell at (2, 3) and another at (3.0001, 2) give {1, -1}. World y
        // is kept as it is, so a cell below the first has a negative second number.
        offsets.push_back({RoundOffset((at.x - first.x) / divideBy), RoundOffset((at.y - first.y) / divideBy)});
    }
    return offsets;
}

}  // namespace

void Builder::GridBuilder() {
    // Filled rows mark a finished build. A second run would add another set of cells under the
    // same holders and append them to the same lists.
    if (!rowdic.empty()) {
        Log::Warning("Builder: the board is already built");
        return;
    }
    const GameObject* cellTemplate = Resources::LoadTemplate("Prefabs/Grid");
    // Everything is checked before the first cell is made, so a failed call leaves rowdic empty
    // and the build can be tried again.
    if (!gridall || !cellTemplate || gridall->transform().childCount() < kSize) {
        Log::Error("Builder: cannot build the board (gridall needs ten row holders and Prefabs/Grid must exist)");
        return;
    }
    // Rows run downwards from the root's height: with the root at y 0, row 0 lies at 4.5 and row 9
    // at -4.5, while column 0 has x -4.5 and column 9 has x 4.5.
    const float y = gridall->transform().position().y;
    for (int r = 0; r < kSize; ++r) {
        engine::Transform* holder = gridall->transform().GetChild(r);
        std::vector<GameObject*>& row = rowdic[r];
        for (int c = 0; c < kSize; ++c) {
            GameObject* cell = engine::Instantiate(*cellTemplate, holder);
            // x is absolute: the board always spans -5..5 whatever the root's x.
            cell->transform().SetPosition({-4.5f + static_cast<float>(c), y + 4.5f - static_cast<float>(r), 0});
            row.push_back(cell);
        }
    }
    for (int c = 0; c < kSize; ++c) {
        std::vector<GameObject*>& column = coldic[c];
        // Columns are read back by child index, so cell c must be child c of its holder: the
        // holders have to be empty before the build.
        for (int r = 0; r < kSize; ++r) column.push_back(&gridall->transform().GetChild(r)->GetChild(c)->gameObject());
    }
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) {
            // A cell without a Grid component leaves a null here, which ResetGrid, Codes and Cell
            // each test for.
            gridstate[r][c] = rowdic[r][c]->GetComponent<Grid>();
            if (gridstate[r][c]) gridstate[r][c]->gridblockdata = 0;
        }
}

// Clears the codes only; star flags and the visible blocks stay as they are.
void Builder::ResetGrid() {
    for (auto& row : gridstate)
        for (Grid* cell : row)
            if (cell) cell->gridblockdata = 0;
}

// Takes a snapshot by value, so later changes to the cells don't reach it. A missing Grid reads as
// 0, the same as an empty cell.
rules::Board Builder::Codes() const {
    rules::Board codes{};
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) codes[r][c] = gridstate[r][c] ? gridstate[r][c]->gridblockdata : 0;
    return codes;
}

GameObject* Builder::Cell(int row, int col) const {
    if (row < 0 || row >= kSize || col < 0 || col >= kSize || !gridstate[row][col]) return nullptr;
    return &gridstate[row][col]->gameObject();
}

const GameObject* Builder::Block(const std::string& name) { return Resources::LoadTemplate("Prefabs/" + name); }

const GameObject* Builder::Block(int index) { return Block(std::to_string(index)); }

// Both ends are included: Range leaves out its upper bound, hence max + 1, so Block(1, 3) can pick
// 1, 2 or 3.
const GameObject* Builder::Block(int min, int max) { return Block(engine::Random::Range(min, max + 1)); }

namespace {

// A piece goes to the recycle holder the moment it is laid, while its lay-down movement may still have
// a step to run after this frame's sequences; dealt again with that movement alive, it would be carried
// off its slot. A piece dealt again starts with no movement of its last life.
GameObject* Reuse(GameObject& piece) {
    engine::Tween::Kill(&piece);
    // Movements may sit on the piece, its parts or the cells inside them, so all three levels are
    // stopped.
    for (const auto& part : piece.transform().children()) {
        engine::Tween::Kill(part.get());
        for (const auto& cell : part->transform().children()) engine::Tween::Kill(cell.get());
    }
    return &piece;
}

}  // namespace

// The piece is kept for Creation to find by name. Without a holder it is only switched off and
// stays under its present parent.
void Builder::Recycle(GameObject* piece) const {
    if (!piece) return;
    piece->SetActive(false);
    if (underblockcycle) piece->transform().SetParent(&underblockcycle->transform());
}

// Prefers a resting piece made from the same template over a new one. A reused piece comes back as
// Recycle left it, inactive and still under the holder, so the caller must place it and switch it
// on.
GameObject* Builder::Creation(const GameObject* templ) {
    if (!templ) {
        Log::Error("Builder: Creation without a template");
        return nullptr;
    }
    // Instantiated copies are matched by their "(Clone)" name, so renaming a piece would stop it
    // from being reused.
    const std::string resting = templ->name() + "(Clone)";
    if (underblockcycle) {
        for (const auto& child : underblockcycle->transform().children())
            if (child->name() == resting) return Reuse(*child);
    }
    return engine::Instantiate(*templ);
}

GameObject* Builder::Creation(int index) { return Creation(Block(index)); }

GameObject* Builder::Creation(const std::string& name) { return Creation(Block(name)); }

engine::Material* Builder::Material(const std::string& name) { return Resources::LoadMaterial("Material/" + name); }

void Builder::RelativePos(GameObject* piece) {
    if (!piece) return;
    if (auto* prop = piece->GetComponent<BlockProp>()) prop->vector2Ints = OffsetsFromCells(*piece, 1.0f);
}

std::span<const rules::CellOffset> Builder::TemplateOffsets(int index) {
    // By number without building the resource path each time: the tray choice asks for every template.
    auto found = templateOffsets_.find(index);
    // An index without a template is stored with an empty result too, so its lookup isn't
    // repeated.
    if (found == templateOffsets_.end()) found = templateOffsets_.emplace(index, TemplateOffsets(Block(index))).first;
    return found->second;
}

// Measures each template once and keeps the result under its pointer, so moving a template's cells
// after the first call would not show here. The span views stored offsets and doesn't own them.
std::span<const rules::CellOffset> Builder::TemplateOffsets(const GameObject* templ) {
    if (!templ) return {};
    auto found = offsetsByTemplate_.find(templ);
    if (found == offsetsByTemplate_.end()) found = offsetsByTemplate_.emplace(templ, OffsetsFromCells(*templ, 1.0f)).first;
    return found->second;
}

// The body wears one material and its first child, the top, the other. Either renderer may be
// absent without stopping the other from being set.
void Builder::SetLook(GameObject* body, Look look) {
    if (!body) return;
    if (auto* renderer = body->GetComponent<engine::MeshRenderer>()) renderer->material = look.body;
    if (body->transform().childCount() == 0) return;
    if (auto* top = body->transform().GetChild(0)->gameObject().GetComponent<engine::MeshRenderer>())
        top->material = look.top;
}

// Appends to what blockInfo already holds, so offsets of successive calls follow one another.
void Builder::BlockInfo(int index) {
    const auto offsets = TemplateOffsets(index);
    blockInfo.insert(blockInfo.end(), offsets.begin(), offsets.end());
}

rules::FillArray Builder::CopyArray(const rules::FillArray& /*array*/) const { return gridfill; }

// Each look pairs two materials by name: "Star" for the body and "Star 1" for the top. This must
// run before SetLook is given any of these looks.
void Builder::FindLooks() {
    auto look = [this](const std::string& name) { return Look{Material(name), Material(name + " 1")}; };
    looks_.underBlock = look("UnderBlock");
    looks_.star = look("Star");
    looks_.gray = look("UnderBlockGray");
    looks_.starGray = look("StarGray");
    looks_.light = look("Light");
    looks_.lightStar = look("LightStar");
    looks_.targetFlower = look("TargetFlower");
    looks_.lightFlower = look("LightFlower");
    looks_.lock = look("Lock");
    looks_.doubleLock = look("DoubleLock");
    looks_.lightLock = look("LightLock");
    looks_.lightDoubleLock = look("LightDoubleLock");
}
