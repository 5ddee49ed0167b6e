#pragma once
// Piece shadows: square tiles on the tray floor under a resting piece, or the piece's own shadow
// (its child 1) while it is dragged.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"
#include "platform/sequence.h"

class ShadeControl : public engine::Behaviour<ShadeControl> {
public:
    static constexpr const char* kTypeName = "ShadeControl";
    static inline ShadeControl* Instance = nullptr;
    // Tiles made per holder when the scene brings none: enough for the widest shadow row.
    static constexpr int kTilesPerHolder = 5;

    engine::GameObject* shadebuilder = nullptr;  // the shadow root: one holder per slot and the hold box

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;

    // Lays the tray shadow of a resting piece at once.
    void UnderShadeBuilder(engine::GameObject* piece);
    // The same after the time has passed in thirds (the piece turns meanwhile).
    engine::Sequence UnderShadeBuilder(engine::GameObject* piece, float time);
    // Starts the timed form.
    void UnderShaderBuilder(engine::GameObject* piece, float time);
    // Shows the piece's own shadow and hides the tiles of its holder.
    void SelfShadeBuilder(engine::GameObject* piece);

    // The holder named like the piece's parent, else holder 0; null without holders.
    engine::GameObject* Holder(const engine::GameObject* piece) const;

private:
    void LayTiles(engine::GameObject* piece, engine::GameObject* holder);
    void MakeMissingTiles();

    std::string shadebuilderPath;  // empty: the object this component sits on
};
