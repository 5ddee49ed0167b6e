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

// A JSON file as the loaders read it. The parse is kept for the whole process and shared by its worlds,
// since a parsed document is never changed and each world builds its own objects from it. The file is
// read again at every call and parsed again only when its bytes differ from the kept ones, so an edited
// file is never answered with an older parse.
struct JsonFile {
    enum class Status { Parsed, Unread, NotJson };
    Status status = Status::Unread;  // Unread: missing, or there and unreadable (logged by Files)
    // When Parsed; it lives until the same file is read with other bytes.
    const nlohmann::json* document = nullptr;
};
JsonFile ReadJsonFile(const std::string& file);

// A free tree (outside any world); null with a log line when the data is unusable.
std::unique_ptr<GameObject> BuildObjectTree(const nlohmann::json& node, const std::string& source);
// Adds the file's objects to the world as roots, in order. False (logged) when the file is unusable.
bool LoadScene(World& world, const std::string& file);

}  // namespace engine
