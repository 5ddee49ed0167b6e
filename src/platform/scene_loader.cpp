/*
 * Builds GameObject trees from JSON and hands a scene's trees to a World. BuildObjectTree makes an
 * object, either blank or copied from a template, and ApplyNode lays the node's values over it,
 * then recurses into BuildObjectTree for the children. Templates come from
 * Resources::LoadTemplate, which itself reads and builds through this code, so the two call each
 * other. Parsed documents are shared by the whole process under a mutex, while the objects built
 * from them belong to the caller.
 */
#include "platform/scene_loader.h"

#include <map>
#include <mutex>

#include "platform/component_registry.h"
#include "platform/files.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/rect_transform.h"
#include "platform/resources.h"
#include "platform/world.h"

namespace engine {
namespace {

// Keys that are absent, or of the wrong type where the type is checked, leave the object as it
// was. That lets a node based on a template list just its differences.
void ApplyNode(GameObject& object, const nlohmann::json& node, const std::string& source) {
    if (auto it = node.find("name"); it != node.end() && it->is_string()) object.SetName(it->get<std::string>());
    if (auto it = node.find("active"); it != node.end() && it->is_boolean()) object.SetActive(it->get<bool>());
    if (auto it = node.find("tag"); it != node.end() && it->is_string()) object.SetTag(it->get<std::string>());
    if (auto it = node.find("layer"); it != node.end() && it->is_number_integer()) object.SetLayer(it->get<int>());
    Transform& t = object.transform();
    if (auto it = node.find("position"); it != node.end()) t.SetLocalPosition(ReadVector3(*it, t.localPosition()));
    if (auto it = node.find("rotation"); it != node.end()) t.SetLocalEulerAngles(ReadVector3(*it, t.localEulerAngles()));
    if (auto it = node.find("scale"); it != node.end()) {
        // A single number scales evenly: 2 becomes {2, 2, 2}.
        if (it->is_number()) {
            const float s = it->get<float>();
            t.SetLocalScale({s, s, s});
        } else {
            t.SetLocalScale(ReadVector3(*it, t.localScale()));
        }
    }
    if (auto it = node.find("rect"); it != node.end() && it->is_object()) {
        RectTransform* rect = object.rectTransform();
        // A rect given for an object without a RectTransform adds one; a copied one is loaded over
        // instead.
        if (!rect) rect = object.AddComponent<RectTransform>();
        rect->Load(*it);
    }
    if (auto it = node.find("components"); it != node.end() && it->is_array()) {
        for (auto& entry : *it) {
            if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
                Log::Error(source + ": component without a type on '" + object.name() + "'");
                continue;
            }
            const std::string type = entry["type"].get<std::string>();
            // A component already there (from a template) takes the new values.
            Component* existing = nullptr;
            // The loop does not stop at a match, so with several components of one type the last
            // takes the values.
            for (auto& c : object.components())
                if (type == c->TypeName()) existing = c.get();
            if (existing) {
                existing->Load(entry);
                continue;
            }
            auto component = ComponentRegistry::Create(type);
            if (!component) {
                Log::Error(source + ": unknown component '" + type + "' on '" + object.name() + "'");
                continue;
            }
            // Loaded before being attached, so the component already has its values when it joins
            // the object.
            component->Load(entry);
            object.AddComponent(std::move(component));
        }
    }
    if (auto it = node.find("children"); it != node.end() && it->is_array()) {
        for (auto& childNode : *it) {
            // Children are added to those a template brought, not matched against them by name.
            // One that cannot be built is skipped and its siblings are kept.
            if (auto child = BuildObjectTree(childNode, source)) object.transform().AdoptChild(std::move(child));
        }
    }
}

// The text is kept beside its document so that a later read can tell whether the file has changed.
struct ParsedFile {
    std::string text;
    nlohmann::json document;  // discarded when the text is not JSON
};

struct ParsedFiles {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<ParsedFile>> byPath;
};

// Process-wide on purpose: every world of a test run builds the same scene and templates.
ParsedFiles& Parsed() {
    static ParsedFiles parsed;
    return parsed;
}

}  // namespace

// The file is read on each call, but parsed again only when its text differs from the kept one.
// The returned document points into the shared cache, and a read that finds changed text replaces
// it.
JsonFile ReadJsonFile(const std::string& file) {
    Files::ReadResult read = Files::Read(file);
    if (read.status != Files::ReadResult::Status::Read) return {};
    ParsedFiles& parsed = Parsed();
    const std::lock_guard lock(parsed.mutex);
    // The first read of a path creates an empty entry here, which the null test below fills.
    std::unique_ptr<ParsedFile>& kept = parsed.byPath[file];
    if (!kept || kept->text != read.text) {
        auto fresh = std::make_unique<ParsedFile>();
        fresh->document = nlohmann::json::parse(read.text, nullptr, false);
        // Moved only after parsing, which still needs the text.
        fresh->text = std::move(read.text);
        kept = std::move(fresh);
    }
    // Invalid text is cached as well, so it is not parsed again until the file changes.
    if (kept->document.is_discarded()) return {.status = JsonFile::Status::NotJson};
    return {.status = JsonFile::Status::Parsed, .document = &kept->document};
}

// Returns null when the node is not an object or its template cannot be loaded; callers skip that
// entry. The source serves log messages only.
std::unique_ptr<GameObject> BuildObjectTree(const nlohmann::json& node, const std::string& source) {
    if (!node.is_object()) {
        Log::Error(source + ": an object entry is not a JSON object");
        return nullptr;
    }
    std::unique_ptr<GameObject> object;
    if (auto it = node.find("template"); it != node.end() && it->is_string()) {
        const GameObject* original = Resources::LoadTemplate(it->get<std::string>());
        if (!original) {
            Log::Error(source + ": template '" + it->get<std::string>() + "' is missing");
            return nullptr;
        }
        // The node's values go onto a copy, since the template is the prototype for later objects
        // as well.
        object = CopyTree(*original);
    } else {
        object = std::make_unique<GameObject>("GameObject");
    }
    ApplyNode(*object, node, source);
    return object;
}

// False means the world was left untouched. Single entries that fail are logged and skipped with
// the result still true, and an empty "objects" array counts as a valid scene.
bool LoadScene(World& world, const std::string& file) {
    const JsonFile read = ReadJsonFile(file);
    if (read.status == JsonFile::Status::Unread) {
        Log::Error("scene file missing: " + file);
        return false;
    }
    const nlohmann::json* objects = nullptr;
    // Covers unparsed text, a document that is not an object and a missing or non-array "objects"
    // alike: the pointer stays null and one error reports them.
    if (const nlohmann::json* data = read.document; data && data->is_object())
        if (auto it = data->find("objects"); it != data->end() && it->is_array()) objects = &*it;
    if (!objects) {
        Log::Error("scene file is not a scene: " + file);
        return false;
    }
    // Build every tree first, then let them enter the world, so references by path resolve at Awake.
    std::vector<std::unique_ptr<GameObject>> trees;
    for (const auto& node : *objects)
        if (auto tree = BuildObjectTree(node, file)) trees.push_back(std::move(tree));
    world.AdoptAll(std::move(trees));
    return true;
}

}  // namespace engine
