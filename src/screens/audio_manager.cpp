/*
 * Prepares two audio sources in Awake, fills a table of clips by name in Start, and plays effects
 * by looking their names up in it. The static PlaySFX forwards to the Instance that Awake sets and
 * OnDestroy clears. An effect asked for before Start has filled the table is silently skipped, as
 * is an unknown name.
 */
#include "screens/audio_manager.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/audio.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "sounds/game_sounds.h"

using engine::Log;
using engine::Prefs;

namespace {

// A volume outside 0 to 1 (or not a number) cannot come from the switch: it is read as the nearest one.
float SaneVolume(float stored) {
    // NaN fails both comparisons below and would pass through unchanged, so it is caught first.
    // Otherwise 1.7 becomes 1 and -0.2 becomes 0.
    if (std::isnan(stored)) return 1;
    return stored < 0 ? 0 : (stored > 1 ? 1 : stored);
}

}  // namespace

void AudioManager::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "Audios", Audios);
    engine::ReadField(values, "music", music);
    engine::ReadField(values, "AudioSource", effectsPath_);
}

void AudioManager::Awake() {
    Instance = this;
    back = gameObject().GetComponent<engine::AudioSource>();
    if (!back) back = gameObject().AddComponent<engine::AudioSource>();
    if (engine::World* world = gameObject().world(); world && !effectsPath_.empty())
        if (engine::GameObject* effects = world->Find(effectsPath_)) AudioSource = effects->GetComponent<engine::AudioSource>();
    // Covers an empty path, a missing object and an object without a source alike.
    if (!AudioSource) {
        Log::Warning("AudioManager: no effects source at '" + effectsPath_ + "'; effects play on the music's object");
        AudioSource = gameObject().AddComponent<engine::AudioSource>();
    }
    const float stored = Prefs::GetFloat("BGM", 1);
    const float volume = SaneVolume(stored);
    // NaN is unequal to everything, so a stored NaN is reported here too.
    if (volume != stored) Log::Warning("AudioManager: the stored music volume is not 0 to 1; it plays at " + std::to_string(volume));
    back->volume = volume;
}

void AudioManager::Start() {
    back->SetClip(engine::Resources::LoadAudio(music));
    back->loop = true;
    if (back->clip()) back->Play();
    std::vector<std::string> paths = Audios;
    if (paths.empty())
        for (const engine::SoundRecipe& recipe : brevora::GameSoundRecipes()) paths.push_back("Sounds/" + recipe.name);
    for (const std::string& path : paths) {
        const engine::AudioClip* clip = engine::Resources::LoadAudio(path);
        // The key is the clip's own name, not its resource path, and PlaySFX must be given that
        // name.
        if (clip) Dic_Audio.emplace(clip->name, clip);  // the first clip of a name wins
    }
}

void AudioManager::OnDestroy() {
    // If another manager has taken over Instance since, it stays in place.
    if (Instance == this) Instance = nullptr;
}

void AudioManager::PlaySFX(const std::string& AudioName, float voluem) {
    if (Prefs::GetInt("Sound") != 0) return;
    auto found = Dic_Audio.find(AudioName);
    if (found == Dic_Audio.end() || !AudioSource) return;
    AudioSource->PlayOneShot(found->second, voluem);
}

void AudioManager::PlaySFX(const std::string& AudioName) {
    if (Instance) Instance->PlaySFX(AudioName, 1.0f);
}

void AudioManager::SetBGMVolume(float volume) {
    // Limited before storing, so what is written to "BGM" is within 0 to 1.
    volume = SaneVolume(volume);
    Prefs::SetFloat("BGM", volume);
    if (back) back->volume = volume;
}

void AudioManager::SetMusicMuted(bool muted) {
    if (back) back->mute = muted;
}
