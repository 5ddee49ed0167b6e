/*
 * Checks how sound recipes become clips and how clips travel through sources and backends. The
 * helpers at the top reduce a clip to a few numbers (length, loudness, zero crossings, spectrum),
 * so sounds can be compared without reference recordings. The suites then climb in layers: bare
 * synthesis, the game's own recipes, AudioSource routing into a recording backend, and the SDL
 * mixer without a device and with the dummy one. The installed backend, the event log, the clock
 * and the resource table are shared by the whole process, so the tests that read the event log
 * clear it first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/audio.h"
#include "platform/event_log.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/world.h"
#include "sounds/game_sounds.h"
#include "test_support.h"

namespace engine {
namespace {

using engine::test_support::LogCapture;
using engine::test_support::ScopedEnv;

// The expected recipe names, case included. They serve as keys into the synthesized clips and,
// behind "Sounds/", as resource paths. A recipe added to the game must be added here too, because
// EveryNamedClipIsClean compares the two counts.
const std::vector<std::string> kGameSounds = {
    "block_pick",    "block_set",      "block_bug",   "block_remove0", "block_remove1", "block_remove2",
    "block_remove3", "block_remove4",  "block_remove5", "box_combo2",  "box_combo3",    "box_combo4",
    "box_combo5",    "box_combo6",     "box_combo7",  "box_combo8",    "box_Clear",     "box_UP",
    "block_generate", "block_turn",    "block_tap",   "button",      "block_key",     "block_bomb",    "block_time",
    "block_new",     "block_lose",     "block_gray",  "block_add",   "block_reset",   "block_star",
    "mail_sent",     "mail_failed",    "calendar_coin", "calendar_stamp", "bgm"};

struct Features {
    float seconds;
    // Root mean square of the samples: 0 for silence, 1 for a full-scale square wave.
    float rms;
    float crossingsPerSecond;  // a rough pitch measure
};

// Gathers energy and sign changes in one pass. A sample of exactly 0 counts as positive, so
// silence has no crossings. A pure tone changes sign twice per cycle, so 440 Hz reads as about 880
// crossings per second.
Features Measure(const AudioClip& clip) {
    double energy = 0;
    int crossings = 0;
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        energy += clip.samples[i] * clip.samples[i];
        if (i > 0 && (clip.samples[i - 1] < 0) != (clip.samples[i] < 0)) ++crossings;
    }
    const float seconds = clip.length();
    // The max keeps a clip without samples from dividing by zero: energy 0 over 1 gives an rms of
    // 0.
    return {seconds, static_cast<float>(std::sqrt(energy / std::max<std::size_t>(clip.samples.size(), 1))),
            seconds > 0 ? static_cast<float>(crossings) / seconds : 0.0f};
}

// Largest absolute sample in the half-open range from..to. The range is cut at the clip's end, and
// an empty range gives 0.
float Peak(const AudioClip& clip, std::size_t from, std::size_t to) {
    float peak = 0;
    for (std::size_t i = from; i < to && i < clip.samples.size(); ++i) peak = std::max(peak, std::abs(clip.samples[i]));
    return peak;
}

// In-place radix-2 transform. The size must be a power of two, since both the bit reversal and the
// doubling of the block length rely on it. The result is not scaled, which does not matter to
// BandFingerprint because it turns energies into shares.
void Fft(std::vector<std::complex<double>>& values) {
    const std::size_t n = values.size();
    // Puts the values into bit-reversed order, which the in-place passes below need. j is a
    // counter that carries from the top bit down: for n = 8 it runs 4, 2, 6, 1, 5, 3, 7 while i
    // runs 1 to 7.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swapping only when i < j moves each pair once; without the test the second visit would
        // undo the first.
        if (i < j) std::swap(values[i], values[j]);
    }
    // Each pass joins neighbouring transforms of half the length into one of the full length, so
    // the passes must run from short to long.
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t i = 0; i < n; i += length) {
            std::complex<double> turn = 1;
            for (std::size_t k = 0; k < length / 2; ++k, turn *= step) {
                // Both inputs are read before either slot is written, because the outputs
                // overwrite the same two slots.
                const std::complex<double> even = values[i + k];
                const std::complex<double> odd = values[i + k + length / 2] * turn;
                values[i + k] = even + odd;
                values[i + k + length / 2] = even - odd;
            }
        }
    }
}

// Share of the clip's energy in each third of an octave from 60 Hz up, over Hann-windowed frames of
// the first two seconds (longer than any effect; the music is told apart by its length).
std::vector<double> BandFingerprint(const AudioClip& clip) {
    // A power of two, as Fft requires. At 44100 Hz one bin is about 21.5 Hz wide.
    constexpr std::size_t kFrame = 2048;
    // 24 thirds of an octave make 8 octaves, so the bands reach from 60 Hz to 60 * 2^8 = 15360 Hz.
    constexpr int kBands = 24;
    const std::size_t used = std::min<std::size_t>(clip.samples.size(), 2 * static_cast<std::size_t>(clip.sampleRate));
    std::vector<double> bands(kBands, 0.0);
    std::vector<std::complex<double>> frame(kFrame);
    // Frames advance by half their length. The Hann window fades to zero at its edges, and two
    // windows half a frame apart add up to 1, so a sound at the edge of one frame is weighed fully
    // by its neighbour.
    for (std::size_t start = 0; start < used; start += kFrame / 2) {
        for (std::size_t i = 0; i < kFrame; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kFrame);
            // The last frames run past the used samples and are filled with zeros, so a clip
            // shorter than one frame still gets a fingerprint.
            frame[i] = start + i < used ? clip.samples[start + i] * window : 0.0;
        }
        Fft(frame);
        // Bin 0 is left out because the logarithm of 0 Hz is not finite. Bins above the middle
        // only mirror the lower ones for real input.
        for (std::size_t k = 1; k < kFrame / 2; ++k) {
            const double hz = static_cast<double>(k) * clip.sampleRate / kFrame;
            // Three bands per octave: 430.7 Hz gives 3 * log2(7.18) = 8.5, so band 8. The floor
            // matters below 60 Hz: 50 Hz gives -0.79, which must become -1 and be skipped, while a
            // bare cast would put it into band 0.
            const int band = static_cast<int>(std::floor(3.0 * std::log2(hz / 60.0)));
            if (band >= 0 && band < kBands) bands[static_cast<std::size_t>(band)] += std::norm(frame[k]);
        }
    }
    double total = 0;
    for (double energy : bands) total += energy;
    // Shares instead of raw energies make the fingerprint independent of volume and length. A
    // silent clip keeps all zeros instead of dividing by zero.
    for (double& energy : bands) energy /= total > 0 ? total : 1.0;
    return bands;
}

// True when the larger value exceeds the smaller by more than the ratio, whichever comes first.
// With 1.25, lengths 1.0 and 1.3 differ but 1.0 and 1.2 do not. Meant for values that are not
// negative.
bool Differs(float a, float b, float ratio) { return std::max(a, b) > std::min(a, b) * ratio; }

TEST(Synthesize, LengthFollowsTheLayersAndArpeggio) {
    // A low rate of 1000 keeps the arithmetic readable: (0.1 + 0.2) s * 1000 = 300 samples.
    SoundRecipe single{.name = "one", .layers = {{.frequency = 440, .start = 0.1f, .duration = 0.2f}}};
    EXPECT_EQ(Synthesize(single, 1000).samples.size(), 300u);
    // The three arpeggio notes start 0.1 s apart and the last one still gets its full duration.
    // The second layer ends after 0.1 s, so it must not affect the total: the longest layer
    // decides.
    SoundRecipe run{.name = "run",
                    .layers = {{.frequency = 440, .start = 0.05f, .duration = 0.2f, .arpeggio = {0, 4, 7},
                                .arpeggioStep = 0.1f},
                               {.frequency = 220, .duration = 0.1f}}};
    const AudioClip clip = Synthesize(run, 1000);
    EXPECT_EQ(clip.samples.size(), 450u);  // 0.05 + 2 * 0.1 + 0.2
    EXPECT_FLOAT_EQ(clip.length(), 0.45f);
    EXPECT_EQ(clip.name, "run");
    EXPECT_EQ(clip.sampleRate, 1000);
    // Nothing sounds before the first layer starts.
    EXPECT_EQ(Peak(Synthesize(single, 1000), 0, 100), 0.0f);
}

TEST(Synthesize, LoudMixesAreLimitedAndEdgesAreSilent) {
    // Square waves at full volume with no attack would click and clip without envelope fitting and limiting.
    SoundRecipe loud{.name = "loud",
                     .layers = {{.waveform = Waveform::Square, .frequency = 300, .duration = 0.05f,
                                 .envelope = {.attack = 0.5f, .decay = 0.5f, .sustain = 1.0f, .release = 0.5f},
                                 .volume = 4.0f},
                                {.waveform = Waveform::Saw, .frequency = 310, .duration = 0.05f, .volume = 4.0f}},
                     .gain = 3.0f};
    const AudioClip clip = Synthesize(loud);
    const float peak = Peak(clip, 0, clip.samples.size());
    // The small margin allows for float rounding at the 0.95 limit.
    EXPECT_LE(peak, 0.95f + 1e-6f);
    EXPECT_GT(peak, 0.9f);  // limited, not silenced
    EXPECT_LT(std::abs(clip.samples.front()), 0.01f);
    EXPECT_LT(std::abs(clip.samples.back()), 0.01f);
}

TEST(Synthesize, GlideMovesThePitch) {
    SoundRecipe glide{.name = "up",
                      .layers = {{.frequency = 200, .endFrequency = 1600, .duration = 1.0f,
                                  .envelope = {.attack = 0.01f, .decay = 0, .sustain = 1, .release = 0.01f}}}};
    const AudioClip clip = Synthesize(glide, 8000);
    auto crossings = [&](std::size_t from, std::size_t to) {
        int count = 0;
        // Starts one past the range's first sample because each sample is compared with the one
        // before it.
        for (std::size_t i = from + 1; i < to; ++i)
            if ((clip.samples[i - 1] < 0) != (clip.samples[i] < 0)) ++count;
        return count;
    };
    // 200 Hz rising to 1600 Hz exponentially, f(t) = 200 * 8^t: the first 0.2 s hold 49.6 cycles, the last
    // 0.2 s 261.8 (a linear glide would give 68 and 248, no glide 40 and 40).
    EXPECT_NEAR(crossings(0, 1600), 99, 4);
    EXPECT_NEAR(crossings(6400, 8000), 524, 4);
}

TEST(Synthesize, NoiseIsReproducibleFromItsSeed) {
    SoundRecipe hiss{.name = "hiss", .layers = {{.waveform = Waveform::Noise, .frequency = 44100, .duration = 0.1f}},
                     .seed = 3};
    const AudioClip a = Synthesize(hiss);
    // Equal seeds must give equal samples bit for bit, so this compares the vectors exactly and
    // not within a tolerance.
    EXPECT_EQ(a.samples, Synthesize(hiss).samples);
    hiss.seed = 4;
    EXPECT_NE(a.samples, Synthesize(hiss).samples);
    EXPECT_GT(Measure(a).rms, 0.05f);
}

TEST(Synthesize, ADescribedClipKnowsItsLengthWithoutSamples) {
    // Shapes where a separate length calculation could drift from the real synthesis: no layers,
    // an arpeggio, a negative start, and a duration that falls between samples (0.123457 s at 1000
    // Hz is 123.457 samples).
    const std::vector<SoundRecipe> recipes = {
        {.name = "empty"},
        {.name = "one", .layers = {{.frequency = 440, .start = 0.1f, .duration = 0.2f}}},
        {.name = "run",
         .layers = {{.frequency = 440, .start = 0.05f, .duration = 0.2f, .arpeggio = {0, 4, 7}, .arpeggioStep = 0.1f},
                    {.frequency = 220, .start = -1.0f, .duration = 0.1f}}},
        {.name = "odd", .layers = {{.frequency = 440, .duration = 0.123457f}}},
    };
    // Rate 0 is included so that both paths must also agree on the length and sample rate they
    // report for a degenerate rate.
    for (const int rate : {1000, 22050, 44100, 0}) {
        for (const SoundRecipe& recipe : recipes) {
            SCOPED_TRACE(recipe.name + " at " + std::to_string(rate));
            const AudioClip made = Synthesize(recipe, rate);
            const AudioClip described = Describe(recipe, rate);
            EXPECT_EQ(SynthesizedSampleCount(recipe, rate), made.samples.size());
            EXPECT_EQ(described.name, recipe.name);
            EXPECT_EQ(described.sampleRate, made.sampleRate);
            EXPECT_TRUE(described.samples.empty());
            EXPECT_EQ(described.described(), true);
            // Exact equality is intended: code that times a sound must get the same answer whether
            // or not the samples exist.
            EXPECT_EQ(described.length(), made.length());
        }
    }
}

// The game's clips, synthesized once for the whole suite.
class GameSounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const SoundRecipe& recipe : brevora::GameSoundRecipes()) made_[recipe.name] = Synthesize(recipe);
    }
    // Throws std::out_of_range for a name without a recipe, so a missing clip fails the test
    // instead of yielding an empty one.
    static const AudioClip& Clip(const std::string& name) { return made_.at(name); }

private:
    // Shared by the tests of this suite and only read after SetUpTestSuite; inline so that the
    // static member can be defined inside the class.
    static inline std::map<std::string, AudioClip> made_;
};

TEST_F(GameSounds, EveryNamedClipIsClean) {
    for (const std::string& name : kGameSounds) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Clip(name).name, name);
        const AudioClip& clip = Clip(name);
        ASSERT_FALSE(clip.samples.empty());
        EXPECT_LE(Peak(clip, 0, clip.samples.size()), 1.0f);
        EXPECT_LT(std::abs(clip.samples.front()), 0.02f);
        // Looks at the last four samples, since a single last sample could lie on a zero crossing
        // of a wave that is still loud.
        EXPECT_LT(Peak(clip, clip.samples.size() - 4, clip.samples.size()), 0.02f);
        EXPECT_GT(Measure(clip).rms, 0.005f) << "audible";
        if (name == "bgm") {
            EXPECT_GE(clip.length(), 8.0f);
            EXPECT_LE(clip.length(), 16.5f);
            EXPECT_LT(Peak(clip, 0, clip.samples.size()), 0.6f) << "music stays under the effects";
        } else {
            EXPECT_LE(clip.length(), 2.0f) << "effects are short";
        }
    }
    // The loop above finds missing recipes; the count finds extra ones that kGameSounds does not
    // list.
    EXPECT_EQ(brevora::GameSoundRecipes().size(), kGameSounds.size());
}

TEST_F(GameSounds, RegisteringDescribesEveryClipWithoutSynthesizingIt) {
    Audio::Install(nullptr);
    brevora::RegisterGameSounds();
    for (const std::string& name : kGameSounds) {
        SCOPED_TRACE(name);
        const AudioClip* clip = Resources::LoadAudio("Sounds/" + name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->name, name);
        EXPECT_TRUE(clip->described()) << "a recorder needs no samples";
        // The described length must equal that of the clip this suite really synthesized.
        EXPECT_EQ(clip->length(), Clip(name).length());
    }
}

TEST_F(GameSounds, EveryPairSoundsDifferent) {
    // Two clips count as different when their lengths are clearly apart or their spectra are: the L1
    // distance of the band fingerprints runs from 0 (same spectrum) to 2 (no band in common).
    std::map<std::string, std::vector<double>> fingerprints;
    for (const std::string& name : kGameSounds) fingerprints[name] = BandFingerprint(Clip(name));
    // b starts after a, so each unordered pair is compared once: 36 names make 630 pairs.
    for (auto a = fingerprints.begin(); a != fingerprints.end(); ++a)
        for (auto b = std::next(a); b != fingerprints.end(); ++b) {
            double distance = 0;
            for (std::size_t band = 0; band < a->second.size(); ++band) distance += std::abs(a->second[band] - b->second[band]);
            const float lengthA = Clip(a->first).length();
            const float lengthB = Clip(b->first).length();
            // Either criterion is enough. Two clips with nearly the same spectrum pass if one is
            // more than 1.25 times as long as the other.
            EXPECT_TRUE(distance > 0.25 || Differs(lengthA, lengthB, 1.25f))
                << a->first << " and " << b->first << " are hard to tell apart (spectral distance " << distance << ")";
        }
}

TEST_F(GameSounds, MoreLinesAndBiggerCombosSoundLongerAndHigher) {
    for (const char* prefix : {"block_remove", "box_combo"}) {
        // The combo names begin at 2 and end at 8, the remove names used here run from 1 to 5.
        // block_remove0 does not belong to the rising series and has its own check at the end.
        const int first = std::string(prefix) == "box_combo" ? 2 : 1;
        const int last = std::string(prefix) == "box_combo" ? 8 : 5;
        // Stops before last because every step compares n with n + 1.
        for (int n = first; n < last; ++n) {
            SCOPED_TRACE(prefix + std::to_string(n));
            const Features low = Measure(Clip(prefix + std::to_string(n)));
            const Features high = Measure(Clip(prefix + std::to_string(n + 1)));
            EXPECT_GT(high.seconds, low.seconds);
            EXPECT_GT(high.crossingsPerSecond, low.crossingsPerSecond);
        }
    }
    EXPECT_LT(Clip("block_remove0").length(), Clip("block_remove1").length() / 3);
}

// Installs a NullAudio for each test and keeps a raw pointer to it, so a test can drive sources in
// a world and then read what reached the backend. The clips are silent because only their names
// and lengths matter here.
class AudioRouting : public ::testing::Test {
protected:
    void SetUp() override {
        EventLog::Clear();
        auto backend = std::make_unique<NullAudio>();
        // Taken before the move: Install receives the ownership, and this pointer is usable only
        // while that backend stays installed.
        audio = backend.get();
        Audio::Install(std::move(backend));
        music.name = "bgm";
        music.samples.assign(44100, 0.0f);  // one second
        tick.name = "tick";
        // 4410 samples are a tenth of the second that 44100 make, so tick has ended once the clock
        // advances by 0.2.
        tick.samples.assign(4410, 0.0f);
        Resources::RegisterAudio("Sounds/test_music", &music);
        Resources::RegisterAudio("Sounds/test_tick", &tick);
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the backend is replaced while the music clip
        // it may still point to is alive.
        Audio::Install(nullptr);
        EventLog::Clear();
    }
    // The loop flag decides the route tested below: a looping source plays as music, any other as
    // a one-shot effect.
    AudioSource* Source(const std::string& path, bool loop) {
        GameObject* object = world.CreateObject("speaker");
        auto* source = object->AddComponent<AudioSource>();
        source->clipPath = path;
        source->loop = loop;
        return source;
    }

    World world;
    NullAudio* audio = nullptr;
    AudioClip music;
    AudioClip tick;
};

TEST_F(AudioRouting, NullAudioRecordsAndReportsEffects) {
    audio->PlayOneShot(tick, 0.5f);
    audio->PlayMusic(music, true, 0.3f);
    audio->PlayOneShot(tick, 2.0f);
    // The requested volume 2.0 is recorded as 1.0, so volumes are capped at full.
    EXPECT_EQ(audio->played(), (std::vector<PlayedSound>{{"tick", 0.5f, false}, {"bgm", 0.3f, true}, {"tick", 1.0f, false}}));
    // Music is not an event: only what a player hears as a reaction to something.
    EXPECT_EQ(EventLog::TakeAll(), (std::vector<nlohmann::json>{{{"sound", "tick"}}, {{"sound", "tick"}}}));
    EXPECT_EQ(audio->CurrentMusic(), &music);
    audio->StopMusic();
    EXPECT_EQ(audio->CurrentMusic(), nullptr);
}

TEST_F(AudioRouting, MusicThatDoesNotLoopEndsAfterItsLength) {
    audio->PlayMusic(music, false, 1);
    // The end of the music follows the game clock and not real time: 0.9 s is inside the
    // one-second clip, 1.1 s is past it.
    Time::Advance(0.9);
    EXPECT_EQ(audio->CurrentMusic(), &music);
    Time::Advance(0.2);
    EXPECT_EQ(audio->CurrentMusic(), nullptr);
}

TEST_F(AudioRouting, LoopingSourceIsMusicAndStopsOnlyItsOwnTrack) {
    AudioSource* bgm = Source("Sounds/test_music", true);
    bgm->volume = 0.4f;
    bgm->Play();
    EXPECT_EQ(audio->played().back(), (PlayedSound{"bgm", 0.4f, true}));
    EXPECT_TRUE(bgm->isPlaying());
    // TakeAll also empties the log, so later checks see only newer events.
    EXPECT_TRUE(EventLog::TakeAll().empty());

    // Mute and volume reach the playing track at the next frame.
    bgm->mute = true;
    world.Step(1.0 / 60);
    EXPECT_EQ(audio->musicVolume(), 0.0f);
    bgm->mute = false;
    bgm->volume = 0.8f;
    world.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.8f);

    // Another track replaces it; stopping the first source must not silence the new one.
    AudioClip other{.name = "other", .samples = std::vector<float>(100, 0.0f)};
    audio->PlayMusic(other, true, 1);
    // The source was never stopped, but it counts as playing only while its own track is the
    // current music.
    EXPECT_FALSE(bgm->isPlaying());
    bgm->Stop();
    EXPECT_EQ(audio->CurrentMusic(), &other);
}

TEST_F(AudioRouting, EffectSourcePlaysOneShotsAndHonoursMute) {
    AudioSource* sfx = Source("Sounds/test_tick", false);
    sfx->volume = 0.5f;
    sfx->Play();
    EXPECT_TRUE(sfx->isPlaying());
    Time::Advance(0.2);
    EXPECT_FALSE(sfx->isPlaying());
    sfx->PlayOneShot(&music, 0.5f);
    // The source's volume and the call's scale multiply: 0.5 * 0.5 = 0.25. The music clip is
    // recorded as an effect here, because the way it is played decides and not the clip.
    EXPECT_EQ(audio->played(), (std::vector<PlayedSound>{{"tick", 0.5f, false}, {"bgm", 0.25f, false}}));
    EXPECT_EQ(EventLog::TakeAll().size(), 2u);

    sfx->mute = true;
    sfx->Play();
    sfx->PlayOneShot(&tick);
    // Muted effects are neither recorded nor reported, unlike muted music, which keeps its track
    // at volume 0.
    EXPECT_EQ(audio->played().size(), 2u);
    EXPECT_TRUE(EventLog::TakeAll().empty());
}

TEST_F(AudioRouting, PlayOnAwakeStartsWhenEnabledAndStopsWhenDisabled) {
    GameObject* object = world.CreateObject("music");
    auto source = std::make_unique<AudioSource>();
    // Loaded before the component is added, since adding it to an active object is what starts
    // playOnAwake.
    source->Load(nlohmann::json{{"clip", "Sounds/test_music"}, {"loop", true}, {"playOnAwake", true}, {"volume", 0.6}});
    auto* raw = static_cast<AudioSource*>(object->AddComponent(std::move(source)));
    EXPECT_TRUE(raw->isPlaying());
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.6f);
    object->SetActive(false);
    EXPECT_EQ(audio->CurrentMusic(), nullptr);
}

TEST_F(AudioRouting, MissingClipIsLoggedNotPlayed) {
    LogCapture log;
    AudioSource* nothing = Source("Sounds/no_such_sound", false);
    nothing->Play();
    nothing->PlayOneShot(nullptr);
    EXPECT_TRUE(audio->played().empty());
    EXPECT_FALSE(nothing->isPlaying());
    EXPECT_EQ(log.errors.size(), 1u);    // the resource lookup
    EXPECT_EQ(log.warnings.size(), 2u);  // nothing to play, no clip given
}

TEST(SdlMixerAudio, WithoutADeviceItStillRecordsAndReports) {
    // An audio driver that does not exist stands for a machine without sound.
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    EventLog::Clear();
    LogCapture capture;  // mutes the echo
    std::vector<std::string> lines;
    // Collects every log message during the mixer's life, so the count below shows that the
    // missing device is mentioned once and not again for each sound.
    const int token = Log::Subscribe([&](const LogMessage& m) { lines.push_back(m.text); });
    {
        SdlMixerAudio mixer;
        EXPECT_FALSE(mixer.deviceOpen());
        AudioClip clip{.name = "tick", .samples = std::vector<float>(441, 0.1f)};
        mixer.PlayOneShot(clip, 1);
        mixer.PlayMusic(clip, true, 1);
        EXPECT_EQ(mixer.CurrentMusic(), &clip);
        EXPECT_EQ(mixer.played().size(), 2u);
    }
    // The subscriber refers to a local vector, so it must be removed before the test returns. The
    // mixer is already gone by then, which means messages from its shutdown are counted too.
    Log::Unsubscribe(token);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(EventLog::TakeAll(), (std::vector<nlohmann::json>{{{"sound", "tick"}}}));
}

TEST(SdlMixerAudio, PlaysThroughTheDummyDevice) {
    // Set before the mixer is built, because SDL picks its driver when audio is opened.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    EventLog::Clear();
    {
        SdlMixerAudio mixer;
        if (!mixer.deviceOpen()) GTEST_SKIP() << "SDL has no dummy audio driver here";
        const AudioClip tick = Synthesize({.name = "tick", .layers = {{.frequency = 880, .duration = 0.3f}}});
        const AudioClip bgm = Synthesize({.name = "bgm", .layers = {{.frequency = 220, .duration = 2.0f}}});
        for (int i = 0; i < 20; ++i) mixer.PlayOneShot(tick, 0.5f);  // more than there are channels
        mixer.PlayMusic(bgm, true, 0.3f);
        EXPECT_TRUE(mixer.musicHeard()) << "a clip with samples plays at once";
        mixer.SetMusicVolume(0.1f);
        mixer.StopMusic();
        EXPECT_FALSE(mixer.musicHeard());
        // 20 effects and one track: a request is recorded even when no channel is free for it.
        EXPECT_EQ(mixer.played().size(), 21u);
    }
    EXPECT_EQ(EventLog::TakeAll().size(), 20u);
}

TEST(SdlMixerAudio, DescribedClipsAreMadeAwayFromThePlayAndMusicStartsWhenReady) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    EventLog::Clear();
    const SoundRecipe tone{.name = "tone", .layers = {{.frequency = 440, .duration = 0.5f}}};
    // These clips are declared outside the block so that they outlive the mixer, which hands out
    // their addresses as CurrentMusic.
    const AudioClip music = Describe({.name = "music", .layers = {{.frequency = 220, .duration = 3.0f}}});
    const AudioClip early = Describe(tone);
    const AudioClip prepared = Describe(tone);
    const AudioClip later = Describe({.name = "later", .layers = {{.frequency = 330, .duration = 0.5f}}});
    {
        SdlMixerAudio mixer;
        if (!mixer.deviceOpen()) GTEST_SKIP() << "SDL has no dummy audio driver here";
        // Prepare makes the samples ahead of time but is not a play, so it adds nothing to played
        // or to the event log.
        mixer.Prepare(prepared);
        // Each is recorded and reported when played, whether or not its samples are made yet.
        mixer.PlayOneShot(early, 1);
        mixer.PlayMusic(music, true, 0.5f);
        EXPECT_EQ(mixer.CurrentMusic(), &music);
        mixer.FinishPreparing();
        EXPECT_FALSE(mixer.musicHeard()) << "music starts in the frame's poll, on the main thread";
        mixer.Poll();
        EXPECT_TRUE(mixer.musicHeard());
        mixer.PlayOneShot(prepared, 1);
        mixer.PlayOneShot(early, 1);

        // A track stopped or replaced while it is being made never starts.
        mixer.PlayMusic(later, true, 0.5f);
        EXPECT_FALSE(mixer.musicHeard()) << "the old track stops at once";
        mixer.StopMusic();
        mixer.FinishPreparing();
        mixer.Poll();
        EXPECT_FALSE(mixer.musicHeard());
        // early, music, prepared, early again and later. The two tracks are recorded but not
        // reported, which leaves the three "tone" events below.
        EXPECT_EQ(mixer.played().size(), 5u);
    }
    EXPECT_EQ(EventLog::TakeAll(),
              (std::vector<nlohmann::json>{{{"sound", "tone"}}, {{"sound", "tone"}}, {{"sound", "tone"}}}));
}

}  // namespace
}  // namespace engine
