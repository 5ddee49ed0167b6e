/*
 * Writes input recordings line by line and reads them back for a replay. InputRecorder puts a
 * header with the session's settings first, then events, then an end line. InputReplay checks the
 * text row by row and keeps events by frame, so a host can ask for one frame's events at a time.
 * Parsing is all or nothing: the first bad row empties the replay and reports its line.
 */
#include "scene/recording.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/log.h"
#include "scene/input_file.h"
#include "scene/session.h"

namespace brevora {

using engine::Log;

bool InputRecorder::Open(const std::string& file, const SessionOptions& options) {
    // Truncating drops what an existing file of that name held.
    out_.open(file, std::ios::trunc);
    if (!out_) {
        Log::Error("cannot write the recording '" + file + "'");
        return false;
    }
    nlohmann::ordered_json header;
    header["recording"] = 1;
    // Seed and date are written only when the options have them. The reader takes a header without
    // them and then leaves the given options alone.
    if (options.seed) header["seed"] = *options.seed;
    if (options.date) header["date"] = *options.date;
    header["screen"] = {options.screenWidth, options.screenHeight};
    out_ << header.dump() << '\n';
    return true;
}

void InputRecorder::Record(std::uint64_t frame, const InputEvent& event) {
    // Hosts call this for every event, recording or not, so a closed file means there is nothing
    // to do.
    if (!out_.is_open()) return;
    nlohmann::ordered_json line;
    line["frame"] = frame;
    line["event"] = InputKindName(event.kind);
    switch (event.kind) {
        case InputEvent::Kind::Down:
        case InputEvent::Kind::Move:
        case InputEvent::Kind::Up:
            line["x"] = event.position.x;
            line["y"] = event.position.y;
            break;
        case InputEvent::Kind::Key: line["key"] = engine::KeyName(event.key); break;
        case InputEvent::Kind::Text: line["text"] = event.text; break;
        default: break;
    }
    out_ << line.dump() << '\n';
}

void InputRecorder::Close(std::uint64_t frame) {
    // A second call finds the file closed and adds no second end line.
    if (!out_.is_open()) return;
    out_ << nlohmann::ordered_json{{"frame", frame}, {"event", "end"}}.dump() << '\n';
    out_.close();
}

namespace {

using Json = nlohmann::json;

// The screen a recording may ask for: the window sizes the command line accepts.
constexpr int kMinScreenWidth = 90;
constexpr int kMinScreenHeight = 160;
constexpr int kMaxScreenSide = 8192;
// Pointer positions are screen pixels; a few screens beyond the largest one is already nonsense.
constexpr double kMaxPosition = 100000;

// The member as a whole number in [min, max], or nothing (missing, another type, a fraction, too big).
std::optional<std::int64_t> WholeMember(const Json& line, const char* name, std::int64_t min, std::int64_t max) {
    const auto member = line.find(name);
    if (member == line.end()) return std::nullopt;
    // This test must come before the integer one, which is true for unsigned values too. Comparing
    // before the cast matters: 18446744073709551615 cast first would turn into -1 and slip under
    // max. The cast of max itself needs max to be zero or more.
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(max)) return std::nullopt;
        const auto whole = static_cast<std::int64_t>(value);
        if (whole < min) return std::nullopt;
        return whole;
    }
    // Negative numbers end up here. A number written as 1.0 is a float to the JSON library and
    // matches neither branch, so it is refused.
    if (member->is_number_integer()) {
        const auto value = member->get<std::int64_t>();
        if (value < min || value > max) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace

bool InputReplay::Load(const std::string& file, std::string& error) {
    std::string text;
    std::string problem = ReadInputFile(file, "recording", text).value_or("");
    // Stays 1 when the file can't be read at all, so the message still has the FILE:LINE form.
    int line = 1;
    if (problem.empty() && Parse(text, line, problem)) return true;
    error = file + ":" + std::to_string(line) + ": " + problem;
    return false;
}

bool InputReplay::Parse(std::string_view text, int& errorLine, std::string& error) {
    *this = InputReplay();
    int lineNumber = 0;
    bool header = false;
    bool ended = false;
    std::uint64_t lastFrame = 0;
    // Every failure after the first row was read leaves through here, so settings and events taken
    // from earlier rows are dropped with the rest.
    auto fail = [&](const std::string& why) {
        errorLine = lineNumber;
        error = why;
        *this = InputReplay();
        return false;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = text.find('\n', at);
        if (next == std::string_view::npos) next = text.size();
        std::string_view row = text.substr(at, next - at);
        // Steps over the line break. For "a\nb" the rows start at 0 and 2, and at then becomes 4,
        // past the size of 3, which ends the loop. A last row without a line break is still read.
        at = next + 1;
        ++lineNumber;
        // Accepts files with Windows line ends.
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        // Blank rows are skipped but already counted, so error lines match what an editor shows.
        // They may also stand before the header or after the end line.
        if (row.find_first_not_of(" \t") == std::string_view::npos) continue;
        // The JSON reader rejects bytes that are not UTF-8, so every text below is UTF-8.
        const Json line = Json::parse(row, nullptr, false);
        // With exceptions off, a syntax error comes back as a discarded value. The object test is
        // needed because the member lookups below work on objects.
        if (line.is_discarded() || !line.is_object()) return fail("not a JSON object");
        // The first row that isn't blank has to be the header, and the rows after it are read as
        // events.
        if (!header) {
            header = true;
            const auto version = line.find("recording");
            if (version == line.end()) return fail("not a recording (no header)");
            if (!WholeMember(line, "recording", 1, 1)) return fail("\"recording\" is " + version->dump() + ", not 1");
            if (line.contains("seed")) {
                const auto seed = WholeMember(line, "seed", 0, 0xffffffffLL);
                if (!seed) return fail("\"seed\" needs a whole number from 0 to 4294967295");
                seed_ = static_cast<std::uint32_t>(*seed);
            }
            if (line.contains("date")) {
                const Json& date = line["date"];
                // The date is only checked here and kept as text, the form the session options
                // take.
                if (!date.is_string() || !engine::Clock::Parse(date.get<std::string>()))
                    return fail("\"date\" needs YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS");
                date_ = date.get<std::string>();
            }
            if (line.contains("screen")) {
                const Json& screen = line["screen"];
                // WholeMember looks members up by name, so the two array entries get names first.
                // Any other shape leaves the object empty, and both lookups then fail with the
                // message below.
                Json sides = Json::object();
                if (screen.is_array() && screen.size() == 2) sides = {{"w", screen[0]}, {"h", screen[1]}};
                const auto w = WholeMember(sides, "w", kMinScreenWidth, kMaxScreenSide);
                const auto h = WholeMember(sides, "h", kMinScreenHeight, kMaxScreenSide);
                if (!w || !h)
                    return fail("\"screen\" needs [width, height], from " + std::to_string(kMinScreenWidth) + " x " +
                                std::to_string(kMinScreenHeight) + " to " + std::to_string(kMaxScreenSide) + " x " +
                                std::to_string(kMaxScreenSide));
                screenWidth_ = static_cast<int>(*w);
                screenHeight_ = static_cast<int>(*h);
            }
            continue;
        }
        if (ended) return fail("nothing may follow the end line");
        const auto frameMember = line.find("frame");
        const auto nameMember = line.find("event");
        if (frameMember == line.end() || nameMember == line.end() || !nameMember->is_string())
            return fail("an event needs a frame and an event name");
        const auto frame = WholeMember(line, "frame", 0, static_cast<std::int64_t>(kMaxReplayFrame));
        if (!frame)
            return fail("\"frame\" needs a whole number from 0 to " + std::to_string(kMaxReplayFrame) + ", not " +
                        frameMember->dump());
        const auto frameNumber = static_cast<std::uint64_t>(*frame);
        // Equal numbers are fine, since one frame can hold several events: 5, 5, 7 passes, while 7
        // followed by 5 fails.
        if (frameNumber < lastFrame)
            return fail("frame " + std::to_string(frameNumber) + " comes after frame " + std::to_string(lastFrame));
        lastFrame = frameNumber;
        const std::string name = nameMember->get<std::string>();
        if (name == "end") {
            // The end line may lie well after the last event, which lets a replay run on through
            // frames without input.
            endFrame_ = frameNumber;
            ended = true;
            continue;
        }
        InputEvent event;
        if (!InputKindFromName(name, event.kind)) return fail("unknown event '" + name + "'");
        switch (event.kind) {
            case InputEvent::Kind::Down:
            case InputEvent::Kind::Move:
            case InputEvent::Kind::Up: {
                const auto x = line.find("x");
                const auto y = line.find("y");
                auto position = [](const Json& value) {
                    return value.is_number() && std::abs(value.get<double>()) <= kMaxPosition;
                };
                if (x == line.end() || y == line.end() || !position(*x) || !position(*y))
                    return fail("a " + name + " event needs numbers \"x\" and \"y\" from " +
                                std::to_string(static_cast<int>(-kMaxPosition)) + " to " +
                                std::to_string(static_cast<int>(kMaxPosition)));
                event.position = {static_cast<float>(x->get<double>()), static_cast<float>(y->get<double>())};
                break;
            }
            case InputEvent::Kind::Key: {
                const auto key = line.find("key");
                if (key == line.end() || !key->is_string()) return fail("a key event needs a key name \"key\"");
                // KeyCode::None is the answer for an unknown name, so None itself can't be
                // replayed as a key.
                event.key = engine::KeyFromName(key->get<std::string>());
                if (event.key == engine::KeyCode::None) return fail("unknown key " + key->dump());
                break;
            }
            case InputEvent::Kind::Text: {
                const auto typed = line.find("text");
                if (typed == line.end() || !typed->is_string()) return fail("a text event needs a text \"text\"");
                event.text = typed->get<std::string>();
                break;
            }
            default: break;
        }
        // A multimap keeps entries with equal keys in the order they were inserted, so a down and
        // an up in one frame stay in file order.
        events_.emplace(frameNumber, event);
        // Without an end line, as when a recording was cut short, the last event's frame ends the
        // replay.
        endFrame_ = std::max(endFrame_, frameNumber);
    }
    if (!header) {
        lineNumber = std::max(lineNumber, 1);
        return fail("not a recording (no header)");
    }
    return true;
}

// Only what the header held replaces the given options. Both sides start at 0 and are set
// together, so a size above 0 means a screen was recorded.
void InputReplay::ApplySettings(SessionOptions& options) const {
    if (seed_) options.seed = seed_;
    if (date_) options.date = date_;
    if (screenWidth_ > 0 && screenHeight_ > 0) {
        options.screenWidth = screenWidth_;
        options.screenHeight = screenHeight_;
    }
}

// Returns copies in file order, and an empty list for a frame without events.
std::vector<InputEvent> InputReplay::EventsFor(std::uint64_t frame) const {
    std::vector<InputEvent> events;
    auto [from, to] = events_.equal_range(frame);
    for (auto it = from; it != to; ++it) events.push_back(it->second);
    return events;
}

}  // namespace brevora
