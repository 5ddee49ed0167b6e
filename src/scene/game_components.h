#pragma once
// The game's side of start-up: its component types and the engine systems its scene needs.
namespace engine {
class World;
}

namespace brevora {

void RegisterGameComponents();
void InstallFrameSystems(engine::World& world);

}  // namespace brevora
