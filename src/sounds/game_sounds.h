#pragma once
// The game's sounds: one recipe per clip the game plays, music included, and their registration as
// "Sounds/<name>" resources.
#include <vector>

#include "platform/audio.h"

namespace brevora {

// The table every game sound is made from, in one place.
const std::vector<engine::SoundRecipe>& GameSoundRecipes();

// Registers every clip as "Sounds/<name>", described by its recipe and not synthesized, and tells the
// installed audio backend about each, so a backend that is heard makes them away from the main thread.
// Call after installing the backend; calling again registers the same clips again. The clips live until
// the program ends.
void RegisterGameSounds();

}  // namespace brevora
