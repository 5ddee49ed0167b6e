// The game's sounds as recipes. Each clip has its own pitch, shape and length so that a player can tell
// them apart without looking; all are short, soft-edged and quieter than the music's peaks allow.
#include "sounds/game_sounds.h"

#include <cmath>
#include <deque>
#include <string>

#include "platform/resources.h"

namespace brevora {
namespace {

using engine::Envelope;
using engine::SoundLayer;
using engine::SoundRecipe;
using engine::Waveform;

// Equal temperament, A4 (note 69) = 440 Hz.
float Note(int midi) { return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f); }

constexpr int kC4 = 60;
constexpr int kC5 = 72;

// Envelope shapes the table uses again and again.
constexpr Envelope kClick{.attack = 0.001f, .decay = 0.02f, .sustain = 0.0f, .release = 0.01f};
constexpr Envelope kPluck{.attack = 0.004f, .decay = 0.08f, .sustain = 0.25f, .release = 0.04f};
constexpr Envelope kChime{.attack = 0.003f, .decay = 0.22f, .sustain = 0.15f, .release = 0.1f};
constexpr Envelope kBrass{.attack = 0.02f, .decay = 0.08f, .sustain = 0.7f, .release = 0.08f};
constexpr Envelope kPad{.attack = 0.7f, .decay = 0.6f, .sustain = 0.7f, .release = 1.0f};

SoundRecipe BlockRemove(int lines) {
    if (lines == 0) {
        // A gentle tick: placing without clearing happens all the time and must not tire the ear.
        return {.name = "block_remove0",
                .layers = {{.waveform = Waveform::Sine, .frequency = 1760, .duration = 0.045f, .envelope = kClick,
                            .volume = 0.3f, .secondTone = 1.5f, .secondToneVolume = 0.3f}}};
    }
    // A rising major run that gets one note longer and a tone higher with every line cleared.
    static const float kRun[] = {0, 4, 7, 12, 16, 19};
    const int base = kC5 + 2 * (lines - 1);
    SoundLayer chime{.waveform = Waveform::Sine, .frequency = Note(base), .duration = 0.38f, .envelope = kChime,
                     .volume = 0.32f, .secondTone = 2.0f, .secondToneVolume = 0.3f, .arpeggioStep = 0.065f};
    chime.arpeggio.assign(kRun, kRun + lines + 1);
    SoundLayer sparkle{.waveform = Waveform::Triangle, .frequency = Note(base + 24),
                       .start = 0.065f * static_cast<float>(lines), .duration = 0.25f, .envelope = kChime,
                       .volume = 0.12f};
    return {.name = "block_remove" + std::to_string(lines), .layers = {chime, sparkle}};
}

SoundRecipe BoxCombo(int combo) {
    // A pentatonic run on a triangle (softer than the line chimes), one note per step of the combo,
    // starting higher as the combo grows.
    static const float kPentatonic[] = {0, 2, 4, 7, 9, 12, 14, 16};
    SoundLayer run{.waveform = Waveform::Triangle, .frequency = Note(kC4 + 4 + combo), .duration = 0.2f,
                   .envelope = kPluck, .volume = 0.38f, .secondTone = 2.0f, .secondToneVolume = 0.2f,
                   .arpeggioStep = 0.055f, .lowPass = 6000};
    run.arpeggio.assign(kPentatonic, kPentatonic + combo);
    return {.name = "box_combo" + std::to_string(combo), .layers = {run}};
}

SoundRecipe Music() {
    // C - Am - F - G, three seconds a chord: a soft pad, a bass that breathes twice a chord and a quiet
    // plucked figure on top. Twelve seconds, looped.
    struct Chord {
        int root;
        int third;
        int fifth;
    };
    static const Chord kChords[] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    constexpr float kBar = 3.0f;
    SoundRecipe recipe{.name = "bgm", .gain = 0.8f, .seed = 7};
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = kChords[bar];
        const float at = kBar * static_cast<float>(bar);
        for (int note : {chord.root, chord.third, chord.fifth})
            recipe.layers.push_back({.waveform = Waveform::Sine, .frequency = Note(note), .start = at,
                                     .duration = kBar, .envelope = kPad, .volume = 0.07f, .secondTone = 2.0f,
                                     .secondToneVolume = 0.15f});
        recipe.layers.push_back({.waveform = Waveform::Triangle, .frequency = Note(chord.root - 12), .start = at,
                                 .duration = kBar / 2,
                                 .envelope = {.attack = 0.03f, .decay = 0.6f, .sustain = 0.35f, .release = 0.5f},
                                 .volume = 0.12f, .arpeggio = {0, 0}, .arpeggioStep = kBar / 2});
        recipe.layers.push_back({.waveform = Waveform::Sine, .frequency = Note(chord.root + 12), .start = at,
                                 .duration = 0.5f, .envelope = kChime, .volume = 0.05f,
                                 .arpeggio = {0, 7, 4, 7, 12, 7, 4, 7}, .arpeggioStep = kBar / 8});
    }
    return recipe;
}

