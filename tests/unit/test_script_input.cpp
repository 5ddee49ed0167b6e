// Outside input of the headless program: script lines and recordings, including bytes and numbers no one
// should type. Every bad input is a message with its line, never an exception.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scene/recording.h"
#include "scene/script.h"
#include "scene/session.h"
#include "test_support.h"

namespace brevora {
namespace {

using namespace std::string_literals;
using engine::test_support::TempFolder;

struct BadLine {
    // A std::string rather than a C string, so that a case can hold a zero byte.
    std::string text;
    std::string message;  // a part of the expected message
};

void ExpectBadSecondLine(const std::vector<BadLine>& cases) {
    for (const auto& [text, message] : cases) {
        std::vector<ScriptError> errors;
        const auto commands = ParseScript("frames 1\n" + text + "\nframes 2\n", errors);
        // Guards errors[0] below. A failure here leaves this helper at once, so the remaining
        // cases of the table are not tried.
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_EQ(errors[0].line, 2) << text;
        EXPECT_NE(errors[0].message.find(message), std::string::npos) << text << ": " << errors[0].message;
        EXPECT_EQ(commands.size(), 2u) << text;
    }
}

// The cases sit just past a limit or fail in the conversion itself: 5184001 is one above the
// highest frame count, 20 digits do not fit 64 bits, 1e999 overflows a double, and 1e39 fits a
// double but not a float. Others start like a number and must be refused as a whole, such as "1e",
// "1.2.3", "1,5" and "0x10", since reading only the leading part would quietly give 1, 1.2, 1 or
// 0.
TEST(ScriptNumbers, OutOfRangeOrMalformedNumbersAreBadLines) {
    // The first case of a kind spells out the range in the message; later ones check just the
    // command and the argument name, which shows that the right argument is blamed, as with Y in
    // "tap 5 -10001".
    ExpectBadSecondLine({
        {"frames 99999999999999999999", "frames: N is a whole number from 0 to 5184000"},
        {"frames 3000000000", "not '3000000000'"},
        {"frames 5184001", "frames: N"},
        {"frames -1", "frames: N"},
        {"frames 1.5", "frames: N"},
        {"frames 1e3", "frames: N"},
        {"wait 86401", "wait: S is a number from 0 to 86400"},
        {"wait 1e999", "wait: S"},
        {"wait -0.5", "wait: S"},
        {"wait nan", "wait: S"},
        {"wait inf", "wait: S"},
        {"wait 0x10", "wait: S"},
        {"wait 1e", "wait: S"},
        {"wait .", "wait: S"},
        {"wait 1.2.3", "wait: S"},
        {"tap 1e39 5", "tap: X is a number from -10000 to 10000"},
        {"tap 5 -10001", "tap: Y"},
        {"press 1,5 3", "press: X"},
        {"move 3 ''", "move: Y"},
        {"pref set X int 3000000000", "pref set: VALUE is a whole number from -2147483648 to 2147483647"},
        {"pref set X int -2147483649", "pref set: VALUE"},
        {"pref set X float 1e39", "pref set: VALUE"},
        {"drag 0 99999999999999999999 0", "drag: ROW is a whole number from 0 to 9"},
        {"drag 0 0 10", "drag: COL"},
        {"drag 5 0 0", "drag: SLOT is a whole number from 0 to 4 or \"box\""},
        {"drag -0x1 0 0", "drag: SLOT"},
        {"hold 99999999999999999999", "hold: SLOT is a whole number from 0 to 4"},
        {"hold +", "hold: SLOT"},
    });
}

// A parsed command carries one number per argument, at the argument's own position, with NaN where
// the argument is not a number. "pref set X int -2147483648" has four arguments, so the value sits
// at index 3 after three NaNs, and "drag box 9 0" gives NaN, 9, 0. The accepted ends of the ranges
// are here too: 5184000, -10000, 10000 and INT_MIN.
TEST(ScriptNumbers, NumbersAreReadOnceWhenTheLineIsChecked) {
    const std::vector<std::pair<std::string, std::vector<double>>> cases = {
        {"frames 5184000", {5184000}},
        {"frames +0", {0}},
        // Too small to matter, but a number: a wait of (almost) nothing and a tap at the edge.
        {"wait 5e-324", {5e-324}},
        {"tap 1e-50 3", {1e-50, 3}},
        {"press -.5 +3.e2", {-0.5, 300}},
        {"move -10000 10000", {-10000, 10000}},
        {"pref set X int -2147483648", {NAN, NAN, NAN, INT_MIN}},
        {"pref set X float -1E-3", {NAN, NAN, NAN, -0.001}},
        {"drag box 9 0", {NAN, 9, 0}},
        {"hold 4", {4}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<ScriptError> errors;
        const auto commands = ParseScript(text, errors);
        // The message after << is evaluated only when the assertion fails, so errors[0] exists
        // whenever it is read.
        ASSERT_TRUE(errors.empty()) << text << ": " << errors[0].message;
        ASSERT_EQ(commands.size(), 1u);
        // The sizes must agree before the loop, which indexes both lists with the same i.
        ASSERT_EQ(commands[0].numbers.size(), expected.size()) << text;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // NaN is unequal to everything, itself included, so it needs its own test; an equality
            // check would fail even for a correct result.
            if (std::isnan(expected[i])) EXPECT_TRUE(std::isnan(commands[0].numbers[i])) << text << " #" << i;
            else EXPECT_DOUBLE_EQ(commands[0].numbers[i], expected[i]) << text << " #" << i;
        }
    }
}

// The s suffix matters for the cases with \0: a plain literal would end at the zero byte, and the
// parser would see a good line. Positions count from 1, so in "frames 1\0" the zero byte is at
// column 9, and in "pref get \xff" the bad byte is byte 10.
TEST(ScriptText, ControlCharactersAndBytesThatAreNotUtf8AreBadLines) {
    ExpectBadSecondLine({
        {"frames 1\0"s, "control character 0x00 at column 9"},
        {"pref set K\0X int 1"s, "control character 0x00"},
        {"pref get \x1b[2J", "control character 0x1b"},
        {"pref get \x7f", "control character 0x7f"},
        {"pref get \xff", "not UTF-8 text (byte 10)"},
        {"pref set K string \xc3", "not UTF-8"},            // cut short
        {"pref set K string \xc0\xaf", "not UTF-8"},        // overlong '/'
        {"pref set K string \xed\xa0\x80", "not UTF-8"},    // a surrogate
        {"pref set K string \xf4\x90\x80\x80", "not UTF-8"},  // above U+10FFFF
        {"pref set K string \xe2\x82", "not UTF-8"},
        {"pref set K string \x80", "not UTF-8"},
    });
    // Text is fine in any script, and so is anything inside a comment.
    std::vector<ScriptError> errors;
    // One line tries several allowed things at once: multi-byte text inside quotes, a tab before
    // the comment, bytes in the comment that would be errors outside it, and a line ending of
    // \r\n.
    const auto commands =
        ParseScript("pref set Name string \"Zoë \xf0\x9f\xa7\xa9\"\t# \xff\x01 ignored\r\nframes 1\n", errors);
    ASSERT_TRUE(errors.empty()) << errors[0].message;
    ASSERT_EQ(commands.size(), 2u);
    // The argument arrives without its quotes and with its bytes unchanged.
    EXPECT_EQ(commands[0].args.back(), "Zoë \xf0\x9f\xa7\xa9");
}

TEST(LoadScript, AFileThatCannotBeReadIsReportedAtLineOne) {
    const TempFolder folder;
    // A folder exists but cannot be read as a script, and the second path does not exist; both
    // have to end in the same message.
    for (const std::string& source : {folder.path().string(), (folder / "missing.txt").string()}) {
        std::vector<ScriptCommand> commands;
        std::ostringstream err;
        EXPECT_FALSE(LoadScript(source, commands, err)) << source;
        // rfind with start position 0 can match only at the very beginning, so this tests for a
        // prefix, and the source name must come first in the output.
        EXPECT_EQ(err.str().rfind(source + ":1: cannot read the script", 0), 0u) << err.str();
    }
}

constexpr const char* kHeader = "{\"recording\":1,\"seed\":3}\n";

// Besides the events this covers what the reader has to tolerate: an empty line between the
// entries and a \r\n ending. The seed 4294967295 is the largest 32-bit value; one more is refused
// in the test below.
TEST(Replay, ReadsWhatTheRecorderWrites) {
    const std::string text = std::string("{\"recording\":1,\"seed\":4294967295,\"date\":\"2026-12-01T08:00:00\",\"screen\":[450,800]}\n") +
                             "\n"
                             "{\"frame\":3,\"event\":\"down\",\"x\":10.5,\"y\":-20}\r\n"
                             "{\"frame\":3,\"event\":\"key\",\"key\":\"R\"}\n"
                             "{\"frame\":4,\"event\":\"text\",\"text\":\"\\u00e9\"}\n"
                             "{\"frame\":4,\"event\":\"pause\"}\n"
                             "{\"frame\":9,\"event\":\"end\"}\n";
    InputReplay replay;
    int line = 0;
    std::string error;
    ASSERT_TRUE(replay.Parse(text, line, error)) << line << ": " << error;
    EXPECT_EQ(replay.endFrame(), 9u);
    // Both events of frame 3 come back in file order, the pointer press before the key.
    const auto third = replay.EventsFor(3);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0].kind, InputEvent::Kind::Down);
    EXPECT_FLOAT_EQ(third[0].position.x, 10.5f);
    EXPECT_FLOAT_EQ(third[0].position.y, -20.0f);
    EXPECT_EQ(third[1].key, engine::KeyCode::R);
    const auto fourth = replay.EventsFor(4);
    ASSERT_EQ(fourth.size(), 2u);
    EXPECT_EQ(fourth[0].text, "\xc3\xa9");
    EXPECT_EQ(fourth[1].kind, InputEvent::Kind::Pause);
    SessionOptions options;
    // The header's values reach the session only through this call; Parse just keeps them in the
    // replay.
    replay.ApplySettings(options);
    EXPECT_EQ(options.seed, 4294967295u);
    EXPECT_EQ(options.date, "2026-12-01T08:00:00");
    EXPECT_EQ(options.screenWidth, 450);
    EXPECT_EQ(options.screenHeight, 800);
}

