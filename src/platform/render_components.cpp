/*
 * Fills mesh and sprite renderers from scene JSON and ties their place in the DrawRegistry to
 * their life: Awake joins, OnDestroy leaves. Both loaders run Component::Load first, then turn
 * resource paths into pointers through Resources. RegisterRenderComponents hands both types to the
 * ComponentRegistry.
 */
#include "platform/render_components.h"

#include "platform/component_registry.h"
#include "platform/draw_registry.h"
#include "platform/resources.h"
#include "platform/ui_json.h"

namespace engine {

void MeshRenderer::Load(const nlohmann::json& values) {
    Component::Load(values);
    // A missing key keeps the current material, an explicit null clears it, and a value of another
    // type is logged and also keeps the current one.
    if (auto it = values.find("material"); it != values.end()) {
        if (it->is_string()) material = Resources::LoadMaterial(it->get<std::string>());
        else if (it->is_null()) material = nullptr;
        else Log::Error("MeshRenderer material should be a resource path");
    }
    ReadField(values, "size", size);
    ReadEnumField(values, "shape", shape, {{"Quad", Shape::Quad}, {"Rounded", Shape::Rounded}});
}

void MeshRenderer::Awake() { DrawRegistry::Join(*this); }
void MeshRenderer::OnDestroy() { DrawRegistry::Leave(*this); }

void SpriteRenderer::Load(const nlohmann::json& values) {
    Component::Load(values);
    if (auto it = values.find("sprite"); it != values.end()) {
        if (it->is_string()) sprite = Resources::LoadSprite(it->get<std::string>());
        else if (it->is_null()) sprite = nullptr;
        else Log::Error("SpriteRenderer sprite should be a resource path");
    }
    ReadUiColorField(values, "color", color);
    ReadField(values, "size", size);
    ReadField(values, "flipX", flipX);
    ReadField(values, "flipY", flipY);
}

void SpriteRenderer::Awake() { DrawRegistry::Join(*this); }
// Undoes the Join made in Awake, so the registry does not go on listing a destroyed sprite.
void SpriteRenderer::OnDestroy() { DrawRegistry::Leave(*this); }

void RegisterRenderComponents() {
    ComponentRegistry::Register<MeshRenderer>();
    ComponentRegistry::Register<SpriteRenderer>();
}

}  // namespace engine
