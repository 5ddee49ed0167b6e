#pragma once
// Assets by resource path, loaded once and kept: templates ("Prefabs/12" -> prefabs/12.json),
// materials ("Material/Star" -> materials.json), sprites ("UI/Game/UseState" -> sprites/UI/Game/UseState.svg),
// text assets ("levels/common/1" -> levels/common/1.json) and audio clips (registered by the audio module).
// A sprite may be known under further spellings: sprites/aliases.json maps each to the sprite path it
// names, and loading either gives the same sprite.
// A missing resource is a logged error and a null result.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/math.h"
#include "platform/object.h"

namespace engine {

// How the world pass draws a material: Flat fills the mesh's shape; the others are rounded and shaded
// in tones of the material's colour, lit from the top-left of the screen. Tile is a block's body (a
// darker lower edge), Face its top (a light face with a soft highlight), Sunken an empty cell, Panel
// an inset panel with a thin rim light.
enum class MaterialStyle { Flat, Rounded, Tile, Face, Sunken, Panel };

// Shared: changing a material changes every renderer that uses it.
// materials.json: {"Name": {"color": "#rrggbb[aa]", "icon": "UI/Game/Star", "style": "Tile",
//   "bottom": "#rrggbb" (a vertical gradient from color at the top), "corner": 0.15}} or {"Name": "#rrggbb"}.
struct Material {
    std::string name;
    Color color;
    std::string icon;  // optional sprite path drawn over the block (star, flower, lock)
    MaterialStyle style = MaterialStyle::Flat;
    bool gradient = false;  // color at the top, bottom at the bottom
    Color bottom = Color::white();
    float corner = 0.15f;  // corner radius of rounded styles, as a share of the shorter side
};

struct Sprite {
    std::string path;  // resource path
    std::string file;  // file on disk
    float width = 0;   // intrinsic size in pixels, when known
    float height = 0;
};

struct TextAsset {
    std::string name;
    std::string text;
};

struct AudioClip;

class Resources {
public:
    // The asset folder all paths are relative to.
    static void SetRoot(std::string folder);
    static const std::string& Root();
    // Forgets everything loaded (tests switch asset folders).
    static void Clear();

    static const GameObject* LoadTemplate(const std::string& path);
    static Material* LoadMaterial(const std::string& path);
    static const Sprite* LoadSprite(const std::string& path);
    static const TextAsset* LoadText(const std::string& path);
    static const AudioClip* LoadAudio(const std::string& path);
    static void RegisterAudio(const std::string& path, const AudioClip* clip);

    // Templates built in code (tests, tools) under a path.
    static void RegisterTemplate(const std::string& path, std::unique_ptr<GameObject> root);
    // Every material, for the renderer and checks.
    static const std::map<std::string, std::unique_ptr<Material>>& Materials();
};

}  // namespace engine
