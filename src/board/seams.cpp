#include "board/seams.h"

#include "platform/audio.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"

void AudioManager::PlaySFX(const std::string& name) {
    if (engine::Prefs::GetInt("Sound") == 1) return;
    const engine::AudioClip* clip = engine::Resources::LoadAudio("Sounds/" + name);
    if (!clip) return;  // Resources has logged the missing clip
    engine::Audio::Backend().PlayOneShot(*clip, 1.0f);
}
