// Turning a SoundRecipe into samples.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/audio.h"

namespace engine {
namespace {

// Synthesize scales a louder mix down to this level; a quieter one is left as it is.
constexpr float kPeak = 0.95f;
// Long enough to hide the step a filter tail leaves at the very end, short enough not to be heard.
constexpr float kEndFadeSeconds = 0.004f;

// A small generator of our own, so that a recipe sounds the same on every machine and library.
class NoiseSource {
public:
    // The shifts and xors in Next would keep a zero state at zero for good, so seed 0 is swapped
    // for a fixed nonzero value.
    explicit NoiseSource(std::uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
    float Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        // Dividing by 2^31 maps the 32-bit state to 0..2, and subtracting 1 centres it on zero.
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state_;
};

// The phase must already be wrapped to 0..1, as RenderNote does after every step; the result lies
// in -1..1.
float Oscillator(Waveform waveform, double phase) {
    // phase in cycles, 0..1
    switch (waveform) {
        case Waveform::Sine: return static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
        case Waveform::Square: return phase < 0.5 ? 1.0f : -1.0f;
        case Waveform::Triangle: {
            // Starts at 0 and rises, like the sine, so a note opens without a step.
            const double t = phase < 0.25 ? phase : phase < 0.75 ? 0.5 - phase : phase - 1.0;
            // t stays within -0.25..0.25, so the factor 4 gives full scale: phase 0.25 gives 1,
            // 0.5 gives 0 and 0.75 gives -1.
            return static_cast<float>(4.0 * t);
        }
        // Rises from 0 to 1 over the first half, jumps to -1 and climbs back to 0, so it too opens
        // at zero.
        case Waveform::Saw: return static_cast<float>(phase < 0.5 ? 2.0 * phase : 2.0 * phase - 2.0);
        // RenderNote makes noise itself by holding random values, so this case only completes the
        // switch.
        case Waveform::Noise: return 0.0f;
    }
    return 0.0f;
}

// Gives the level, 0..1, at t seconds into a note, and 0 outside the note.
float EnvelopeLevel(const Envelope& shape, float duration, float t) {
    float attack = std::max(shape.attack, 0.0f);
    float decay = std::max(shape.decay, 0.0f);
    float release = std::max(shape.release, 0.0f);
    const float sustain = std::clamp(shape.sustain, 0.0f, 1.0f);
    const float phases = attack + decay + release;
    if (phases > duration && phases > 0) {
        // With the default 0.005 + 0.05 + 0.05 = 0.105 s, a note of 0.0525 s halves each phase and
        // leaves no time at the sustain level.
        const float shrink = duration / phases;
        attack *= shrink;
        decay *= shrink;
        release *= shrink;
    }
    if (t < 0 || t >= duration) return 0.0f;
    // With no attack this test fails at t = 0, so there is no division by zero.
    if (t < attack) return t / attack;
    t -= attack;
    if (t < decay) {
        // Squaring makes the fall fast at first and then gentle: halfway through a decay to 0.6
        // the level is 0.6 + 0.4 * 0.25 = 0.7.
        const float left = 1.0f - t / decay;
        return sustain + (1.0f - sustain) * left * left;
    }
    // t now counts from the end of the attack, so the attack is taken off here as well.
    const float releaseStart = duration - attack - release;
    if (t < releaseStart) return sustain;
    if (release <= 0) return 0.0f;
    const float left = 1.0f - (t - releaseStart) / release;
    return sustain * left * left;
}

// Start and end frequency of one note; they are equal when the layer does not glide.
struct NotePitch {
    double from;
    double to;
};

// Both ends of a glide are transposed by the same ratio: 440 to 220 Hz at 12 semitones becomes 880
// to 440. The start is held to at least 1 Hz before transposing, which keeps the logarithm in
// RenderNote defined.
NotePitch PitchOf(const SoundLayer& layer, float semitones) {
    const double ratio = std::pow(2.0, semitones / 12.0);
    const double from = std::max(layer.frequency, 1.0f) * ratio;
    return {from, layer.endFrequency > 0 ? layer.endFrequency * ratio : from};
}

// Two one-pole stages: gentle enough to keep the character, steep enough to take the edge off squares.
class LowPass {
public:
    // The coefficient is the share of the remaining gap each stage closes per sample; 1 passes the
    // input straight through.
    LowPass(float cutoff, int sampleRate)
        : coefficient_(cutoff > 0 ? 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * cutoff /
                                                   static_cast<float>(sampleRate))
                                  : 1.0f) {}
    float Filter(float x) {
        first_ += coefficient_ * (x - first_);
        second_ += coefficient_ * (first_ - second_);
        return second_;
    }

private:
    float coefficient_;
    float first_ = 0;
    float second_ = 0;
};

int UsableRate(int sampleRate) { return sampleRate > 0 ? sampleRate : 44100; }

float NoteCount(const SoundLayer& layer) { return layer.arpeggio.empty() ? 1.0f : static_cast<float>(layer.arpeggio.size()); }

// The last note starts one step per earlier note after the layer does: three notes of 0.1 s with a
// step of 0.08 s end at 2 * 0.08 + 0.1 = 0.26 s.
float LayerEnd(const SoundLayer& layer) {
    return std::max(layer.start, 0.0f) + (NoteCount(layer) - 1) * std::max(layer.arpeggioStep, 0.0f) +
           std::max(layer.duration, 0.0f);
}

// Adds one note to the mix, so overlapping notes and layers sum. The noise source is shared by
// reference, so each noise note carries on the sequence where the last one stopped.
void RenderNote(const SoundLayer& layer, float semitones, float noteStart, int sampleRate, NoiseSource& noise,
                std::vector<float>& mix) {
    const float duration = std::max(layer.duration, 0.0f);
    const auto first = static_cast<std::size_t>(std::lround(noteStart * static_cast<float>(sampleRate)));
    const auto count = static_cast<std::size_t>(duration * static_cast<float>(sampleRate));
    LowPass filter(layer.lowPass, sampleRate);
    // Phases are accumulated sample by sample rather than computed from t, so the wave stays
    // continuous while the pitch glides.
    double phase = 0;
    double secondPhase = 0;
    double holdPhase = 1;  // draws a noise value on the first sample
    float held = 0;
    const double step = 1.0 / sampleRate;
    const NotePitch pitch = PitchOf(layer, semitones);
    // Exponential, so a glide sounds even across octaves.
    const double glide = pitch.to != pitch.from && count > 0 ? std::log(pitch.to / pitch.from) / static_cast<double>(count) : 0.0;
    // The start is rounded to the nearest sample, so the second test keeps a note from writing
    // past the end of the mix.
    for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
        const float t = static_cast<float>(static_cast<double>(i) * step);
        const double hz = glide != 0 ? pitch.from * std::exp(glide * static_cast<double>(i)) : pitch.from;
        float value;
        if (layer.waveform == Waveform::Noise) {
            holdPhase += hz * step;
            // At 4410 Hz and a 44100 Hz rate a new value is drawn about every ten samples; the
            // samples between repeat the held one.
            if (holdPhase >= 1) {
                holdPhase -= std::floor(holdPhase);
                held = noise.Next();
            }
            value = held;
        } else {
            value = Oscillator(layer.waveform, phase);
            if (layer.secondTone > 0) value += layer.secondToneVolume * Oscillator(layer.waveform, secondPhase);
            phase += hz * step;
            phase -= std::floor(phase);
            secondPhase += hz * layer.secondTone * step;
            secondPhase -= std::floor(secondPhase);
        }
        // The envelope is applied before the filter, which therefore still has a tail when the
        // note ends; the closing fade in Synthesize covers that.
        value *= EnvelopeLevel(layer.envelope, duration, t) * layer.volume;
        mix[first + i] += layer.lowPass > 0 ? filter.Filter(value) : value;
    }
}

}  // namespace

