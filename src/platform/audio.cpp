// Audio backends and the AudioSource component.
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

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
#ifdef __linux__
constexpr int kWorkerNiceness = 10;
#endif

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

namespace {

// The clip's samples as the device plays them. False with an empty error for a clip with nothing in it.
// Touches no mixer state, so the worker can call it.
bool ToDeviceFormat(const std::vector<float>& samples, int sampleRate, int frequency, Uint16 format, int channels,
                    std::vector<Uint8>& bytes, std::string& error) {
    if (samples.empty() || sampleRate <= 0) return false;
    SDL_AudioCVT convert;
    if (SDL_BuildAudioCVT(&convert, AUDIO_F32SYS, 1, sampleRate, format, static_cast<Uint8>(channels), frequency) < 0) {
        error = SDL_GetError();
        return false;
    }
    const std::size_t sourceBytes = samples.size() * sizeof(float);
    convert.len = static_cast<int>(sourceBytes);
    bytes.resize(sourceBytes * static_cast<std::size_t>(std::max(convert.len_mult, 1)));
    std::memcpy(bytes.data(), samples.data(), sourceBytes);
    if (!convert.needed) {
        bytes.resize(sourceBytes);
        return true;
    }
    convert.buf = bytes.data();
    if (SDL_ConvertAudio(&convert) != 0) {
        error = SDL_GetError();
        bytes.clear();
        return false;
    }
    bytes.resize(static_cast<std::size_t>(convert.len_cvt));
    return true;
}

}  // namespace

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

// One worker that synthesizes described clips and converts them to the device's format, one at a time,
// in the order asked. It never touches the mixer or the log: the main thread takes the bytes and makes
// the chunk.
class SdlMixerAudio::Synthesis {
public:
    struct Made {
        std::vector<Uint8> bytes;
        std::string error;  // why the clip cannot be converted; empty when it could
    };

    explicit Synthesis(DeviceFormat device) : device_(device), worker_([this] { Run(); }) {}
    Synthesis(const Synthesis&) = delete;
    Synthesis& operator=(const Synthesis&) = delete;
    ~Synthesis() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }

    // Queues the clip once; one needed now goes ahead of those only prepared.
    void Ask(const AudioClip& clip, bool needed) {
        {
            const std::lock_guard lock(mutex_);
            if (!asked_.insert(&clip).second) {
                if (!needed) return;
                const auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const Job& job) { return job.clip == &clip; });
                if (queued == queue_.end() || queued == queue_.begin()) return;
                Job job = std::move(*queued);
                queue_.erase(queued);
                queue_.push_front(std::move(job));
                return;
            }
            Job job{&clip, *clip.recipe, clip.sampleRate};
            if (needed) {
                queue_.push_front(std::move(job));
            } else {
                queue_.push_back(std::move(job));
            }
        }
        wake_.notify_one();
    }

    // The clip's bytes, handed over once; nullopt while they are not made yet.
    std::optional<Made> Take(const AudioClip& clip) {
        const std::lock_guard lock(mutex_);
        const auto it = finished_.find(&clip);
        if (it == finished_.end()) return std::nullopt;
        Made made = std::move(it->second);
        finished_.erase(it);
        return made;
    }

    void WaitUntilIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return queue_.empty() && !working_; });
    }

