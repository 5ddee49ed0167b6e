// Audio backends and the AudioSource component.
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/component_registry.h"
#include "platform/event_log.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/time.h"

namespace engine {
namespace {

// A long session plays thousands of sounds; the record is there for tests and checks, not history.
constexpr std::size_t kPlayedLimit = 2000;
constexpr int kMixerChannels = 16;
constexpr int kMusicChannel = 0;

float Clamp01(float volume) { return std::clamp(volume, 0.0f, 1.0f); }

int MixerVolume(float volume) { return static_cast<int>(Clamp01(volume) * MIX_MAX_VOLUME + 0.5f); }

}  // namespace

// --- NullAudio ---

void NullAudio::PlayMusic(const AudioClip& clip, bool loop, float volume) {
    music_ = &clip;
    musicLoops_ = loop;
    musicStartedAt_ = Time::unscaledTimeExact();
    musicVolume_ = Clamp01(volume);
    if (played_.size() >= kPlayedLimit) played_.erase(played_.begin(), played_.begin() + kPlayedLimit / 2);
    played_.push_back({clip.name, musicVolume_, true});
}

void NullAudio::StopMusic() { music_ = nullptr; }

void NullAudio::SetMusicVolume(float volume) { musicVolume_ = Clamp01(volume); }

void NullAudio::PlayOneShot(const AudioClip& clip, float volume) {
    if (played_.size() >= kPlayedLimit) played_.erase(played_.begin(), played_.begin() + kPlayedLimit / 2);
    played_.push_back({clip.name, Clamp01(volume), false});
    EventLog::Push({{"sound", clip.name}});
}

const AudioClip* NullAudio::CurrentMusic() const {
    if (music_ == nullptr) return nullptr;
    if (!musicLoops_ && Time::unscaledTimeExact() - musicStartedAt_ >= music_->length()) return nullptr;
    return music_;
}

// --- SdlMixerAudio ---

struct SdlMixerAudio::Chunk {
    std::vector<Uint8> bytes;  // in the device's format; the mixer chunk points into it
    Mix_Chunk* chunk = nullptr;

    Chunk() = default;
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
    ~Chunk() {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
    }
};

SdlMixerAudio::SdlMixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("Audio: no audio device (") + SDL_GetError() + "); sounds are recorded, not heard");
        return;
    }
    // No format changes allowed: SDL converts for the hardware, so every chunk can be built for one format.
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        Log::Info(std::string("Audio: cannot open the audio device (") + Mix_GetError() +
                  "); sounds are recorded, not heard");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(kMixerChannels);
    Mix_ReserveChannels(1);  // the music channel never takes an effect
    deviceOpen_ = true;
}

SdlMixerAudio::~SdlMixerAudio() {
    if (!deviceOpen_) return;
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlMixerAudio::Chunk* SdlMixerAudio::ChunkFor(const AudioClip& clip) {
    if (auto it = chunks_.find(&clip); it != chunks_.end()) return it->second.get();
    chunks_[&clip] = nullptr;  // a clip that cannot be converted is not tried again
    if (clip.samples.empty() || clip.sampleRate <= 0) return nullptr;
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0) return nullptr;
    SDL_AudioCVT convert;
    if (SDL_BuildAudioCVT(&convert, AUDIO_F32SYS, 1, clip.sampleRate, format, static_cast<Uint8>(channels),
                          frequency) < 0) {
        Log::Warning("Audio: cannot convert clip '" + clip.name + "': " + SDL_GetError());
        return nullptr;
    }
    auto chunk = std::make_unique<Chunk>();
    const std::size_t sourceBytes = clip.samples.size() * sizeof(float);
    convert.len = static_cast<int>(sourceBytes);
    chunk->bytes.resize(sourceBytes * static_cast<std::size_t>(std::max(convert.len_mult, 1)));
    std::memcpy(chunk->bytes.data(), clip.samples.data(), sourceBytes);
    if (convert.needed) {
        convert.buf = chunk->bytes.data();
        if (SDL_ConvertAudio(&convert) != 0) {
            Log::Warning("Audio: cannot convert clip '" + clip.name + "': " + SDL_GetError());
            return nullptr;
        }
        chunk->bytes.resize(static_cast<std::size_t>(convert.len_cvt));
    } else {
        chunk->bytes.resize(sourceBytes);
    }
    chunk->chunk = Mix_QuickLoad_RAW(chunk->bytes.data(), static_cast<Uint32>(chunk->bytes.size()));
    if (chunk->chunk == nullptr) {
        Log::Warning("Audio: cannot load clip '" + clip.name + "': " + Mix_GetError());
        return nullptr;
    }
    Chunk* raw = chunk.get();
    chunks_[&clip] = std::move(chunk);
    return raw;
}