float AudioClip::length() const {
    if (sampleRate <= 0) return 0.0f;
    // Counting samples, rather than taking the recipe's end time, gives the same length before and
    // after synthesis.
    const std::size_t count = described() ? SynthesizedSampleCount(*recipe, sampleRate) : samples.size();
    return static_cast<float>(count) / static_cast<float>(sampleRate);
}

std::size_t SynthesizedSampleCount(const SoundRecipe& recipe, int sampleRate) {
    float end = 0;
    for (const SoundLayer& layer : recipe.layers) end = std::max(end, LayerEnd(layer));
    // Rounded up so that a fraction of a sample at the end still gets a place; a recipe without
    // layers gives 0.
    return static_cast<std::size_t>(std::ceil(end * static_cast<float>(UsableRate(sampleRate))));
}

AudioClip Describe(SoundRecipe recipe, int sampleRate) {
    AudioClip clip;
    clip.name = recipe.name;
    clip.sampleRate = UsableRate(sampleRate);
    clip.recipe = std::move(recipe);
    return clip;
}

AudioClip Synthesize(const SoundRecipe& recipe, int sampleRate) {
    AudioClip clip;
    clip.name = recipe.name;
    clip.sampleRate = UsableRate(sampleRate);
    clip.samples.assign(SynthesizedSampleCount(recipe, clip.sampleRate), 0.0f);

    // One generator serves the whole recipe, so reordering layers or adding a noise note changes
    // the noise that follows.
    NoiseSource noise(recipe.seed);
    for (const SoundLayer& layer : recipe.layers) {
        if (layer.arpeggio.empty()) {
            RenderNote(layer, 0, std::max(layer.start, 0.0f), clip.sampleRate, noise, clip.samples);
            continue;
        }
        for (std::size_t n = 0; n < layer.arpeggio.size(); ++n) {
            const float noteStart = std::max(layer.start, 0.0f) + static_cast<float>(n) * std::max(layer.arpeggioStep, 0.0f);
            RenderNote(layer, layer.arpeggio[n], noteStart, clip.sampleRate, noise, clip.samples);
        }
    }

    float peak = 0;
    for (float& s : clip.samples) {
        // Gain comes before the peak is measured, so the limit holds for whatever gain the recipe
        // asks.
        s *= recipe.gain;
        peak = std::max(peak, std::abs(s));
    }
    // Scaling the whole clip keeps the balance between layers and avoids clipping: a peak of 1.9
    // halves every sample.
    if (peak > kPeak)
        for (float& s : clip.samples) s *= kPeak / peak;
    const auto fade = std::min(clip.samples.size(),
                               static_cast<std::size_t>(kEndFadeSeconds * static_cast<float>(clip.sampleRate)));
    // Runs backwards from the last sample, which is multiplied by 0. At 44100 Hz the fade covers
    // 176 samples, or the whole clip if that is shorter.
    for (std::size_t i = 0; i < fade; ++i)
        clip.samples[clip.samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    return clip;
}

}  // namespace engine
