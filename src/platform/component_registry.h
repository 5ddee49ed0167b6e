#pragma once
// Component types by name, for the scene and template loader.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/object.h"

namespace engine {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T> static void Register() {
        Add(T::kTypeName, [] { return std::make_unique<T>(); });
    }
    static void Add(const std::string& name, Factory factory);
    // Null (with a log line) for an unknown name.
    static std::unique_ptr<Component> Create(const std::string& name);
    static bool Has(const std::string& name);
    static std::vector<std::string> Names();
};

// Registers the engine's own components (cameras, colliders, renderers, UI, effects, audio).
void RegisterEngineComponents();

}  // namespace engine