private:
    struct Job {
        const AudioClip* clip;  // only a key: the worker reads its own copy of the recipe
        SoundRecipe recipe;
        int sampleRate;
    };

    void Run() {
#ifdef __linux__
        // Below the frames: on a busy machine the main thread gets the processor first.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorkerNiceness);
#endif
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            Job job = std::move(queue_.front());
            queue_.pop_front();
            working_ = true;
            lock.unlock();
            Made made;
            const AudioClip clip = Synthesize(job.recipe, job.sampleRate);
            ToDeviceFormat(clip.samples, clip.sampleRate, device_.frequency, device_.format, device_.channels,
                           made.bytes, made.error);
            lock.lock();
            finished_[job.clip] = std::move(made);
            working_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    const DeviceFormat device_;
    std::mutex mutex_;
    std::condition_variable wake_;  // the worker: a job or the stop
    std::condition_variable idle_;  // WaitUntilIdle: the queue has run dry
    std::deque<Job> queue_;
    std::set<const AudioClip*> asked_;
    std::map<const AudioClip*, Made> finished_;
    bool working_ = false;
    bool stopping_ = false;
    std::thread worker_;  // last, so it starts with everything above in place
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
    Uint16 format = 0;
    if (Mix_QuerySpec(&device_.frequency, &format, &device_.channels) == 0) {
        Log::Info(std::string("Audio: the audio device gives no format (") + Mix_GetError() +
                  "); sounds are recorded, not heard");
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    device_.format = format;
    Mix_AllocateChannels(kMixerChannels);
    Mix_ReserveChannels(1);  // the music channel never takes an effect
    deviceOpen_ = true;
}

SdlMixerAudio::~SdlMixerAudio() {
    synthesis_.reset();
    if (!deviceOpen_) return;
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlMixerAudio::Chunk* SdlMixerAudio::ChunkFor(const AudioClip& clip, bool* waiting) {
    if (waiting != nullptr) *waiting = false;
    if (auto it = chunks_.find(&clip); it != chunks_.end()) return it->second.get();
    std::vector<Uint8> bytes;
    std::string error;
    if (clip.described()) {
        if (!synthesis_) synthesis_ = std::make_unique<Synthesis>(device_);
        std::optional<Synthesis::Made> made = synthesis_->Take(clip);
        if (!made) {
            synthesis_->Ask(clip, true);
            if (waiting != nullptr) *waiting = true;
            return nullptr;
        }
        bytes = std::move(made->bytes);
        error = std::move(made->error);
    } else {
        ToDeviceFormat(clip.samples, clip.sampleRate, device_.frequency, device_.format, device_.channels, bytes,
                       error);
    }
    chunks_[&clip] = nullptr;  // a clip that cannot be converted is not tried again
    if (!error.empty()) {
        Log::Warning("Audio: cannot convert clip '" + clip.name + "': " + error);
        return nullptr;
    }
    if (bytes.empty()) return nullptr;
    auto chunk = std::make_unique<Chunk>();
    chunk->bytes = std::move(bytes);
    chunk->chunk = Mix_QuickLoad_RAW(chunk->bytes.data(), static_cast<Uint32>(chunk->bytes.size()));
    if (chunk->chunk == nullptr) {
        Log::Warning("Audio: cannot load clip '" + clip.name + "': " + Mix_GetError());
        return nullptr;
    }
    Chunk* raw = chunk.get();
    chunks_[&clip] = std::move(chunk);
    return raw;
}

void SdlMixerAudio::StartMusic(Chunk& chunk) {
    Mix_Volume(kMusicChannel, MixerVolume(musicVolume()));
    Mix_PlayChannel(kMusicChannel, chunk.chunk, musicLoops() ? -1 : 0);
}

void SdlMixerAudio::PlayMusic(const AudioClip& clip, bool loop, float volume) {
    NullAudio::PlayMusic(clip, loop, volume);
    if (!deviceOpen_) return;
    // The new track replaces the old one at once, also while it is still being made.
    Mix_HaltChannel(kMusicChannel);
    Chunk* chunk = ChunkFor(clip, &musicWaiting_);
    if (chunk != nullptr) StartMusic(*chunk);
}

void SdlMixerAudio::StopMusic() {
    NullAudio::StopMusic();
    musicWaiting_ = false;
    if (deviceOpen_) Mix_HaltChannel(kMusicChannel);
}

void SdlMixerAudio::SetMusicVolume(float volume) {
    NullAudio::SetMusicVolume(volume);
    if (deviceOpen_) Mix_Volume(kMusicChannel, MixerVolume(volume));
}

void SdlMixerAudio::PlayOneShot(const AudioClip& clip, float volume) {
    NullAudio::PlayOneShot(clip, volume);
    if (!deviceOpen_) return;
    // Not made yet: this one goes unheard rather than holding up the frame.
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

void SdlMixerAudio::Prepare(const AudioClip& clip) {
    if (!deviceOpen_ || !clip.described() || chunks_.count(&clip) != 0) return;
    if (!synthesis_) synthesis_ = std::make_unique<Synthesis>(device_);
    synthesis_->Ask(clip, false);
}

void SdlMixerAudio::Poll() {
    if (!musicWaiting_) return;
    const AudioClip* music = CurrentMusic();
    if (music == nullptr) {
        musicWaiting_ = false;
        return;
    }
    Chunk* chunk = ChunkFor(*music, &musicWaiting_);
    if (chunk != nullptr) StartMusic(*chunk);
}

bool SdlMixerAudio::musicHeard() const { return deviceOpen_ && Mix_Playing(kMusicChannel) != 0; }

void SdlMixerAudio::FinishPreparing() {
    if (synthesis_) synthesis_->WaitUntilIdle();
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