TEST(Replay, ABadLineNamesItselfAndKeepsNothing) {
    struct Case {
        std::string text;
        int line;
        std::string message;
    };
    const std::string h = kHeader;
    const std::vector<Case> cases = {
        {"", 1, "no header"},
        {"\n \n", 2, "no header"},
        {"{\"frame\":1,\"event\":\"end\"}\n", 1, "no header"},
        {"[1]\n", 1, "not a JSON object"},
        {"{\"recording\":\"yes\"}\n", 1, "\"recording\""},
        {"{\"recording\":1,\"seed\":4294967296}\n", 1, "\"seed\""},
        {"{\"recording\":1,\"seed\":\"3\"}\n", 1, "\"seed\""},
        {"{\"recording\":1,\"date\":\"2026-13-40\"}\n", 1, "\"date\""},
        {"{\"recording\":1,\"date\":7}\n", 1, "\"date\""},
        {"{\"recording\":1,\"screen\":[\"a\",\"b\"]}\n", 1, "\"screen\""},
        {"{\"recording\":1,\"screen\":[450]}\n", 1, "\"screen\""},
        {"{\"recording\":1,\"screen\":[450,99999999999999999999]}\n", 1, "\"screen\""},
        {h + "{\"frame\":3,\"event\":\"down\",\"x\":\"a\",\"y\":1}\n", 2, "\"x\" and \"y\""},
        {h + "{\"frame\":3,\"event\":\"move\",\"x\":1}\n", 2, "\"x\" and \"y\""},
        {h + "{\"frame\":3,\"event\":\"up\",\"x\":1,\"y\":1e300}\n", 2, "\"x\" and \"y\""},
        {h + "{\"frame\":3,\"event\":\"key\",\"key\":5}\n", 2, "\"key\""},
        {h + "{\"frame\":3,\"event\":\"key\",\"key\":\"Banana\"}\n", 2, "unknown key"},
        {h + "{\"frame\":3,\"event\":\"text\",\"text\":[1]}\n", 2, "\"text\""},
        {h + "{\"frame\":3,\"event\":\"fly\"}\n", 2, "unknown event"},
        {h + "{\"frame\":3,\"event\":5}\n", 2, "a frame and an event name"},
        {h + "{\"event\":\"end\"}\n", 2, "a frame and an event name"},
        {h + "{\"frame\":9223372036854775807,\"event\":\"end\"}\n", 2, "\"frame\" needs a whole number from 0 to 5184000"},
        {h + "{\"frame\":5184001,\"event\":\"end\"}\n", 2, "\"frame\""},
        {h + "{\"frame\":-1,\"event\":\"end\"}\n", 2, "\"frame\""},
        {h + "{\"frame\":2.5,\"event\":\"end\"}\n", 2, "\"frame\""},
        {h + "{\"frame\":5,\"event\":\"pause\"}\n{\"frame\":4,\"event\":\"resume\"}\n", 3, "frame 4 comes after frame 5"},
        {h + "{\"frame\":5,\"event\":\"pause\"}\n{\"frame\":4,\"event\":\"end\"}\n", 3, "comes after"},
        {h + "{\"frame\":5,\"event\":\"end\"}\n{\"frame\":6,\"event\":\"quit\"}\n", 3, "follow the end"},
        {h + "{\"frame\":3,\"event\":\"text\",\"text\":\"\xff\"}\n", 2, "not a JSON object"},
    };
    for (const auto& [text, line, message] : cases) {
        InputReplay replay;
        int errorLine = 0;
        std::string error;
        EXPECT_FALSE(replay.Parse(text, errorLine, error)) << text;
        EXPECT_EQ(errorLine, line) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
        SessionOptions options;
        replay.ApplySettings(options);
        // Cases that begin with the good header have already read seed 3 when the bad line comes,
        // so an unset seed shows that the header was discarded as well.
        EXPECT_FALSE(options.seed) << text;
        EXPECT_EQ(replay.endFrame(), 0u) << text;
    }
}

TEST(Replay, LoadNamesTheFileAndTheLine) {
    const TempFolder folder;
    const auto file = folder / "bad.jsonl";
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // Load opens it.
    std::ofstream(file) << kHeader << "{\"frame\":3,\"event\":\"down\",\"x\":\"a\",\"y\":1}\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {file.string(), file.string() + ":2: a down event"},
        {folder.path().string(), folder.path().string() + ":1: cannot read the recording"},
        {(folder / "missing").string(), (folder / "missing").string() + ":1: cannot read the recording"},
    };
    for (const auto& [source, expected] : cases) {
        InputReplay replay;
        std::string error;
        EXPECT_FALSE(replay.Load(source, error));
        EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
    }
}

}  // namespace
}  // namespace brevora
