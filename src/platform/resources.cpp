/*
 * Turns resource paths into assets on first request and hands out non-owning pointers to what the
 * current context's Store holds. Templates, sprites and texts are loaded one at a time, while
 * materials and sprite aliases each come from a single file read whole on first need. A template
 * is built by BuildObjectTree, which calls LoadTemplate again for nested templates. A template,
 * sprite or text that fails to load is not remembered, so the next request goes back to disk.
 * SetRoot and Clear destroy the loaded assets, so pointers to them must not be used afterwards.
 */
#include "platform/resources.h"

#include <cctype>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/context.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/scene_loader.h"

namespace engine {
namespace {

// Owns the templates, materials, sprites and texts behind the raw pointers that the loaders
// return, so an entry has to stay for as long as its pointer is in use.
struct Store {
    std::string root = "assets";
    std::map<std::string, std::unique_ptr<GameObject>> templates;
    std::set<std::string> building;  // templates being built now, to catch one that contains itself
    std::map<std::string, std::unique_ptr<Material>> materials;
    bool materialsLoaded = false;
    std::map<std::string, std::unique_ptr<Sprite>> sprites;
    std::map<std::string, std::string> spriteAliases;  // another spelling -> the sprite path it names
    bool spriteAliasesLoaded = false;
    std::map<std::string, std::unique_ptr<TextAsset>> texts;
    // Not owned: a registered clip must outlive its entry here.
    std::map<std::string, const AudioClip*> audio;
};

// Each world loads its own: its templates are the prototypes its objects are copied from.
Store& S() { return Context::Current().Get<Store>(); }

// Empty optional means the file could not be opened; an empty file gives an empty string instead,
// so callers can tell the two apart.
std::optional<std::string> ReadFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Lower(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast through unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "Prefabs/Great/boom" -> <root>/prefabs/Great/boom.json: the first folder is lower case on disk.
std::string TemplateFile(const std::string& path) {
    const auto slash = path.find('/');
    // A bare name is looked up among the prefabs: "boom" gives <root>/prefabs/boom.json.
    if (slash == std::string::npos) return S().root + "/prefabs/" + path + ".json";
    return S().root + "/" + Lower(path.substr(0, slash)) + "/" + path.substr(slash + 1) + ".json";
}

void ReadMaterialLook(const std::string& name, const nlohmann::json& value, Material& material) {
    static const std::map<std::string, MaterialStyle> kStyles{
        {"Flat", MaterialStyle::Flat},     {"Rounded", MaterialStyle::Rounded}, {"Tile", MaterialStyle::Tile},
        {"Face", MaterialStyle::Face},     {"Sunken", MaterialStyle::Sunken},   {"Panel", MaterialStyle::Panel}};
    // Names match exactly, so "tile" is as unknown as a number would be; either leaves the style
    // the material came with.
    if (auto style = value.find("style"); style != value.end()) {
        auto known = style->is_string() ? kStyles.find(style->get<std::string>()) : kStyles.end();
        if (known != kStyles.end())
            material.style = known->second;
        else
            Log::Error("material '" + name + "' has an unknown style " + style->dump() + "; drawn flat");
    }
    // The key's presence alone switches the gradient on.
    if (auto bottom = value.find("bottom"); bottom != value.end()) {
        material.bottom = ReadColor(*bottom);
        material.gradient = true;
    }
    ReadField(value, "corner", material.corner);
    // Written as a negated range so that NaN, which fails both comparisons, is replaced too.
    if (!(material.corner >= 0 && material.corner <= 0.5f)) {
        Log::Error("material '" + name + "' has a corner outside 0 to 0.5; 0.15 is used");
        material.corner = 0.15f;
    }
}

void LoadMaterials() {
    // Set before reading, so a missing or broken file is reported once and not again on each
    // lookup.
    S().materialsLoaded = true;
    const std::string file = S().root + "/materials.json";
    auto text = ReadFile(file);
    if (!text) {
        Log::Error("materials file missing: " + file);
        return;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value that the next check
    // catches.
    auto data = nlohmann::json::parse(*text, nullptr, false);
    if (data.is_discarded() || !data.is_object()) {
        Log::Error("materials file is not a JSON object: " + file);
        return;
    }
    for (auto& [name, value] : data.items()) {
        auto material = std::make_unique<Material>();
        material->name = name;
        if (value.is_object()) {
            if (auto c = value.find("color"); c != value.end()) material->color = ReadColor(*c);
            ReadField(value, "icon", material->icon);
            ReadMaterialLook(name, value, *material);
        } else {
            material->color = ReadColor(value);
        }
        // Keys carry the prefix callers use: the entry "Star" is found as "Material/Star", while
        // its name field stays "Star".
        S().materials["Material/" + name] = std::move(material);
    }
}

// sprites/aliases.json: {"alias": "sprite path", ...}. An alias names a sprite file, not another alias.
void LoadSpriteAliases() {
    // Set even when there is no file, so the disk is asked once until Clear resets the flag.
    S().spriteAliasesLoaded = true;
    const std::string file = S().root + "/sprites/aliases.json";
    auto text = ReadFile(file);
    if (!text) return;  // a game without other spellings needs no file
    auto data = nlohmann::json::parse(*text, nullptr, false);
    if (data.is_discarded() || !data.is_object()) {
        Log::Error("sprite aliases are not a JSON object: " + file + "; no alias is used");
        return;
    }
    for (auto& [alias, target] : data.items()) {
        if (!target.is_string()) {
            Log::Error("sprite alias '" + alias + "' in " + file + " does not name a sprite path; skipped");
            continue;
        }
        // Whether the target exists is not checked here; a wrong one shows up in LoadSprite when
        // the alias is used.
        S().spriteAliases[alias] = target.get<std::string>();
    }
}

}  // namespace

void Resources::SetRoot(std::string folder) {
    // Assets are keyed by path without the root, so entries from the old folder would otherwise
    // answer for the new one.
    Clear();
    S().root = std::move(folder);
}

const std::string& Resources::Root() { return S().root; }

// The two loaded flags must be reset together with their maps, or the emptied maps would pass for
// loaded ones and lookups would fail. Audio registrations are kept, since no loader here could
// bring them back.
void Resources::Clear() {
    S().templates.clear();
    S().materials.clear();
    S().materialsLoaded = false;
    S().sprites.clear();
    S().spriteAliases.clear();
    S().spriteAliasesLoaded = false;
    S().texts.clear();
}

const GameObject* Resources::LoadTemplate(const std::string& path) {
    if (auto it = S().templates.find(path); it != S().templates.end()) return it->second.get();
    const std::string file = TemplateFile(path);
    const JsonFile data = ReadJsonFile(file);
    if (data.status == JsonFile::Status::Unread) {
        Log::Error("template not found: " + path + " (" + file + ")");
        return nullptr;
    }
    if (data.status == JsonFile::Status::NotJson) {
        Log::Error("template is not valid JSON: " + file);
        return nullptr;
    }
    // Insertion fails when this path is already being built further up the call stack. The null
    // result drops just the object that closed the loop: if A has a child made from A, that child
    // is left out and A is still built.
    if (!S().building.insert(path).second) {
        Log::Error("template " + path + " contains itself (" + file + ")");
        return nullptr;
    }
    auto root = BuildObjectTree(*data.document, file);
    // Erased before the null check, so a failed build does not make the next attempt look like a
    // self-containing template.
    S().building.erase(path);
    if (!root) return nullptr;
    const GameObject* raw = root.get();
    S().templates[path] = std::move(root);
    return raw;
}

// Replaces and destroys a template already held under this path. LoadTemplate then finds the new
// one in the map and does not touch the disk.
void Resources::RegisterTemplate(const std::string& path, std::unique_ptr<GameObject> root) {
    S().templates[path] = std::move(root);
}

Material* Resources::LoadMaterial(const std::string& path) {
    if (!S().materialsLoaded) LoadMaterials();
    auto it = S().materials.find(path);
    if (it == S().materials.end()) {
        Log::Error("material not found: " + path);
        return nullptr;
    }
    return it->second.get();
}

const std::map<std::string, std::unique_ptr<Material>>& Resources::Materials() {
    if (!S().materialsLoaded) LoadMaterials();
    return S().materials;
}

const Sprite* Resources::LoadSprite(const std::string& requested) {
    if (!S().spriteAliasesLoaded) LoadSpriteAliases();
    const auto alias = S().spriteAliases.find(requested);
    // Binds to the stored alias target or to the argument without copying. Caching under the
    // resolved path is what lets both spellings share one Sprite.
    const std::string& path = alias != S().spriteAliases.end() ? alias->second : requested;
    if (auto it = S().sprites.find(path); it != S().sprites.end()) return it->second.get();
    const std::string file = S().root + "/sprites/" + path + ".svg";
    // Opened just to prove the file exists; its contents are not read, so width and height stay 0
    // here.
    std::ifstream probe(file);
    if (!probe) {
        Log::Error("sprite not found: " + path + " (" + file + ")");
        return nullptr;
    }
    auto sprite = std::make_unique<Sprite>();
    sprite->path = path;
    sprite->file = file;
    const Sprite* raw = sprite.get();
    S().sprites[path] = std::move(sprite);
    return raw;
}

const TextAsset* Resources::LoadText(const std::string& path) {
    if (auto it = S().texts.find(path); it != S().texts.end()) return it->second.get();
    // The first file that opens wins, so "levels/1" prefers 1.json over 1.txt. The empty extension
    // comes last and serves paths that already spell out their own.
    for (const char* extension : {".json", ".txt", ""}) {
        auto text = ReadFile(S().root + "/" + path + extension);
        if (!text) continue;
        auto asset = std::make_unique<TextAsset>();
        // Keeps the part after the last slash: "levels/common/1" gives "1". Without a slash, npos
        // + 1 wraps to 0 and the whole path is the name.
        asset->name = path.substr(path.find_last_of('/') + 1);
        asset->text = std::move(*text);
        const TextAsset* raw = asset.get();
        S().texts[path] = std::move(asset);
        return raw;
    }
    Log::Error("text asset not found: " + path);
    return nullptr;
}

// Looks only at what RegisterAudio has stored, so clips must be registered before they are asked
// for.
const AudioClip* Resources::LoadAudio(const std::string& path) {
    auto it = S().audio.find(path);
    if (it == S().audio.end()) {
        Log::Error("audio clip not found: " + path);
        return nullptr;
    }
    return it->second;
}

void Resources::RegisterAudio(const std::string& path, const AudioClip* clip) { S().audio[path] = clip; }

}  // namespace engine
