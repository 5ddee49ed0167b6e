#pragma once
// Input recordings: one JSON object per line. The first line holds what makes a run reproducible
// ({"recording": 1, "seed": n, "date": "...", "screen": [w, h]}); then one line per input event with the
// frame it was applied in ({"frame": f, "event": "down", "x": .., "y": ..}); the last line marks the
// frame the run ended in ({"frame": f, "event": "end"}).
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "scene/host.h"

namespace brevora {

struct SessionOptions;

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
    // Reads the whole file; false with a log line naming the line when it is not a recording.
    bool Load(const std::string& file);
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
