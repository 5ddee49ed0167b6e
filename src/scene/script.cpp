/*
 * Turns script text into checked commands and plays them against a Host. LoadScript reads the text
 * and hands it to ParseScript, which cuts comments, checks the bytes, splits words and passes each
 * command through CheckCommand, so a bad line is known before anything runs. ScriptRunner::Run
 * then executes the commands in order, mostly by queueing an input event and running one frame;
 * the last pointer position is kept between commands. Board commands go to handlers that the game
 * must have set in the current Context beforehand. Execute repeats CheckCommand, and its casts and
 * indexing rely on that check.
 */
#include "scene/script.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <ostream>
#include <sstream>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "platform/context.h"
#include "platform/device.h"
#include "platform/http.h"
#include "platform/prefs.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/vendor/ad_network.h"
#include "platform/world.h"
#include "scene/input_file.h"
#include "scene/reference_screen.h"
#include "scene/session.h"

namespace brevora {

using namespace engine;

namespace {

// What the game gives the script for its board commands; each world has its own game.
struct BoardHandlers {
    DragHandler drag;
    HoldHandler hold;
    PlayHandler play;
};

// The reference points into the current Context, so a handler must be set and called while the
// same world is current. Until one is set the std::function is empty, which Execute tests before
// calling.
BoardHandlers& Handlers() { return Context::Current().Get<BoardHandlers>(); }
DragHandler& Drag() { return Handlers().drag; }
HoldHandler& Hold() { return Handlers().hold; }
PlayHandler& Play() { return Handlers().play; }

// Both bounds are inclusive. They are checked before the argument values, which is what lets
// CheckArguments read a[0] without looking at the size for commands with a minimum of one.
struct Arity {
    std::size_t min;
    std::size_t max;
};

// A new command needs a row here and a branch in Execute: with a row alone it passes the check and
// then does nothing without an error. For "pref", "date" and "ads" the counts are only an outer
// limit, and CheckArguments decides which forms are allowed.
const std::map<std::string, Arity>& Commands() {
    static const std::map<std::string, Arity> commands = {
        {"frames", {1, 1}}, {"wait", {1, 1}},   {"settle", {0, 0}},     {"press", {2, 2}},   {"move", {2, 2}},
        {"release", {0, 0}}, {"tap", {2, 2}},   {"click", {1, 1}},      {"drag", {3, 3}},    {"key", {1, 1}},
        {"pref", {2, 4}},   {"date", {1, 2}},   {"network", {1, 1}},    {"ads", {1, 2}},     {"pause", {0, 0}},
        {"resume", {0, 0}}, {"focus", {1, 1}},  {"quit", {0, 0}},       {"dump", {0, 0}},    {"screenshot", {1, 1}},
        {"hold", {0, 1}},   {"play", {0, 0}},   {"locate", {1, 1}},
    };
    return commands;
}

// What a numeric argument may hold. Every number of the language is read by ReadNumber against one of
// these, so "frames", "pref set ... int" and "drag" agree on what a number is.
struct NumberRange {
    const char* role;  // the argument's name in messages
    double min;
    double max;
    bool integer;
};

constexpr NumberRange kFrameCount{"N", 0, kMaxScriptFrames, true};
constexpr NumberRange kSeconds{"S", 0, kMaxScriptWait, false};
constexpr NumberRange kX{"X", -kMaxScriptCoordinate, kMaxScriptCoordinate, false};
constexpr NumberRange kY{"Y", -kMaxScriptCoordinate, kMaxScriptCoordinate, false};
constexpr NumberRange kSlot{"SLOT", 0, 4, true};
constexpr NumberRange kRow{"ROW", 0, 9, true};
constexpr NumberRange kColumn{"COL", 0, 9, true};
// A double holds each 32-bit integer exactly, so the cast back to int in Execute loses nothing.
constexpr NumberRange kInt{"VALUE", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                           true};
// The lower bound is the negated maximum because numeric_limits<float>::min() is the smallest
// positive normal value, not the most negative one.
constexpr NumberRange kFloat{"VALUE", -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), false};

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Plain decimal only: an optional sign and digits; reals may add a fraction and an exponent. No hex, no
// "inf" or "nan", no blanks. Out of range (including too large to read at all) is nothing. A real too
// small to tell from zero reads as the nearest value the type holds.
std::optional<double> ReadNumber(std::string_view text, const NumberRange& range) {
    // The scan only checks the grammar; conversion starts after the whole text has matched. This
    // keeps out forms the library functions would take, such as leading blanks or hex in strtod.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and a
    // lone sign fail.
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    // For an integer range the scan stops at the point or the exponent, so "3.0" leaves i at 1 of
    // 3 characters and is refused below, even though its value is whole.
    if (!range.integer) {
        if (i < text.size() && text[i] == '.') {
            ++i;
            while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
        }
        if (digits > 0 && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
            ++i;
            if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
            std::size_t exponentDigits = 0;
            while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
            // Refuses "1e" and "1e+". strtod would stop before the 'e' and quietly read them as 1.
            if (exponentDigits == 0) return std::nullopt;
        }
    }
    if (digits == 0 || i != text.size()) return std::nullopt;

    double value = 0;
    if (range.integer) {
        // from_chars accepts a leading minus but not a plus, so "+12" is read from the '1'.
        // Reading text[0] is fine here because at least one digit was found.
        const char* first = text.data() + (text[0] == '+' ? 1 : 0);
        long long whole = 0;
        const auto [end, status] = std::from_chars(first, text.data() + text.size(), whole);
        if (status != std::errc() || end != text.data() + text.size()) return std::nullopt;  // too many digits
        if (whole < range.min || whole > range.max) return std::nullopt;
        value = static_cast<double>(whole);
    } else {
        // strtod reads the "C" notation the grammar above allows; overflow gives HUGE_VAL, caught by the range.
        const std::string copy(text);
        // strtod needs a terminating NUL, which a string_view does not promise, hence the copy.
        value = std::strtod(copy.c_str(), nullptr);
        if (!std::isfinite(value) || value < range.min || value > range.max) return std::nullopt;
        if (value == 0) value = 0;  // "-0" and "-1e-400" are plain zero
    }
    return value;
}

// Gives the middle of an error message. For "drag 7 0 0" the user reads: drag: SLOT is a whole
// number from 0 to 4 or "box", not '7'.
std::string Describe(const NumberRange& range) {
    if (range.integer) {
        return "a whole number from " + std::to_string(static_cast<long long>(range.min)) + " to " +
               std::to_string(static_cast<long long>(range.max));
    }
    char text[80];
    std::snprintf(text, sizeof text, "a number from %g to %g", range.min, range.max);
    return text;
}

// A script is text: a line with a control character (a NUL, an escape) or bytes that are not UTF-8
// would reach preference keys, file names and the JSON output.
std::optional<std::string> CheckText(std::string_view line) {
    // The loop header has no increment: the body steps by one for ASCII and by the sequence length
    // otherwise. Positions in both messages count bytes from 1, not characters.
    for (std::size_t i = 0; i < line.size();) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < 0x80) {
            // Tab is let through because Words treats it as a blank.
            if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
                char text[80];
                std::snprintf(text, sizeof text, "the line holds the control character 0x%02x at column %zu", byte,
                              i + 1);
                return std::string(text);
            }
            ++i;
            continue;
        }
        // The length of the sequence and the smallest code point it may encode (anything shorter is an
        // overlong form).
        std::size_t length = 0;
        std::uint32_t code = 0;
        std::uint32_t least = 0;
        if ((byte & 0xe0) == 0xc0) length = 2, code = byte & 0x1f, least = 0x80;
        else if ((byte & 0xf0) == 0xe0) length = 3, code = byte & 0x0f, least = 0x800;
        else if ((byte & 0xf8) == 0xf0) length = 4, code = byte & 0x07, least = 0x10000;
        // A length of 0 means the byte cannot start a sequence, such as a stray continuation byte.
        // The size test comes before the loop so that line[i + k] stays inside the line.
        bool valid = length > 0 && i + length <= line.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(line[i + k]);
            valid = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        // Refuses overlong forms, values past the Unicode range and surrogates. Bytes c0 80 give
        // code 0, below the least 0x80; bytes ed a0 80 give 0xd, then 0x360, then 0xd800, a
        // surrogate.
        valid = valid && code >= least && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
        if (!valid) return "the line is not UTF-8 text (byte " + std::to_string(i + 1) + ")";
        i += length;
    }
    return std::nullopt;
}

