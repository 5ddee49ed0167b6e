#include "scene/script.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/prefs.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/vendor/ad_network.h"
#include "platform/world.h"
#include "scene/session.h"

namespace brevora {

using namespace engine;

namespace {

DragHandler& Drag() {
    static DragHandler handler;
    return handler;
}

HoldHandler& Hold() {
    static HoldHandler handler;
    return handler;
}

PlayHandler& Play() {
    static PlayHandler handler;
    return handler;
}

struct Arity {
    std::size_t min;
    std::size_t max;
};

const std::map<std::string, Arity>& Commands() {
    static const std::map<std::string, Arity> commands = {
        {"frames", {1, 1}}, {"wait", {1, 1}},   {"settle", {0, 0}},     {"press", {2, 2}},   {"move", {2, 2}},
        {"release", {0, 0}}, {"tap", {2, 2}},   {"click", {1, 1}},      {"drag", {3, 3}},    {"key", {1, 1}},
        {"pref", {2, 4}},   {"date", {1, 2}},   {"network", {1, 1}},    {"ads", {1, 2}},     {"pause", {0, 0}},
        {"resume", {0, 0}}, {"focus", {1, 1}},  {"quit", {0, 0}},       {"dump", {0, 0}},    {"screenshot", {1, 1}},
        {"hold", {0, 1}},   {"play", {0, 0}},
    };
    return commands;
}

bool IsNumber(const std::string& text, bool integer) {
    if (text.empty()) return false;
    char* end = nullptr;
    if (integer) {
        (void)std::strtol(text.c_str(), &end, 10);
    } else {
        const double v = std::strtod(text.c_str(), &end);
        if (!std::isfinite(v)) return false;
    }
    return end && *end == '\0';
}

std::optional<std::string> CheckArguments(const ScriptCommand& c) {
    const auto& a = c.args;
    auto number = [&](std::size_t i, bool integer) { return i < a.size() && IsNumber(a[i], integer); };
    if (c.name == "frames" && (!number(0, true) || std::stol(a[0]) < 0)) return "frames needs a whole number >= 0";
    if (c.name == "wait" && (!number(0, false) || std::stod(a[0]) < 0)) return "wait needs seconds >= 0";
    if ((c.name == "press" || c.name == "move" || c.name == "tap") && !(number(0, false) && number(1, false)))
        return c.name + " needs X Y";
    if (c.name == "drag") {
        const bool slotOk = a[0] == "box" || (number(0, true) && std::stol(a[0]) >= 0 && std::stol(a[0]) <= 4);
        if (!slotOk) return "drag needs a slot 0..4 or \"box\"";
        if (!number(1, true) || !number(2, true)) return "drag needs ROW COL";
        const long row = std::stol(a[1]);
        const long col = std::stol(a[2]);
        if (row < 0 || row > 9 || col < 0 || col > 9) return "drag: ROW and COL are 0..9";
    }
    if (c.name == "hold" && !a.empty() && !(number(0, true) && std::stol(a[0]) >= 0 && std::stol(a[0]) <= 4))
        return "hold needs a tray slot 0..4";
    if (c.name == "key" && KeyFromName(a[0]) == KeyCode::None) return "unknown key '" + a[0] + "'";
    if (c.name == "pref") {
        if (a[0] == "set") {
            if (a.size() != 4) return "pref set KEY int|float|string VALUE";
            if (a[2] == "int" && !number(3, true)) return "pref set: not an int";
            if (a[2] == "float" && !number(3, false)) return "pref set: not a float";
            if (a[2] != "int" && a[2] != "float" && a[2] != "string") return "pref set: type is int, float or string";
        } else if (a[0] == "get" || a[0] == "del") {
            if (a.size() != 2) return "pref " + a[0] + " KEY";
        } else {
            return "pref set|get|del";
        }
    }
    if (c.name == "date") {
        const std::string text = a.size() == 2 ? a[0] + " " + a[1] : a[0];
        if (!Clock::Parse(text)) return "date YYYY-MM-DD HH:MM:SS";
    }
    if (c.name == "network" && a[0] != "on" && a[0] != "off") return "network on|off";
    if (c.name == "focus" && a[0] != "on" && a[0] != "off") return "focus on|off";
    if (c.name == "ads") {
        const bool ok = (a.size() == 1 && (a[0] == "ready" || a[0] == "none")) ||
                        (a.size() == 2 && a[0] == "watch" && (a[1] == "full" || a[1] == "early"));
        if (!ok) return "ads ready|none or ads watch full|early";
    }
    return std::nullopt;
}

// Splits on blanks; a string value may keep its spaces when quoted ("pref set Name string "A B"").
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool any = false;
    for (char ch : line) {
        if (ch == '"') {
            quoted = !quoted;
            any = true;
            continue;
        }
        if (!quoted && (ch == ' ' || ch == '\t')) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
            continue;
        }
        word += ch;
        any = true;
    }
    if (any) words.push_back(word);
    return words;
}

}  // namespace

