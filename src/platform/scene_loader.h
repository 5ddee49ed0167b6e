#pragma once
// Builds object trees from scene data:
//   { "name", "active", "tag", "layer", "position", "rotation", "scale",
//     "rect": {"size", "pivot", "anchorMin", "anchorMax"},
//     "template": "Prefabs/Grid"          (start from a copy of a template, then apply the rest)
//     "components": [ {"type": "Camera", ...values} ],
//     "children": [ ... ] }
// A scene file is {"objects": [ ... ]}.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/object.h"

namespace engine {

class World;

// A free tree (outside any world); null with a log line when the data is unusable.
std::unique_ptr<GameObject> BuildObjectTree(const nlohmann::json& node, const std::string& source);
// Adds the file's objects to the world as roots, in order. False (logged) when the file is unusable.
bool LoadScene(World& world, const std::string& file);

}  // namespace engine