// Checks a command's arguments and reads its numbers into c.numbers.
std::optional<std::string> CheckArguments(ScriptCommand& c) {
    const auto& a = c.args;
    // One slot per argument keeps the indexes of both lists equal: "pref set Coins int 5" gives
    // NaN, NaN, NaN, 5. Assigning afresh also drops numbers left by an earlier check of the same
    // command.
    c.numbers.assign(a.size(), std::numeric_limits<double>::quiet_NaN());
    // Reads argument i against its range; the message names the command, the argument and the range.
    std::optional<std::string> problem;
    auto number = [&](std::size_t i, const NumberRange& range, const char* otherwise = "") {
        if (problem) return false;
        if (i < a.size()) {
            if (auto value = ReadNumber(a[i], range)) {
                c.numbers[i] = *value;
                return true;
            }
            // Only the "set" form of "pref" takes a number, so the message can name it in full.
            problem = (c.name == "pref" ? "pref set" : c.name) + ": " + range.role + " is " + Describe(range) + otherwise + ", not '" + a[i] + "'";
        } else {
            problem = c.name + " needs " + range.role;
        }
        return false;
    };
    if (c.name == "frames") number(0, kFrameCount);
    if (c.name == "wait") number(0, kSeconds);
    // Each call does nothing once an earlier argument failed, so the first problem is the one reported.
    if (c.name == "press" || c.name == "move" || c.name == "tap") {
        number(0, kX);
        number(1, kY);
    }
    if (c.name == "drag") {
        // With "box" the first number stays NaN, so Execute passes the handler the word itself
        // rather than numbers[0].
        if (a[0] != "box") number(0, kSlot, " or \"box\"");
        number(1, kRow);
        number(2, kColumn);
    }
    if (c.name == "hold" && !a.empty()) number(0, kSlot);
    if (problem) return problem;
    if (c.name == "key" && KeyFromName(a[0]) == KeyCode::None) return "unknown key '" + a[0] + "'";
    if (c.name == "pref") {
        if (a[0] == "set") {
            if (a.size() != 4) return "pref set KEY int|float|string VALUE";
            // The value is the fourth argument, index 3. A string value gets no check here and may
            // be empty when written as two quotes.
            if (a[2] == "int") number(3, kInt);
            else if (a[2] == "float") number(3, kFloat);
            else if (a[2] != "string") return "pref set: type is int, float or string";
            if (problem) return problem;
        } else if (a[0] == "get" || a[0] == "del") {
            if (a.size() != 2) return "pref " + a[0] + " KEY";
        } else {
            return "pref set|get|del";
        }
    }
    if (c.name == "date") {
        // The date and time may come as two words or as one quoted word. Execute joins them the
        // same way and dereferences the parsed result without a test, so the two places must stay
        // alike.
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

// The whole check of one command: its name, its number of arguments and their values.
std::optional<std::string> CheckCommand(ScriptCommand& command) {
    // The order is name, count, then values: each step relies on the one before it.
    auto known = Commands().find(command.name);
    if (known == Commands().end()) return "unknown command '" + command.name + "'";
    if (command.args.size() < known->second.min || command.args.size() > known->second.max)
        return "wrong number of arguments for '" + command.name + "'";
    return CheckArguments(command);
}

// Splits on blanks; a string value may keep its spaces when quoted ("pref set Name string "A B"").
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Tells an empty quoted word from no word at all. Two quotes set it without adding a
    // character, so an empty argument is kept, while a run of blanks adds nothing.
    bool any = false;
    for (char ch : line) {
        if (ch == '"') {
            // Quotes are dropped and may stand inside a word: a"b c"d becomes ab cd. There is no
            // escape for a quote, and an unclosed one runs to the end of the line.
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

// A bad line does not stop the parse, so all problems show in one go. Errors are appended to what
// the caller passes in, and the result holds just the good lines; check the errors before running
// it.
std::vector<ScriptCommand> ParseScript(const std::string& text, std::vector<ScriptError>& errors) {
    std::vector<ScriptCommand> commands;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // getline leaves the '\r' of a Windows line ending, which CheckText would refuse as a
        // control character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A '#' outside quotes starts a comment.
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') quoted = !quoted;
            // The '#' need not follow a blank: "click a#b" reads as "click a", so a name with a
            // '#' must be quoted. The cut comes before CheckText, so bytes in a comment are not
            // checked.
            if (line[i] == '#' && !quoted) {
                line.resize(i);
                break;
            }
        }
        if (auto problem = CheckText(line)) {
            errors.push_back({number, *problem});
            continue;
        }
        auto words = Words(line);
        if (words.empty()) continue;
        ScriptCommand command{number, words[0], {words.begin() + 1, words.end()}, {}};
        if (auto problem = CheckCommand(command)) {
            errors.push_back({number, *problem});
            continue;
        }
        commands.push_back(std::move(command));
    }
    return commands;
}

bool LoadScript(const std::string& source, std::vector<ScriptCommand>& commands, std::ostream& err) {
    std::string text;
    std::string problem;
    try {
        if (source == "-") {
            text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
            // Standard input reads through stdio: a read error (a folder given as input) shows there.
            if (std::cin.bad() || std::ferror(stdin)) problem = "standard input cannot be read";
        } else if (auto unreadable = ReadInputFile(source, "script", text)) {
            problem = *unreadable;
        }
    } catch (const std::ios_base::failure& error) {
        // The stream library throws for a read error (a folder on standard input) even without exceptions on.
        problem = std::string("cannot read the script: ") + error.what();
    }
    if (!problem.empty()) {
        err << source << ":1: " << problem << "\n";
        return false;
    }
    std::vector<ScriptError> errors;
    // The caller's list is replaced even when this returns false, and then lacks the bad lines.
    // When the source cannot be read it is left as it was.
    commands = ParseScript(text, errors);
    for (const auto& e : errors) err << source << ":" << e.line << ": " << e.message << "\n";
    return errors.empty();
}

void ScriptRunner::Frames(int n) {
    for (int i = 0; i < n && !host_.session().quitRequested(); ++i) host_.RunFrame();
}

void ScriptRunner::Press(float x, float y) {
    // Kept in screen coordinates, because Release and the key and application events reuse it
    // without another conversion.
    pointer_ = ReferenceToScreen(x, y);
    host_.QueueInput({InputEvent::Kind::Down, pointer_});
    host_.RunFrame();
}

void ScriptRunner::Move(float x, float y) {
    pointer_ = ReferenceToScreen(x, y);
    host_.QueueInput({InputEvent::Kind::Move, pointer_});
    host_.RunFrame();
}

void ScriptRunner::Release() {
    host_.QueueInput({InputEvent::Kind::Up, pointer_});
    host_.RunFrame();
}

bool ScriptRunner::Settle() {
    // 3600 frames, which is 60 s at 60 frames a second.
    constexpr int kLimit = 60 * 60;
    // One frame runs before the first look at Busy, so queued input and freshly started work can
    // take effect. An idle game therefore still spends one frame on "settle".
    host_.RunFrame();
    for (int i = 0; i < kLimit; ++i) {
        // A requested quit counts as settled; Run then stops before the next command.
        if (host_.session().quitRequested() || !host_.session().Busy()) return true;
        host_.RunFrame();
    }
    return false;
}

bool ScriptRunner::Run(const std::vector<ScriptCommand>& commands, ScriptError& error) {
    for (const auto& command : commands) {
        // Ending by a quit is a success, and the commands left over are neither checked nor run.
        if (host_.session().quitRequested()) break;
        if (auto problem = Execute(command)) {
            error = {command.line, *problem};
            return false;
        }
    }
    return true;
}

std::optional<std::string> ScriptRunner::Execute(const ScriptCommand& command) {
    // Commands made by hand (tests, bots) get the same check as parsed ones; it also reads the numbers.
    ScriptCommand c = command;
    if (auto problem = CheckCommand(c)) return problem;
    const auto& a = c.args;
    const auto& n = c.numbers;
    Session& session = host_.session();
    if (c.name == "frames") {
        Frames(static_cast<int>(n[0]));
    } else if (c.name == "wait") {
        // The small allowance absorbs rounding in the summed frame times. Sixty steps of 1/60 s
        // may add up to a hair under 1, and "wait 1" would then run a 61st frame.
        const double until = Time::timeExact() + n[0] - 1e-6;
        // The guard ends the loop even if game time does not advance.
        for (int guard = 0; Time::timeExact() < until && guard < kMaxScriptFrames && !session.quitRequested(); ++guard)
            host_.RunFrame();
    } else if (c.name == "settle") {
        if (!Settle()) return std::string("settle: still busy after 60 s");
    } else if (c.name == "press") {
        Press(static_cast<float>(n[0]), static_cast<float>(n[1]));
    } else if (c.name == "move") {
        Move(static_cast<float>(n[0]), static_cast<float>(n[1]));
    } else if (c.name == "release") {
        Release();
    } else if (c.name == "tap") {
        // Down and Up go into separate frames, so a tap takes two frames.
        Press(static_cast<float>(n[0]), static_cast<float>(n[1]));
        Release();
    } else if (c.name == "click") {
        GameObject* target = session.world().Find(a[0]);
        if (!target) return "click: no object at '" + a[0] + "'";
        auto centre = UiInput::ClickPoint(target);
        if (!centre) return "click: '" + a[0] + "' is hidden or not interactable";
        // ClickPoint already gives screen coordinates. Press would convert them a second time, so
        // the event is queued directly.
        pointer_ = *centre;
        host_.QueueInput({InputEvent::Kind::Down, pointer_});
        host_.RunFrame();
        Release();
    } else if (c.name == "drag") {
        if (!Drag()) return std::string("drag: there is no board in this build");
        if (auto problem = Drag()(host_, a[0], static_cast<int>(n[1]), static_cast<int>(n[2]))) return "drag: " + *problem;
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
            // The casts fit because the check held the number to the range of the chosen type. The
            // preference commands run no frame.
            if (a[2] == "int") Prefs::SetInt(a[1], static_cast<int>(n[3]));
            else if (a[2] == "float") Prefs::SetFloat(a[1], static_cast<float>(n[3]));
            else Prefs::SetString(a[1], a[3]);
        } else if (a[0] == "get") {
            nlohmann::ordered_json line{{"pref", a[1]}};
            // A key that is not stored prints null rather than failing the script.
            line["value"] = nullptr;
            if (auto value = Prefs::GetValue(a[1]))
                std::visit([&](const auto& v) { line["value"] = v; }, *value);
            // A value stored by something else may hold bytes that are not UTF-8: shown replaced, not thrown.
            out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
        } else {
            Prefs::DeleteKey(a[1]);
        }
    } else if (c.name == "date") {
        // Session::BeginFrame advances an overridden clock by each frame's delta, so the given
        // time is a starting point, not a frozen one.
        Clock::Override(*Clock::Parse(a.size() == 2 ? a[0] + " " + a[1] : a[0]));
    } else if (c.name == "network") {
        const bool on = a[0] == "on";
        // Both switches must change together, as in Session::Start, or the reported reachability
        // and the actual requests would disagree.
        Device::SetNetworkOverride(on);
        Http::SetNetworkEnabled(on);
    } else if (c.name == "ads") {
        if (a[0] == "watch") AdNetwork::Instance().ScriptWatch(a[1] == "full");
        else AdNetwork::Instance().ScriptAvailability(a[0] == "ready");
    } else if (c.name == "pause" || c.name == "resume") {
        // Sent through the host's queue like pointer input, so it keeps its order with other
        // events and is followed by a frame.
        host_.QueueInput({c.name == "pause" ? InputEvent::Kind::Pause : InputEvent::Kind::Resume, pointer_});
        host_.RunFrame();
    } else if (c.name == "focus") {
        host_.QueueInput({a[0] == "on" ? InputEvent::Kind::FocusOn : InputEvent::Kind::FocusOff, pointer_});
        host_.RunFrame();
    } else if (c.name == "quit") {
        host_.QueueInput({InputEvent::Kind::Quit, pointer_});
        host_.RunFrame();
    } else if (c.name == "locate") {
        // Where a player would tap the object, for a driver outside the program (the window tests).
        GameObject* target = session.world().Find(a[0]);
        if (!target) return "locate: no object at '" + a[0] + "'";
        auto centre = UiInput::ClickPoint(target);
        if (!centre) return "locate: '" + a[0] + "' is hidden or not interactable";
        // Converted back to canvas coordinates, so the printed x and y can be used as they are in
        // "tap X Y". The flush lets a waiting driver read the line at once.
        const Vector2 at = ScreenToReference(*centre);
        nlohmann::ordered_json line;
        line["locate"] = a[0];
        line["x"] = at.x;
        line["y"] = at.y;
        out_ << line.dump() << std::endl;
    } else if (c.name == "dump") {
        // Dumping takes the events out of the log, so a second "dump" straight after does not
        // repeat them.
        out_ << session.Dump().dump() << std::endl;
    } else if (c.name == "screenshot") {
        if (!host_.Screenshot(a[0])) return "screenshot: could not save '" + a[0] + "'";
    }
    return std::nullopt;
}

}  // namespace brevora
