#pragma once
// Sound: clips synthesized from short recipes (so no sound files ship), a backend that plays them
// (SDL_mixer where there is an audio device, a recorder everywhere else) and the AudioSource component
// the game plays them through. Every effect played is reported to the EventLog as {"sound": name}, by
// every backend, so headless runs show what a player would have heard.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"

namespace engine {

enum class Waveform { Sine, Square, Triangle, Saw, Noise };

// Attack, decay and release in seconds, sustain a level 0..1. When a note is shorter than attack +
// decay + release the three shrink in proportion, so every note still starts and ends at silence.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.6f;
    float release = 0.05f;
};

// One voice of a recipe: a note, or a run of notes (arpeggio) that all share the same shape.
struct SoundLayer {
    Waveform waveform = Waveform::Sine;
    // Hz at the start of each note. For noise: how often a new random value is drawn, so a low value
    // rumbles and the sample rate or above hisses.
    float frequency = 440;
    float endFrequency = 0;  // Hz reached at the end of each note (a glide); 0 keeps the frequency
    float start = 0;         // seconds from the start of the clip
    float duration = 0.1f;   // seconds per note, release included
    Envelope envelope{};
    float volume = 0.5f;
    float secondTone = 0;           // frequency ratio of a second tone mixed in (2 = an octave up); 0 = none
    float secondToneVolume = 0.5f;  // relative to the first tone
    std::vector<float> arpeggio{};  // semitones above frequency, one note each; empty = a single note
    float arpeggioStep = 0.08f;     // seconds between the starts of arpeggio notes
    float lowPass = 0;              // cut-off in Hz; 0 = none
};

struct SoundRecipe {
    std::string name;
    std::vector<SoundLayer> layers{};
    float gain = 1;           // on the mix; a mix that would go past the peak limit is scaled down instead
    std::uint32_t seed = 1;   // for noise layers: the same recipe always gives the same samples
};

// A clip holds its samples, or only the recipe they are made from: a described clip (Describe) knows
// its name and length at no cost, which is all a recorder needs; only a backend that is heard
// synthesizes it.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples{};         // mono, -1..1; empty in a described clip
    std::optional<SoundRecipe> recipe{};  // what a described clip's samples are made from

    float length() const;  // seconds; a described clip's is that of its samples once synthesized
    bool described() const { return samples.empty() && recipe.has_value(); }
};

// Deterministic. Peaks never pass 0.95 and the clip ends on a short fade, so it never clicks.
AudioClip Synthesize(const SoundRecipe& recipe, int sampleRate = 44100);
// How many samples Synthesize makes of the recipe, without making them.
std::size_t SynthesizedSampleCount(const SoundRecipe& recipe, int sampleRate = 44100);
// A clip with the recipe's name and no samples yet.
AudioClip Describe(SoundRecipe recipe, int sampleRate = 44100);

struct PlayedSound {
    std::string name;
    float volume = 1;
    bool music = false;

    bool operator==(const PlayedSound&) const = default;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // One music track at a time: starting another replaces it.
    virtual void PlayMusic(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void StopMusic() = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual void PlayOneShot(const AudioClip& clip, float volume) = 0;

    // The clip of the music playing now, or null.
    virtual const AudioClip* CurrentMusic() const = 0;

    // Says that a clip will be played, so that a backend that makes samples can start on it early. The
    // clip must outlive the backend.
    virtual void Prepare(const AudioClip& clip) { (void)clip; }
    // Once a frame on the main thread: picks up work finished elsewhere.
    virtual void Poll() {}
};

// Plays nothing; records everything and reports effects to the EventLog. A music track that does not
// loop counts as playing for its length in unscaled time.
class NullAudio : public AudioBackend {
public:
    void PlayMusic(const AudioClip& clip, bool loop, float volume) override;
    void StopMusic() override;
    void SetMusicVolume(float volume) override;
    void PlayOneShot(const AudioClip& clip, float volume) override;
    const AudioClip* CurrentMusic() const override;

