/*
 * Switches a piece between two shadows: a row of tiles in a holder while it rests, and its own
 * child 1 while it is dragged. Awake settles the shadow root and fills its holders with hidden
 * tiles; later calls place, show or hide those tiles and make none. Laying the tray shadow hides
 * child 1 first, then reads the piece's BlockProp for its current turn. The holder is looked up by
 * the name of the piece's parent at each call, so the piece must still hang under its slot at that
 * moment.
 */
#include "board/shade_control.h"

#include <string>

#include <nlohmann/json.hpp>

#include "board/block_prop.h"
#include "board/builder.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "platform/world.h"

using engine::GameObject;
using engine::Vector3;

namespace {

// The tray floor's shadow: a thin bar per column of the piece's bottom row, a little narrower than a
// cell so that neighbouring bars read as separate tiles.
constexpr float kTileWidth = 0.92f;
constexpr float kTileHeight = 0.18f;
constexpr int kRestLayer = 10;

float TrayScale() { return Builder::Instance ? Builder::Instance->zoom : 1.0f; }

void HideOwnShadow(GameObject* piece) {
    if (piece->transform().childCount() > 1) piece->transform().GetChild(1)->gameObject().SetActive(false);
}

}  // namespace

void ShadeControl::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "shadebuilder", shadebuilderPath);
}

void ShadeControl::Awake() {
    Instance = this;
    engine::World* world = engine::World::Current();
    // A missing world, an empty path and a path that finds nothing all end as null here, which the
    // fallback below turns into this object.
    shadebuilder = world && !shadebuilderPath.empty() ? world->Find(shadebuilderPath) : nullptr;
    // The component sits on the shadow root itself unless the scene names another one.
    if (!shadebuilder) shadebuilder = &gameObject();
    MakeMissingTiles();
}

void ShadeControl::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void ShadeControl::MakeMissingTiles() {
    engine::Material* material = engine::Resources::LoadMaterial("Material/ShadeTile");
    engine::World* world = engine::World::Current();
    if (!world) return;
    engine::Transform& holders = shadebuilder->transform();
    for (int h = 0; h < holders.childCount(); ++h) {
        engine::Transform* holder = holders.GetChild(h);
        // Counting starts at the tiles already there: a holder with 2 gets tile2 to tile4, and one
        // with 5 or more gets none.
        for (int i = holder->childCount(); i < kTilesPerHolder; ++i) {
            GameObject* tile = world->CreateObject("tile" + std::to_string(i), holder);
            tile->SetLayer(kRestLayer);
            tile->AddComponent<engine::MeshRenderer>()->material = material;
            tile->SetActive(false);
        }
    }
}

GameObject* ShadeControl::Holder(const GameObject* piece) const {
    if (!shadebuilder || shadebuilder->transform().childCount() == 0) return nullptr;
    const engine::Transform& holders = shadebuilder->transform();
    if (piece && piece->transform().parent()) {
        // The first holder with the parent's name wins. A piece under any other parent, or under
        // none, falls through to holder 0.
        const std::string& slot = piece->transform().parent()->gameObject().name();
        for (int i = 0; i < holders.childCount(); ++i)
            if (holders.GetChild(i)->gameObject().name() == slot) return &holders.GetChild(i)->gameObject();
    }
    return &holders.GetChild(0)->gameObject();
}

void ShadeControl::LayTiles(GameObject* piece, GameObject* holder) {
    const auto* prop = piece->GetComponent<BlockProp>();
    if (!prop || !holder) return;
    const int k = prop->currotateindex;
    // k indexes both lists, so it must lie inside each of them. A bad turn leaves the tiles as
    // they were.
    if (k < 0 || k >= static_cast<int>(prop->rotateshade.size()) || k >= static_cast<int>(prop->rotateshadeoffsetX.size())) {
        engine::Log::Error("ShadeControl: piece '" + piece->name() + "' has no shadow for turn " + std::to_string(k));
        return;
    }
    const float zoom = TrayScale();
    const Vector3 at = holder->transform().position();
    engine::Transform& tiles = holder->transform();
    for (int i = 0; i < tiles.childCount(); ++i) {
        GameObject& tile = tiles.GetChild(i)->gameObject();
        // Tiles past the row's count are hidden, which also clears what a wider piece left. On the
        // special turn tile 1 is left out too: a count of 3 then shows tiles 0 and 2 with a gap
        // between.
        if (i >= prop->rotateshade[k] || (i == 1 && prop->isspeciashade && prop->speciashadeindex == k)) {
            tile.SetActive(false);
            continue;
        }
        tile.SetActive(true);
        // Tiles stand one zoomed cell apart. With at.x 2, zoom 0.5 and offset -1, tiles 0 to 2
        // land at x 1.5, 2 and 2.5.
        tile.transform().SetPosition({at.x + zoom * i + prop->rotateshadeoffsetX[k] * zoom, at.y, at.z});
        tile.transform().SetLocalScale({kTileWidth * zoom, kTileHeight * zoom, 1});
    }
}

void ShadeControl::UnderShadeBuilder(GameObject* piece) {
    if (!piece) return;
    HideOwnShadow(piece);
    LayTiles(piece, Holder(piece));
}

engine::Sequence ShadeControl::UnderShadeBuilder(GameObject* piece, float time) {
    if (!piece) co_return;
    const std::uint64_t id = piece->id();
    HideOwnShadow(piece);
    // Picked before the waits, so the tiles go to the slot the piece had at the call. The turn is
    // read in LayTiles after them, so a turn made meanwhile counts.
    GameObject* holder = Holder(piece);
    co_await engine::Wait(time / 3);
    co_await engine::Wait(time / 3);
    engine::World* world = engine::World::Current();
    // The piece may be destroyed during the waits. The id saved at the start answers that without
    // touching the pointer.
    if (world && !world->IsAlive(id)) co_return;
    LayTiles(piece, holder);
}

void ShadeControl::UnderShaderBuilder(GameObject* piece, float time) { StartSequence(UnderShadeBuilder(piece, time)); }

void ShadeControl::SelfShadeBuilder(GameObject* piece) {
    if (!piece) return;
    // Shown before the holder lookup, so the piece gets its own shadow even when the scene has no
    // holders.
    if (piece->transform().childCount() > 1) piece->transform().GetChild(1)->gameObject().SetActive(true);
    GameObject* holder = Holder(piece);
    if (!holder) return;
    engine::Transform& tiles = holder->transform();
    for (int i = 0; i < tiles.childCount(); ++i) tiles.GetChild(i)->gameObject().SetActive(false);
}