std::vector<SoundRecipe> BuildTable() {
    std::vector<SoundRecipe> table;
    // Picking a piece up: a soft pluck that slides up a fourth.
    table.push_back({.name = "block_pick",
                     .layers = {{.waveform = Waveform::Triangle, .frequency = Note(76), .endFrequency = Note(81),
                                 .duration = 0.09f, .envelope = kPluck, .volume = 0.45f, .secondTone = 2.0f,
                                 .secondToneVolume = 0.25f, .lowPass = 5000}}});
    // Setting it down: a low thump with a short click of noise on top.
    table.push_back({.name = "block_set",
                     .layers = {{.waveform = Waveform::Sine, .frequency = 190, .endFrequency = 85, .duration = 0.12f,
                                 .envelope = {.attack = 0.002f, .decay = 0.07f, .sustain = 0.2f, .release = 0.04f},
                                 .volume = 0.7f},
                                {.waveform = Waveform::Noise, .frequency = 12000, .duration = 0.025f,
                                 .envelope = kClick, .volume = 0.25f, .lowPass = 3000}},
                     .seed = 11});
    // A piece that does not fit: two low, slightly out-of-tune buzzes.
    table.push_back({.name = "block_bug",
                     .layers = {{.waveform = Waveform::Square, .frequency = 98, .endFrequency = 90, .duration = 0.14f,
                                 .envelope = {.attack = 0.005f, .decay = 0.03f, .sustain = 0.8f, .release = 0.03f},
                                 .volume = 0.3f, .secondTone = 1.06f, .secondToneVolume = 0.8f,
                                 .arpeggio = {0, 0}, .arpeggioStep = 0.17f, .lowPass = 900}}});
    for (int lines = 0; lines <= 5; ++lines) table.push_back(BlockRemove(lines));
    for (int combo = 2; combo <= 8; ++combo) table.push_back(BoxCombo(combo));
    // A cleared board: a brassy G-C-E-G call ending on a held C major chord.
    {
        SoundRecipe fanfare{.name = "box_Clear"};
        fanfare.layers.push_back({.waveform = Waveform::Square, .frequency = Note(67), .duration = 0.12f,
                                  .envelope = kBrass, .volume = 0.22f, .arpeggio = {0, 5, 9, 12},
                                  .arpeggioStep = 0.12f, .lowPass = 2200});
        for (int note : {72, 76, 79, 84})
            fanfare.layers.push_back({.waveform = Waveform::Square, .frequency = Note(note), .start = 0.5f,
                                      .duration = 0.7f,
                                      .envelope = {.attack = 0.02f, .decay = 0.15f, .sustain = 0.6f, .release = 0.35f},
                                      .volume = 0.1f, .lowPass = 2000});
        table.push_back(std::move(fanfare));
    }
    // Level up: a filtered saw sweeping up two octaves, doubled by a sine an octave higher.
    table.push_back({.name = "box_UP",
                     .layers = {{.waveform = Waveform::Saw, .frequency = 220, .endFrequency = 880, .duration = 0.5f,
                                 .envelope = {.attack = 0.05f, .decay = 0.1f, .sustain = 0.8f, .release = 0.15f},
                                 .volume = 0.25f, .lowPass = 2500},
                                {.waveform = Waveform::Sine, .frequency = 440, .endFrequency = 1760, .duration = 0.5f,
                                 .envelope = {.attack = 0.05f, .decay = 0.1f, .sustain = 0.8f, .release = 0.15f},
                                 .volume = 0.15f}}});
    // New pieces sliding into the tray: a breath of noise that brightens as it goes.
    table.push_back({.name = "block_generate",
                     .layers = {{.waveform = Waveform::Noise, .frequency = 2000, .endFrequency = 9000, .duration = 0.3f,
                                 .envelope = {.attack = 0.09f, .decay = 0.05f, .sustain = 0.8f, .release = 0.13f},
                                 .volume = 0.3f, .lowPass = 2500},
                                {.waveform = Waveform::Sine, .frequency = 300, .endFrequency = 600, .duration = 0.3f,
                                 .envelope = {.attack = 0.09f, .decay = 0.05f, .sustain = 0.8f, .release = 0.13f},
                                 .volume = 0.08f}},
                     .seed = 23});
    // Turning a piece: two quick ticks a fourth apart.
    table.push_back({.name = "block_turn",
                     .layers = {{.waveform = Waveform::Square, .frequency = 900, .duration = 0.03f, .envelope = kClick,
                                 .volume = 0.25f, .arpeggio = {0, 5}, .arpeggioStep = 0.045f, .lowPass = 3500}}});
    // The rotate switch: a short rising double tick.
    table.push_back({.name = "block_tap",
                     .layers = {{.waveform = Waveform::Triangle, .frequency = Note(84), .endFrequency = Note(88),
                                 .duration = 0.05f, .envelope = kClick, .volume = 0.4f, .arpeggio = {0, 7},
                                 .arpeggioStep = 0.025f, .lowPass = 6000}}});
    // Any UI button: a dry, falling click.
    table.push_back({.name = "button",
                     .layers = {{.waveform = Waveform::Sine, .frequency = 1100, .endFrequency = 700, .duration = 0.05f,
                                 .envelope = kClick, .volume = 0.45f},
                                {.waveform = Waveform::Noise, .frequency = 20000, .duration = 0.012f,
                                 .envelope = kClick, .volume = 0.08f, .lowPass = 6000}},
                     .seed = 5});
    // Coins paid and a full star bar: the classic two-note ding, B then E.
    table.push_back({.name = "block_key",
                     .layers = {{.waveform = Waveform::Square, .frequency = Note(83), .duration = 0.08f,
                                 .envelope = {.attack = 0.002f, .decay = 0.03f, .sustain = 0.6f, .release = 0.02f},
                                 .volume = 0.18f, .lowPass = 5000},
                                {.waveform = Waveform::Square, .frequency = Note(88), .start = 0.07f, .duration = 0.35f,
                                 .envelope = {.attack = 0.002f, .decay = 0.1f, .sustain = 0.4f, .release = 0.2f},
                                 .volume = 0.18f, .lowPass = 5000}}});
    // The bomb: a falling rumble of noise over a deep boom.
    table.push_back({.name = "block_bomb",
                     .layers = {{.waveform = Waveform::Noise, .frequency = 4000, .endFrequency = 300, .duration = 0.9f,
                                 .envelope = {.attack = 0.002f, .decay = 0.25f, .sustain = 0.35f, .release = 0.5f},
                                 .volume = 0.8f, .lowPass = 1400},
                                {.waveform = Waveform::Sine, .frequency = 90, .endFrequency = 38, .duration = 0.7f,
                                 .envelope = {.attack = 0.003f, .decay = 0.3f, .sustain = 0.3f, .release = 0.3f},
                                 .volume = 0.6f}},
                     .seed = 31});
    // Each second of the revive count-down: a short wooden tick.
    table.push_back({.name = "block_time",
                     .layers = {{.waveform = Waveform::Triangle, .frequency = Note(81), .duration = 0.08f,
                                 .envelope = {.attack = 0.002f, .decay = 0.05f, .sustain = 0.1f, .release = 0.02f},
                                 .volume = 0.45f, .secondTone = 3.0f, .secondToneVolume = 0.2f, .lowPass = 4000}}});
    // A won level or a new best score: a bright bell run up to C6, then the chord rings out.
    {
        SoundRecipe win{.name = "block_new"};
        win.layers.push_back({.waveform = Waveform::Sine, .frequency = Note(72), .duration = 0.45f,
                              .envelope = kChime, .volume = 0.3f, .secondTone = 2.0f, .secondToneVolume = 0.35f,
                              .arpeggio = {0, 4, 7, 12, 16}, .arpeggioStep = 0.13f});
        for (int note : {72, 76, 79})
            win.layers.push_back({.waveform = Waveform::Triangle, .frequency = Note(note), .start = 0.65f,
                                  .duration = 1.0f,
                                  .envelope = {.attack = 0.02f, .decay = 0.3f, .sustain = 0.5f, .release = 0.5f},
                                  .volume = 0.13f});
        table.push_back(std::move(win));
    }
    // A lost challenge: three falling half steps and a last note that sags.
    table.push_back({.name = "block_lose",
                     .layers = {{.waveform = Waveform::Square, .frequency = Note(67), .duration = 0.28f,
                                 .envelope = kBrass, .volume = 0.2f, .arpeggio = {0, -1, -2}, .arpeggioStep = 0.3f,
                                 .lowPass = 1200},
                                {.waveform = Waveform::Square, .frequency = Note(64), .endFrequency = Note(62),
                                 .start = 0.9f, .duration = 0.8f,
                                 .envelope = {.attack = 0.02f, .decay = 0.1f, .sustain = 0.7f, .release = 0.4f},
                                 .volume = 0.2f, .lowPass = 1000}}});
    // The board turning grey at a game's end: a soft sine that sinks a fifth under a breath of noise.
    table.push_back({.name = "block_gray",
                     .layers = {{.waveform = Waveform::Sine, .frequency = Note(64), .endFrequency = Note(57),
                                 .duration = 0.7f,
                                 .envelope = {.attack = 0.05f, .decay = 0.2f, .sustain = 0.5f, .release = 0.35f},
                                 .volume = 0.3f, .secondTone = 1.5f, .secondToneVolume = 0.2f},
                                {.waveform = Waveform::Noise, .frequency = 3000, .endFrequency = 800, .duration = 0.6f,
                                 .envelope = kPad, .volume = 0.06f, .lowPass = 1500}},
                     .seed = 37});
    // One step of the settlement's count-up (forty in a row): a tiny, dry tick.
    table.push_back({.name = "block_add",
                     .layers = {{.waveform = Waveform::Sine, .frequency = Note(91), .duration = 0.025f,
                                 .envelope = kClick, .volume = 0.18f}}});
    // The board wiped for the next game: a noise sweep falling away, like a tray slid off a table.
    table.push_back({.name = "block_reset",
                     .layers = {{.waveform = Waveform::Noise, .frequency = 9000, .endFrequency = 1200, .duration = 0.45f,
                                 .envelope = {.attack = 0.03f, .decay = 0.1f, .sustain = 0.6f, .release = 0.2f},
                                 .volume = 0.28f, .lowPass = 4000},
                                {.waveform = Waveform::Triangle, .frequency = Note(72), .endFrequency = Note(60),
                                 .duration = 0.3f, .envelope = kPluck, .volume = 0.12f}},
                     .seed = 41});
    // A star or flower reaching its goal: a high sparkle of two bells.
    table.push_back({.name = "block_star",
                     .layers = {{.waveform = Waveform::Sine, .frequency = Note(88), .duration = 0.18f,
                                 .envelope = kChime, .volume = 0.22f, .secondTone = 2.0f, .secondToneVolume = 0.3f,
                                 .arpeggio = {0, 7}, .arpeggioStep = 0.06f}}});
    // The feedback mail went out: a soft rising pair of bells, lighter than a star.
    table.push_back({.name = "mail_sent",
                     .layers = {{.waveform = Waveform::Sine, .frequency = Note(79), .duration = 0.3f,
                                 .envelope = kChime, .volume = 0.2f, .secondTone = 2.0f, .secondToneVolume = 0.25f,
                                 .arpeggio = {0, 5}, .arpeggioStep = 0.09f}}});
    // It did not: two low, muted notes stepping down, a question rather than a sting.
    table.push_back({.name = "mail_failed",
                     .layers = {{.waveform = Waveform::Triangle, .frequency = Note(62), .duration = 0.22f,
                                 .envelope = kPluck, .volume = 0.25f, .arpeggio = {0, -3}, .arpeggioStep = 0.14f,
                                 .lowPass = 2500}}});
    // A calendar coin landing in its counter: a bright metal ping with a quick upper bell.
    table.push_back({.name = "calendar_coin",
                     .layers = {{.waveform = Waveform::Sine, .frequency = Note(84), .duration = 0.16f,
                                 .envelope = kChime, .volume = 0.22f, .secondTone = 2.5f, .secondToneVolume = 0.35f,
                                 .arpeggio = {0, 12}, .arpeggioStep = 0.05f}}});
    // The stamp pressed onto a won date: a round, padded thump under a soft paper slap.
    table.push_back({.name = "calendar_stamp",
                     .layers = {{.waveform = Waveform::Sine, .frequency = 150, .endFrequency = 70, .duration = 0.18f,
                                 .envelope = {.attack = 0.002f, .decay = 0.1f, .sustain = 0.2f, .release = 0.06f},
                                 .volume = 0.65f},
                                {.waveform = Waveform::Noise, .frequency = 8000, .duration = 0.05f,
                                 .envelope = kClick, .volume = 0.2f, .lowPass = 1800}},
                     .seed = 23});
    table.push_back(Music());
    return table;
}

}  // namespace

const std::vector<SoundRecipe>& GameSoundRecipes() {
    static const std::vector<SoundRecipe> table = BuildTable();
    return table;
}

void RegisterGameSounds() {
    // A deque never moves its elements, so the pointers Resources and the backend keep stay valid.
    static std::deque<engine::AudioClip> clips;
    if (clips.empty())
        for (const SoundRecipe& recipe : GameSoundRecipes()) clips.push_back(engine::Describe(recipe));
    // Registered again on every call, in case the resource table was reset or the backend replaced.
    engine::AudioBackend& backend = engine::Audio::Backend();
    for (const engine::AudioClip& clip : clips) {
        engine::Resources::RegisterAudio("Sounds/" + clip.name, &clip);
        backend.Prepare(clip);
    }
}

}  // namespace brevora
