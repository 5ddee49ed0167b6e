/*
 * Checks the two text readers that set up a run: ParseCommandLine for program arguments and
 * ParseScript for command scripts. The first gives back a result that tests false on bad input and
 * puts the reason in a string. The second returns the commands and collects its errors, with their
 * line numbers, in a list. The tests feed in literal text and look at the parsed fields or the
 * reported errors, without starting a game.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/command_line.h"
#include "scene/script.h"

namespace brevora {
namespace {

TEST(CommandLine, ReadsEveryOption) {
    std::string error;
    auto line = ParseCommandLine({"--headless", "--data-dir", "/tmp/x", "--seed", "42", "--date", "2026-03-09T10:00:00",
                                  "--network", "off", "--window", "400x800", "--script", "-", "--dump-state", "s.json",
                                  "--simulated-services", "--trace-saves", "-"},
                                 error);
    ASSERT_TRUE(line) << error;
    EXPECT_TRUE(line->headless);
    EXPECT_EQ(line->session.dataDir, "/tmp/x");
    EXPECT_EQ(line->session.seed, 42u);
    EXPECT_EQ(line->session.date, "2026-03-09T10:00:00");
    EXPECT_EQ(line->session.network, false);
    // One --window argument fills two fields, with the width before the x and the height after it.
    EXPECT_EQ(line->session.screenWidth, 400);
    EXPECT_EQ(line->session.screenHeight, 800);
    EXPECT_EQ(line->script, "-");
    EXPECT_EQ(line->dumpState, "s.json");
    EXPECT_TRUE(line->session.simulatedServices);
    EXPECT_EQ(line->traceSaves, "-");
}

TEST(CommandLine, RejectsBadArgumentsByName) {
    // Each case pairs arguments with the option its error has to mention. Some fail on their own
    // value, such as 99999999999, which is above the 32-bit limit of 4294967295. Others fail only
    // in combination: --games and --bot-revive are refused without --bot, and --record is refused
    // beside --replay.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus"}, "--bogus"},
        {{"--seed"}, "--seed"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "99999999999"}, "--seed"},
        {{"--date", "2026-13-01"}, "--date"},
        {{"--network", "maybe"}, "--network"},
        {{"--window", "10x10"}, "--window"},
        {{"--window", "400by800"}, "--window"},
        {{"--games", "0"}, "--games"},
        {{"--headless", "--games", "3"}, "--games"},
        {{"--record", "a", "--replay", "b"}, "--record"},
        {{"--trace-saves"}, "--trace-saves"},
        // A value that is the next option: the value was forgotten.
        {{"--data-dir", "--headless"}, "--data-dir"},
        {{"--script", "--record", "r.jsonl"}, "--script"},
        {{"--bot", "--games", "2"}, "--bot"},
        {{"--seed", "--headless"}, "--seed"},
        {{"--bot", "greedy", "--bot-revive", "maybe"}, "--bot-revive"},
        {{"--headless", "--bot-revive", "accept"}, "--bot-revive"},
    };
    for (const auto& [args, named] : cases) {
        // A fresh string for each case, so a message left by an earlier case cannot satisfy the
        // search below.
        std::string error;
        EXPECT_FALSE(ParseCommandLine(args, error)) << args[0];
        EXPECT_NE(error.find(named), std::string::npos) << error;
    }
}

TEST(CommandLine, TheBotImpliesHeadless) {
    std::string error;
    // --headless is left out on purpose: the flag checked below can only have come from --bot.
    auto line = ParseCommandLine({"--bot", "greedy", "--games", "3"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_TRUE(line->headless);
    EXPECT_EQ(line->bot, "greedy");
    EXPECT_EQ(line->games, 3);
    EXPECT_FALSE(line->botAcceptsRevive) << "the bot declines the revive unless told";
    line = ParseCommandLine({"--bot", "greedy", "--bot-revive", "accept"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_TRUE(line->botAcceptsRevive);
    // Values that merely start with a dash are values.
    line = ParseCommandLine({"--headless", "--script", "-", "--data-dir", "-data"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(line->script, "-");
    EXPECT_EQ(line->session.dataDir, "-data");
}

// No --seed is given, so the parser has to supply one itself. The test asks only that a seed is
// present, since its value is not fixed.
TEST(CommandLine, ARecordingAlwaysFixesTheSeed) {
    std::string error;
    auto line = ParseCommandLine({"--headless", "--record", "r.jsonl"}, error);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->session.seed.has_value());
}

TEST(Script, ParsesCommandsAndSkipsCommentsAndBlankLines) {
    std::vector<ScriptError> errors;
    // The text has seven lines, of which the first is a comment and the third is blank, so five
    // commands remain.
    auto commands = ParseScript("# a game\nframes 3\n\ndrag 0 9 9  # corner\npref set Name string \"A # B\"\n"
                                "date 2026-12-23 08:00:00\nads watch early\n",
                                errors);
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[1].line, 4);
    // The arguments leave out the command's own name, and the trailing comment is cut off.
    EXPECT_EQ(commands[1].args, (std::vector<std::string>{"0", "9", "9"}));
    // Inside quotes a # is ordinary text, and the quotes themselves are removed.
    EXPECT_EQ(commands[2].args.back(), "A # B");
}

TEST(Script, NamesTheLineOfEveryBadCommand) {
    // Besides unknown words there are missing arguments, wrong types and values out of range: drag
    // 0 9 9 parses in the test above, while drag 0 10 0 is refused.
    const std::vector<std::string> bad = {
        "jump 3",        "frames",          "frames -2",      "frames x",     "wait soon",  "press 10",
        "drag 5 0 0",    "drag 0 10 0",     "drag box a 1",   "key Banana",   "pref set K int 1.5",
        "pref set K bool 1", "pref get",    "pref frob K",    "date tomorrow", "network maybe",
        "ads watch half", "focus up",       "dump now",       "hold 5",       "hold x",     "play 2",
    };
    for (const auto& text : bad) {
        std::vector<ScriptError> errors;
        ParseScript("frames 1\n" + text + "\n", errors);
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_EQ(errors[0].line, 2) << text;
        EXPECT_FALSE(errors[0].message.empty());
    }
}

}  // namespace
}  // namespace brevora