    const std::vector<PlayedSound>& played() const { return played_; }
    void ClearPlayed() { played_.clear(); }
    float musicVolume() const { return musicVolume_; }

protected:
    bool musicLoops() const { return musicLoops_; }

private:
    std::vector<PlayedSound> played_;
    const AudioClip* music_ = nullptr;
    bool musicLoops_ = false;
    double musicStartedAt_ = 0;
    float musicVolume_ = 1;
};

// The audio device through SDL_mixer (44100 Hz, 16-bit, stereo). Music plays on a reserved channel,
// effects on the others; each clip is converted to a mixer chunk once. Described clips are synthesized
// and converted on a worker thread, those asked for by a play first, so start-up never waits for them:
// an effect played before its clip is ready is recorded but not heard, and music whose clip is not ready
// starts at the first Poll after it is. Without an audio device it logs one line, synthesizes nothing
// and carries on as a NullAudio, so the game never has to care.
class SdlMixerAudio : public NullAudio {
public:
    SdlMixerAudio();
    ~SdlMixerAudio() override;
    SdlMixerAudio(const SdlMixerAudio&) = delete;
    SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

    void PlayMusic(const AudioClip& clip, bool loop, float volume) override;
    void StopMusic() override;
    void SetMusicVolume(float volume) override;
    void PlayOneShot(const AudioClip& clip, float volume) override;
    void Prepare(const AudioClip& clip) override;
    void Poll() override;

    // False when there was no device and nothing is heard.
    bool deviceOpen() const { return deviceOpen_; }
    // True while the music track sounds on the device.
    bool musicHeard() const;
    // Blocks until the worker has made every clip asked for so far.
    void FinishPreparing();

private:
    struct DeviceFormat {
        int frequency = 0;
        std::uint16_t format = 0;
        int channels = 0;
    };
    struct Chunk;
    class Synthesis;
    // The clip's chunk; null while a described clip is still being made (*waiting is then true) or when
    // the clip cannot be played.
    Chunk* ChunkFor(const AudioClip& clip, bool* waiting = nullptr);
    void StartMusic(Chunk& chunk);

    bool deviceOpen_ = false;
    DeviceFormat device_;
    bool musicWaiting_ = false;
    std::map<const AudioClip*, std::unique_ptr<Chunk>> chunks_;
    std::unique_ptr<Synthesis> synthesis_;
};

class Audio {
public:
    // Replaces the backend; nullptr installs a fresh NullAudio.
    static void Install(std::unique_ptr<AudioBackend> backend);
    // A NullAudio until the host installs another.
    static AudioBackend& Backend();

private:
    static inline std::unique_ptr<AudioBackend> backend_;
};

// Plays one clip, found by resource path ("Sounds/bgm") or set directly. A looping source is music and
// goes through PlayMusic; any other plays as an effect. Changes to volume or mute reach a playing music
// source at the next Update.
class AudioSource : public Behaviour<AudioSource> {
public:
    static constexpr const char* kTypeName = "AudioSource";

    AudioSource() = default;
    // A copy takes the settings, never the playing state.
    AudioSource(const AudioSource& other);

    std::string clipPath;
    bool loop = false;
    float volume = 1;
    bool mute = false;
    bool playOnAwake = false;

    void Load(const nlohmann::json& values) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The clip set directly, or else the one at clipPath (null, with a log line, when there is none).
    const AudioClip* clip() const;
    void SetClip(const AudioClip* clip);

    void Play();
    void Stop();
    // An effect at volume times the source's volume, whatever the source's own clip is.
    void PlayOneShot(const AudioClip* clip, float volumeScale = 1);
    // For music: while the backend plays this source's clip. For an effect: until its length has passed
    // in unscaled time.
    bool isPlaying() const;

private:
    float EffectiveVolume() const { return mute ? 0.0f : volume; }

    const AudioClip* clip_ = nullptr;
    mutable const AudioClip* resolvedClip_ = nullptr;
    mutable std::string resolvedPath_;
    bool playingMusic_ = false;
    float appliedMusicVolume_ = -1;
    double effectEndsAt_ = -1;
};

// Adds AudioSource to the component registry.
void RegisterAudioComponents();

}  // namespace engine
