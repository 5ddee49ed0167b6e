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

// Shared: changing a material changes every renderer that uses it.
struct Material {
    std::string name;
    Color color;
    std::string icon;  // optional sprite path drawn over the block (star, flower, lock)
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
