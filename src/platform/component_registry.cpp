/*
 * Keeps one process-wide table from type name to factory, which the loader fills with Add and then
 * asks for new components by name.
 */
#include "platform/component_registry.h"

#include <map>

#include "platform/log.h"

namespace engine {
namespace {

std::map<std::string, ComponentRegistry::Factory>& Factories() {
    // Built on first call, so registration works even from another file's static initialiser. The
    // ordered map makes Names come out sorted.
    static std::map<std::string, ComponentRegistry::Factory> factories;
    return factories;
}

}  // namespace

// A name added twice keeps the later factory.
void ComponentRegistry::Add(const std::string& name, Factory factory) { Factories()[name] = std::move(factory); }

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) {
    auto it = Factories().find(name);
    if (it == Factories().end()) {
        Log::Error("unknown component type '" + name + "'");
        return nullptr;
    }
    return it->second();
}

bool ComponentRegistry::Has(const std::string& name) { return Factories().count(name) != 0; }

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (auto& [name, factory] : Factories()) names.push_back(name);
    return names;
}

}  // namespace engine