void SdlMixerAudio::PlayMusic(const AudioClip& clip, bool loop, float volume) {
    NullAudio::PlayMusic(clip, loop, volume);
    if (!deviceOpen_) return;
    Chunk* chunk = ChunkFor(clip);
    if (chunk == nullptr) return;
    Mix_HaltChannel(kMusicChannel);
    Mix_Volume(kMusicChannel, MixerVolume(volume));
    Mix_PlayChannel(kMusicChannel, chunk->chunk, loop ? -1 : 0);
}

void SdlMixerAudio::StopMusic() {
    NullAudio::StopMusic();
    if (deviceOpen_) Mix_HaltChannel(kMusicChannel);
}

void SdlMixerAudio::SetMusicVolume(float volume) {
    NullAudio::SetMusicVolume(volume);
    if (deviceOpen_) Mix_Volume(kMusicChannel, MixerVolume(volume));
}

void SdlMixerAudio::PlayOneShot(const AudioClip& clip, float volume) {
    NullAudio::PlayOneShot(clip, volume);
    if (!deviceOpen_) return;
    Chunk* chunk = ChunkFor(clip);
    if (chunk == nullptr) return;
    // The volume belongs to the channel, so pick a free one and set it before the sound starts.
    for (int channel = kMusicChannel + 1; channel < kMixerChannels; ++channel) {
        if (Mix_Playing(channel) != 0) continue;
        Mix_Volume(channel, MixerVolume(volume));
        Mix_PlayChannel(channel, chunk->chunk, 0);
        return;
    }
    // Every channel busy: this sound is lost in the crowd anyway.
}

// --- Audio ---

void Audio::Install(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudio>();
}

AudioBackend& Audio::Backend() {
    if (!backend_) backend_ = std::make_unique<NullAudio>();
    return *backend_;
}

// --- AudioSource ---

AudioSource::AudioSource(const AudioSource& other)
    : Behaviour<AudioSource>(other),
      clipPath(other.clipPath),
      loop(other.loop),
      volume(other.volume),
      mute(other.mute),
      playOnAwake(other.playOnAwake),
      clip_(other.clip_) {}

void AudioSource::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "clip", clipPath);
    ReadField(values, "loop", loop);
    ReadField(values, "volume", volume);
    ReadField(values, "mute", mute);
    ReadField(values, "playOnAwake", playOnAwake);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() {
    if (!playingMusic_ || EffectiveVolume() == appliedMusicVolume_) return;
    if (Audio::Backend().CurrentMusic() != clip()) return;
    appliedMusicVolume_ = EffectiveVolume();
    Audio::Backend().SetMusicVolume(appliedMusicVolume_);
}

const AudioClip* AudioSource::clip() const {
    if (clip_ != nullptr) return clip_;
    if (clipPath.empty()) return nullptr;
    // Only a found clip is kept, so a clip registered later is still picked up.
    if (resolvedClip_ == nullptr || resolvedPath_ != clipPath) {
        resolvedPath_ = clipPath;
        resolvedClip_ = Resources::LoadAudio(clipPath);
    }
    return resolvedClip_;
}

void AudioSource::SetClip(const AudioClip* clip) { clip_ = clip; }

void AudioSource::Play() {
    const AudioClip* playing = clip();
    if (playing == nullptr) {
        Log::Warning("AudioSource: nothing to play (clip '" + clipPath + "')");
        return;
    }
    if (loop) {
        appliedMusicVolume_ = EffectiveVolume();
        Audio::Backend().PlayMusic(*playing, true, appliedMusicVolume_);
        playingMusic_ = true;
        return;
    }
    // A muted effect still runs its course (isPlaying), it is just not heard or reported.
    if (!mute) Audio::Backend().PlayOneShot(*playing, volume);
    effectEndsAt_ = Time::unscaledTimeExact() + playing->length();
}

void AudioSource::Stop() {
    // Only this source's own music: another source may have started a track since.
    if (playingMusic_ && Audio::Backend().CurrentMusic() == clip() && clip() != nullptr) Audio::Backend().StopMusic();
    playingMusic_ = false;
    effectEndsAt_ = -1;
}

void AudioSource::PlayOneShot(const AudioClip* effect, float volumeScale) {
    if (effect == nullptr) {
        Log::Warning("AudioSource: PlayOneShot without a clip");
        return;
    }
    if (mute) return;
    Audio::Backend().PlayOneShot(*effect, volume * volumeScale);
}

bool AudioSource::isPlaying() const {
    if (playingMusic_) return clip() != nullptr && Audio::Backend().CurrentMusic() == clip();
    return Time::unscaledTimeExact() < effectEndsAt_;
}

void RegisterAudioComponents() { ComponentRegistry::Register<AudioSource>(); }

}  // namespace engine