void SetDragHandler(DragHandler handler) { Drag() = std::move(handler); }
void SetHoldHandler(HoldHandler handler) { Hold() = std::move(handler); }
void SetPlayHandler(PlayHandler handler) { Play() = std::move(handler); }

std::vector<ScriptCommand> ParseScript(const std::string& text, std::vector<ScriptError>& errors) {
    std::vector<ScriptCommand> commands;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A '#' outside quotes starts a comment.
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') quoted = !quoted;
            if (line[i] == '#' && !quoted) {
                line.resize(i);
                break;
            }
        }
        auto words = Words(line);
        if (words.empty()) continue;
        ScriptCommand command{number, words[0], {words.begin() + 1, words.end()}};
        auto known = Commands().find(command.name);
        if (known == Commands().end()) {
            errors.push_back({number, "unknown command '" + command.name + "'"});
            continue;
        }
        if (command.args.size() < known->second.min || command.args.size() > known->second.max) {
            errors.push_back({number, "wrong number of arguments for '" + command.name + "'"});
            continue;
        }
        if (auto problem = CheckArguments(command)) {
            errors.push_back({number, *problem});
            continue;
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

bool LoadScript(const std::string& source, std::vector<ScriptCommand>& commands, std::ostream& err) {
    std::string text;
    if (source == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(source);
        if (!in) {
            err << "brevora: cannot read the script '" << source << "'\n";
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<ScriptError> errors;
    commands = ParseScript(text, errors);
    for (const auto& e : errors) err << source << ":" << e.line << ": " << e.message << "\n";
    return errors.empty();
}

Vector2 ScriptRunner::CanvasToScreen(float x, float y) {
    // Reference pixels (top-left origin) are canvas units from the canvas centre, y up: the canvas keeps
    // the 640 x 1136 reference whole on any screen shape, so a point stays on the same object.
    const Vector2 canvas{x - 320.0f, 568.0f - y};
    if (!Canvas::all().empty()) return Canvas::all().front()->CanvasToScreen(canvas);
    return {x / 640.0f * static_cast<float>(Screen::width()), (1136.0f - y) / 1136.0f * static_cast<float>(Screen::height())};
}

void ScriptRunner::Frames(int n) {
    for (int i = 0; i < n && !host_.session().quitRequested(); ++i) host_.RunFrame();
}

void ScriptRunner::Press(float x, float y) {
    pointer_ = CanvasToScreen(x, y);
    host_.QueueInput({InputEvent::Kind::Down, pointer_});
    host_.RunFrame();
}

void ScriptRunner::Move(float x, float y) {
    pointer_ = CanvasToScreen(x, y);
    host_.QueueInput({InputEvent::Kind::Move, pointer_});
    host_.RunFrame();
}

void ScriptRunner::Release() {
    host_.QueueInput({InputEvent::Kind::Up, pointer_});
    host_.RunFrame();
}

bool ScriptRunner::Settle() {
    constexpr int kLimit = 60 * 60;
    host_.RunFrame();
    for (int i = 0; i < kLimit; ++i) {
        if (host_.session().quitRequested() || !host_.session().Busy()) return true;
        host_.RunFrame();
    }
    return false;
}

bool ScriptRunner::Run(const std::vector<ScriptCommand>& commands, ScriptError& error) {
    for (const auto& command : commands) {
        if (host_.session().quitRequested()) break;
        if (auto problem = Execute(command)) {
            error = {command.line, *problem};
            return false;
        }
    }
    return true;
}

std::optional<std::string> ScriptRunner::Execute(const ScriptCommand& c) {
    const auto& a = c.args;
    Session& session = host_.session();
    if (c.name == "frames") {
        Frames(std::stoi(a[0]));
    } else if (c.name == "wait") {
        const double until = Time::timeExact() + std::stod(a[0]) - 1e-6;
        for (int guard = 0; Time::timeExact() < until && guard < 60 * 3600 && !session.quitRequested(); ++guard)
            host_.RunFrame();
    } else if (c.name == "settle") {
        if (!Settle()) return std::string("settle: still busy after 60 s");
    } else if (c.name == "press") {
        Press(std::stof(a[0]), std::stof(a[1]));
    } else if (c.name == "move") {
        Move(std::stof(a[0]), std::stof(a[1]));
    } else if (c.name == "release") {
        Release();
    } else if (c.name == "tap") {
        Press(std::stof(a[0]), std::stof(a[1]));
        Release();
    } else if (c.name == "click") {
        GameObject* target = session.world().Find(a[0]);
        if (!target) return "click: no object at '" + a[0] + "'";
        auto centre = UiInput::ClickPoint(target);
        if (!centre) return "click: '" + a[0] + "' is hidden or not interactable";
        pointer_ = *centre;
        host_.QueueInput({InputEvent::Kind::Down, pointer_});
        host_.RunFrame();
        Release();
    } else if (c.name == "drag") {
        if (!Drag()) return std::string("drag: there is no board in this build");
        if (auto problem = Drag()(host_, a[0], std::stoi(a[1]), std::stoi(a[2]))) return "drag: " + *problem;
    } else if (c.name == "hold") {
        if (!Hold()) return std::string("hold: there is no board in this build");
        if (auto problem = Hold()(host_, a.empty() ? "" : a[0])) return "hold: " + *problem;
    } else if (c.name == "play") {
        if (!Play()) return std::string("play: there is no board in this build");
        if (auto problem = Play()(host_)) return "play: " + *problem;
    } else if (c.name == "key") {
        InputEvent event{InputEvent::Kind::Key, pointer_};
        event.key = KeyFromName(a[0]);
        host_.QueueInput(event);
        host_.RunFrame();
    } else if (c.name == "pref") {
        if (a[0] == "set") {
            if (a[2] == "int") Prefs::SetInt(a[1], std::stoi(a[3]));
            else if (a[2] == "float") Prefs::SetFloat(a[1], std::stof(a[3]));
            else Prefs::SetString(a[1], a[3]);
        } else if (a[0] == "get") {
            nlohmann::ordered_json line{{"pref", a[1]}};
            line["value"] = nullptr;
            if (auto value = Prefs::GetValue(a[1]))
                std::visit([&](const auto& v) { line["value"] = v; }, *value);
            out_ << line.dump() << std::endl;
        } else {
            Prefs::DeleteKey(a[1]);
        }
    } else if (c.name == "date") {
        Clock::Override(*Clock::Parse(a.size() == 2 ? a[0] + " " + a[1] : a[0]));
    } else if (c.name == "network") {
        const bool on = a[0] == "on";
        Device::SetNetworkOverride(on);
        Http::SetNetworkEnabled(on);
    } else if (c.name == "ads") {
        if (a[0] == "watch") AdNetwork::Instance().ScriptWatch(a[1] == "full");
        else AdNetwork::Instance().ScriptAvailability(a[0] == "ready");
    } else if (c.name == "pause" || c.name == "resume") {
        host_.QueueInput({c.name == "pause" ? InputEvent::Kind::Pause : InputEvent::Kind::Resume, pointer_});
        host_.RunFrame();
    } else if (c.name == "focus") {
        host_.QueueInput({a[0] == "on" ? InputEvent::Kind::FocusOn : InputEvent::Kind::FocusOff, pointer_});
        host_.RunFrame();
    } else if (c.name == "quit") {
        host_.QueueInput({InputEvent::Kind::Quit, pointer_});
        host_.RunFrame();
    } else if (c.name == "dump") {
        out_ << session.Dump().dump() << std::endl;
    } else if (c.name == "screenshot") {
        if (!host_.Screenshot(a[0])) return "screenshot: could not save '" + a[0] + "'";
    }
    return std::nullopt;
}

}  // namespace brevora
