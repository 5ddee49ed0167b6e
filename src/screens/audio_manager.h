#pragma once
// The background music and the sound effects. The music loops on the component's own audio source at
// the stored volume "BGM"; effects play once on a second source, and none plays while the sound switch
// is off ("Sound" not 0).
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"

namespace engine {
class AudioSource;
struct AudioClip;
}  // namespace engine

class AudioManager : public engine::Behaviour<AudioManager> {
public:
    static constexpr const char* kTypeName = "AudioManager";
    static inline AudioManager* Instance = nullptr;

    std::vector<std::string> Audios;  // the effect clips by resource path; none given: the whole sound table
    std::string music = "Sounds/bgm";
    engine::AudioSource* back = nullptr;         // plays the music
    engine::AudioSource* AudioSource = nullptr;  // plays the effects
    std::map<std::string, const engine::AudioClip*> Dic_Audio;

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Plays the clip of that name once on the effects source, unless the sound switch is off.
    void PlaySFX(const std::string& AudioName, float voluem);
    // The board's and the screens' effects, at volume 1; silent when the scene has no AudioManager.
    static void PlaySFX(const std::string& AudioName);
    // Stores the music volume and plays the music at it.
    void SetBGMVolume(float volume);
    // Silences the music for a while (a video) without storing anything, so the volume the player chose
    // comes back with a restart whatever happens meanwhile.
    void SetMusicMuted(bool muted);

private:
    std::string effectsPath_;
};
