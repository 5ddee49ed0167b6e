#pragma once
// The script language of the headless runner (and of the window, for screenshots and checks): one
// command per line, '#' starts a comment, coordinates in reference-canvas pixels (640 x 1136, origin
// top-left). Every pointer command runs one frame.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "scene/host.h"

namespace brevora {

struct ScriptCommand {
    int line = 0;
    std::string name;
    std::vector<std::string> args;
    // The value of each numeric argument, read and range-checked once when the line is checked (NaN for
    // the arguments that are words).
    std::vector<double> numbers;
};

// The ranges of the language's numbers. One "frames" or "wait" runs at most a day of game time at the
// fixed step: anything longer is a typing mistake, not a test. Coordinates may leave the 640 x 1136
// canvas (a drag off the screen), but not by more than a few screens.
constexpr int kMaxScriptFrames = 24 * 60 * 60 * 60;
constexpr double kMaxScriptWait = 24.0 * 60 * 60;
constexpr double kMaxScriptCoordinate = 10000;

struct ScriptError {
    int line = 0;
    std::string message;
};

// Parses and checks every line before anything runs. Errors name their line. Any bytes are accepted:
// a line that is not UTF-8 text or holds a control character is an error like any other bad line.
std::vector<ScriptCommand> ParseScript(const std::string& text, std::vector<ScriptError>& errors);

// Reads a script file ("-": standard input) and parses it; false after writing each problem to err as
// "SOURCE:LINE: message" (a file that cannot be read at all is reported at line 1).
bool LoadScript(const std::string& source, std::vector<ScriptCommand>& commands, std::ostream& err);

// A game-side handler for "drag SLOT ROW COL": moves the pointer with real events through the host.
// Returns an error message, or nothing on success.
using DragHandler = std::function<std::optional<std::string>(Host&, const std::string& slot, int row, int col)>;
void SetDragHandler(DragHandler handler);
// The same for "hold [SLOT]" (the piece dropped on the hold box; slot "" means the first tray slot that
// holds one) and "play" (one move of the greedy bot).
using HoldHandler = std::function<std::optional<std::string>(Host&, const std::string& slot)>;
void SetHoldHandler(HoldHandler handler);
using PlayHandler = std::function<std::optional<std::string>(Host&)>;
void SetPlayHandler(PlayHandler handler);

class ScriptRunner {
public:
    ScriptRunner(Host& host, std::ostream& out) : host_(host), out_(out) {}

    // Runs until the end or "quit"; false with the error (naming the line) on the first failure.
    bool Run(const std::vector<ScriptCommand>& commands, ScriptError& error);

    // Building blocks, also used by tests and bots. Canvas coordinates.
    void Press(float x, float y);
    void Move(float x, float y);
    void Release();
    void Frames(int n);
    // Runs frames until nothing that settle waits for runs (at most 60 s of frames). False on timeout.
    bool Settle();

private:
    std::optional<std::string> Execute(const ScriptCommand& command);
    Host& host_;
    std::ostream& out_;
    engine::Vector2 pointer_;
};

}  // namespace brevora
