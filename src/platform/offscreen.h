#pragma once
// Pictures of a world without a window (the headless host's "screenshot" command).
#include <string>

namespace engine {

class World;

// Draws the world once into memory at width x height pixels (software renderer, no video driver) and
// saves it as a PNG. The game's screen size is left as it was. False (logged) on failure.
bool SaveOffscreenScreenshot(World& world, const std::string& file, int width, int height);

}  // namespace engine
