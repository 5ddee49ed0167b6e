#include "scene/recording.h"

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "scene/session.h"

namespace brevora {

using engine::Log;

bool InputRecorder::Open(const std::string& file, const SessionOptions& options) {
    out_.open(file, std::ios::trunc);
    if (!out_) {
        Log::Error("cannot write the recording '" + file + "'");
        return false;
    }
    nlohmann::ordered_json header;
    header["recording"] = 1;
    if (options.seed) header["seed"] = *options.seed;
    if (options.date) header["date"] = *options.date;
    header["screen"] = {options.screenWidth, options.screenHeight};
    out_ << header.dump() << '\n';
    return true;
}

void InputRecorder::Record(std::uint64_t frame, const InputEvent& event) {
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
    if (!out_.is_open()) return;
    out_ << nlohmann::ordered_json{{"frame", frame}, {"event", "end"}}.dump() << '\n';
    out_.close();
}

bool InputReplay::Load(const std::string& file) {
    std::ifstream in(file);
    if (!in) {
        Log::Error("cannot read the recording '" + file + "'");
        return false;
    }
    std::string text;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        Log::Error(file + ":" + std::to_string(lineNumber) + ": " + why);
        return false;
    };
    while (std::getline(in, text)) {
        ++lineNumber;
        if (text.empty()) continue;
        auto line = nlohmann::json::parse(text, nullptr, false);
        if (line.is_discarded() || !line.is_object()) return fail("not a JSON object");
        if (lineNumber == 1) {
            if (!line.contains("recording")) return fail("not a recording (no header)");
            if (line.contains("seed") && line["seed"].is_number_unsigned()) seed_ = line["seed"].get<std::uint32_t>();
            if (line.contains("date") && line["date"].is_string()) date_ = line["date"].get<std::string>();
            if (line.contains("screen") && line["screen"].is_array() && line["screen"].size() == 2) {
                screenWidth_ = line["screen"][0].get<int>();
                screenHeight_ = line["screen"][1].get<int>();
            }
            continue;
        }
        if (!line.contains("frame") || !line["frame"].is_number_unsigned() || !line.contains("event") ||
            !line["event"].is_string())
            return fail("an event needs a frame and an event name");
        const auto frame = line["frame"].get<std::uint64_t>();
        const std::string name = line["event"].get<std::string>();
        if (name == "end") {
            endFrame_ = frame;
            continue;
        }
        InputEvent event;
        if (!InputKindFromName(name, event.kind)) return fail("unknown event '" + name + "'");
        event.position = {line.value("x", 0.0f), line.value("y", 0.0f)};
        event.key = engine::KeyFromName(line.value("key", std::string()));
        event.text = line.value("text", std::string());
        events_.emplace(frame, event);
        endFrame_ = std::max(endFrame_, frame);
    }
    return true;
}

void InputReplay::ApplySettings(SessionOptions& options) const {
    if (seed_) options.seed = seed_;
    if (date_) options.date = date_;
    if (screenWidth_ > 0 && screenHeight_ > 0) {
        options.screenWidth = screenWidth_;
        options.screenHeight = screenHeight_;
    }
}

std::vector<InputEvent> InputReplay::EventsFor(std::uint64_t frame) const {
    std::vector<InputEvent> events;
    auto [from, to] = events_.equal_range(frame);
    for (auto it = from; it != to; ++it) events.push_back(it->second);
    return events;
}

}  // namespace brevora
