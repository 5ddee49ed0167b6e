#pragma once
// Input recordings: one JSON object per line. The first line holds what makes a run reproducible
// ({"recording": 1, "seed": n, "date": "...", "screen": [w, h]}); then one line per input event with the
// frame it was applied in ({"frame": f, "event": "down", "x": .., "y": ..}); the last line marks the
// frame the run ended in ({"frame": f, "event": "end"}). Frame numbers never go down and stay below
// kMaxReplayFrame.
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/host.h"

namespace brevora {

struct SessionOptions;

// A day of frames at the fixed step. A replay runs every frame up to its end, so a larger number is a
// damaged file, not a longer game.
constexpr std::uint64_t kMaxReplayFrame = 24ull * 60 * 60 * 60;

class InputRecorder {
public:
    // False (logged) when the file cannot be written.
    bool Open(const std::string& file, const SessionOptions& options);
    void Record(std::uint64_t frame, const InputEvent& event);
    void Close(std::uint64_t frame);
    bool isOpen() const { return out_.is_open(); }

private:
    std::ofstream out_;
};

class InputReplay {
public:
    // Reads the whole file; false with "FILE:LINE: reason" in error when it cannot be read or is not a
    // recording.
    bool Load(const std::string& file, std::string& error);
    // The same for a recording's text (any bytes): false with the line and the reason. Nothing is kept
    // from a text that fails.
    bool Parse(std::string_view text, int& errorLine, std::string& error);
    // The settings the recording was made with, applied over the given ones.
    void ApplySettings(SessionOptions& options) const;
    std::vector<InputEvent> EventsFor(std::uint64_t frame) const;
    std::uint64_t endFrame() const { return endFrame_; }

private:
    std::optional<std::uint32_t> seed_;
    std::optional<std::string> date_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    std::multimap<std::uint64_t, InputEvent> events_;
    std::uint64_t endFrame_ = 0;
};

}  // namespace brevora
