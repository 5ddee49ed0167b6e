// The day's challenges and the star bar as a player meets them: the three cards drawn at the first start
// of a day (their difficulty by the days played, their kinds, the history that keeps levels from coming
// back), the star bar filling with the stars of a clear and paying its treasure, the unlock of the
// challenges by score or by games, a locked card's count of missing stars, the count-down on the
// challenge page, and runs on both sides of midnight.
#include <algorithm>
#include <string>
#include <vector>

#include "modes/challenge_info.h"
#include "modes/time_tool.h"
#include "platform/effects.h"
#include "platform/prefs.h"
#include "platform/rect_transform.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "scenario_world.h"
#include "screens/setting.h"
#include "stored_runs.h"

namespace brevora::scenario {
namespace {

using engine::Prefs;
using Json = nlohmann::ordered_json;

// A point on the shade beside every card of the challenge page: a tap there closes it.
constexpr const char* kTapShade = "tap 30 1120";

struct CaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& param) const {
        return param.param.name;
    }
};

bool Easy(const Json& card) {
    const int level = card["level"].get<int>();
    return card["kind"] == "Common" ? level >= 102 && level <= 108 : level >= 101 && level <= 107;
}
bool Hard(const Json& card) {
    const int level = card["level"].get<int>();
    return card["kind"] == "Common" ? level >= 0 && level <= 29 : level >= 0 && level <= 13;
}

class Daily : public ScenarioWorld {
protected:
    // The first start of a day greets the player with the day's gift: taken, the game opens as usual.
    bool StaysOnStartScreen() const override { return true; }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScenarioWorld::SetUp());
        ASSERT_NO_FATAL_FAILURE(TakeGift());
        ASSERT_NO_FATAL_FAILURE(EnterEndlessGame());
        Dump();
    }
    void TakeGift() {
        const Json panels = Dump()["panels"];
        if (std::find(panels.begin(), panels.end(), "getitemsBG") == panels.end()) return;
        Setting::Instance->GetItemsOK();
        ASSERT_TRUE(Settle());
    }
    void Run(const std::string& lines) {
        const auto problem = Script(lines);
        ASSERT_FALSE(problem) << *problem;
    }
    // Another start on a new day: the daily set-up again (the "Award" notification, developer key R)
    // with the stored day forgotten and "TotalDay" days played before it.
    Json NewDay(int daysBefore) {
        Prefs::SetInt("Day", 0);
        Prefs::SetInt("TotalDay", daysBefore);
        const auto problem = Script("key R\nsettle");
        EXPECT_FALSE(problem) << *problem;
        return Dump()["challenges"];
    }
    // Ten empty rows but the last, whose first nine cells hold blocks; stars on the columns given.
    void RowWithStars(const std::vector<int>& starColumns) {
        SetBoard({"0000000000", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
                  "0000000000", "0000000000", "1111111110"});
        for (int column : starColumns) builder().gridstate[9][column]->isstar = true;
        SetTray({1, 0, 0});
    }
};

// ---- the draw ----------------------------------------------------------------------------------------

TEST_F(Daily, FirstStartIsDayOneWithThreeEasyCardsAndBothKinds) {
    const Json challenges = Dump()["challenges"];
    EXPECT_EQ(challenges["day"], 9);
    EXPECT_EQ(challenges["totalday"], 1);
    const Json& cards = challenges["cards"];
    ASSERT_EQ(cards.size(), 3u);
    for (const Json& card : cards) EXPECT_TRUE(Easy(card)) << card.dump();
    if (cards[0]["kind"] == cards[1]["kind"]) {
        EXPECT_NE(cards[2]["kind"], cards[0]["kind"]);
    }
    // The draw is what the cards show and what the next start reads.
    for (int i = 0; i < 3; ++i) {
        const std::string card = std::to_string(i);
        EXPECT_EQ(Prefs::GetInt("TodayTarget" + card), cards[i]["kind"] == "Flower" ? 1 : 0);
        EXPECT_EQ(Prefs::GetInt("TodayLevelId" + card), cards[i]["level"]);
        EXPECT_EQ(Prefs::GetInt("ChallengeInfoTitle" + card), cards[i]["goal"]);
        EXPECT_GT(cards[i]["goal"].get<int>(), 0);
    }
    // The newest three draws close the history, in card order.
    for (int i = 0; i < 3; ++i) {
        const std::string j = std::to_string(TimeTool::kHistory - 3 + i);
        EXPECT_EQ(Prefs::GetInt("CLT" + j), cards[i]["kind"] == "Flower" ? 1 : 0);
        EXPECT_EQ(Prefs::GetInt("CLL" + j), cards[i]["level"]);
    }
}

TEST_F(Daily, TheSameDayKeepsItsCards) {
    const Json before = Dump()["challenges"]["cards"];
    Run("key R\nsettle");
    EXPECT_EQ(Dump()["challenges"]["cards"], before);
    EXPECT_EQ(Prefs::GetInt("TotalDay"), 1);
}

struct DayCase {
    std::string name;
    int day;                           // "TotalDay" once raised for the new day
    bool card0Easy, card0Hard;         // card 0 was seen easy / hard over the draws
    bool card1Hard, card2Hard;         // cards 1 and 2 are always hard (else always easy)
};

class DayDifficulty : public Daily, public ::testing::WithParamInterface<DayCase> {};

TEST_P(DayDifficulty, CardsAreHardFromTheirDay) {
    const DayCase& c = GetParam();
    bool sawEasy0 = false, sawHard0 = false, sawBothKinds = false;
    for (int draw = 0; draw < 24; ++draw) {
        const Json challenges = NewDay(c.day - 1);
        ASSERT_EQ(challenges["totalday"], c.day);
        const Json& cards = challenges["cards"];
        sawEasy0 = sawEasy0 || Easy(cards[0]);
        sawHard0 = sawHard0 || Hard(cards[0]);
        EXPECT_TRUE(c.card1Hard ? Hard(cards[1]) : Easy(cards[1])) << cards[1].dump();
        EXPECT_TRUE(c.card2Hard ? Hard(cards[2]) : Easy(cards[2])) << cards[2].dump();
        if (cards[0]["kind"] == cards[1]["kind"]) {
            EXPECT_NE(cards[2]["kind"], cards[0]["kind"]) << cards.dump();
        }
        sawBothKinds = sawBothKinds || cards[0]["kind"] != cards[1]["kind"];
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(cards[i]["cleared"].get<bool>()) << "a new day's card " << i;
    }
    EXPECT_EQ(sawEasy0, c.card0Easy);
    EXPECT_EQ(sawHard0, c.card0Hard);
    EXPECT_TRUE(sawBothKinds) << "cards 0 and 1 take either kind";
}

INSTANTIATE_TEST_SUITE_P(Days, DayDifficulty,
                         ::testing::Values(DayCase{"Day1", 1, true, false, false, false},
                                           DayCase{"Day2", 2, true, false, false, true},
                                           DayCase{"Day5", 5, true, false, true, true},
                                           DayCase{"Day7", 7, true, false, true, true},
                                           DayCase{"Day8", 8, true, true, true, true}),
                         CaseName{});

// Every easy remove-every-block level stands in the history: a Common card gets the one drawn longest ago
// (and the next such card the one after it), a flower card one of the two easy flower levels not there.
TEST_F(Daily, ADrawWithEveryCandidateInTheHistoryTakesTheOldest) {
    const int commons[] = {105, 102, 108, 104, 103, 107, 106};
    const int flowers[] = {101, 102, 103, 104, 105};
    int j = 0;
    for (int id : commons) {
        Prefs::SetInt("CLT" + std::to_string(j), 0);
        Prefs::SetInt("CLL" + std::to_string(j++), id);
    }
    for (int id : flowers) {
        Prefs::SetInt("CLT" + std::to_string(j), 1);
        Prefs::SetInt("CLL" + std::to_string(j++), id);
    }
    const Json cards = NewDay(0)["cards"];
    std::size_t nextCommon = 0;
    std::vector<int> flowerLevels;
    for (const Json& card : cards) {
        if (card["kind"] == "Common") {
            EXPECT_EQ(card["level"], commons[nextCommon++]) << cards.dump();
        } else {
            flowerLevels.push_back(card["level"].get<int>());
        }
    }
    std::vector<int> freeFlowers = {106, 107};
    for (std::size_t i = 0; i < flowerLevels.size() && i < 2; ++i) {
        const auto found = std::find(freeFlowers.begin(), freeFlowers.end(), flowerLevels[i]);
        EXPECT_NE(found, freeFlowers.end()) << "flower level " << flowerLevels[i] << " was in the history";
        if (found != freeFlowers.end()) freeFlowers.erase(found);
    }
    // The history moved on by the three draws.
    EXPECT_EQ(Prefs::GetInt("CLL0"), commons[3]);
    EXPECT_EQ(Prefs::GetInt("CLL9"), cards[0]["level"]);
    EXPECT_EQ(Prefs::GetInt("CLL11"), cards[2]["level"]);
}

// ---- the star bar ------------------------------------------------------------------------------------

TEST_F(Daily, FourStarsStepTheBarThroughItsTreasure) {
    Prefs::SetInt("LastBarStar", 1);
    builder().StarInitialAdaptive();
    const int coins = Prefs::GetInt("Coin");
    const int today = Prefs::GetInt("TodayStar");
    RowWithStars({1, 3, 5, 7});
    // Each step as the bar shows it, and the treasure coin on its way.
    std::vector<int> steps = {1};
    std::vector<double> fills = {Dump()["starbar"]["fill"].get<double>()};
    std::vector<double> firstFills = fills;
    EXPECT_NEAR(fills[0], 0.38, 1e-3) << "a stored step shows at the start of a game";
    TakeEvents();
    ASSERT_FALSE(Drag("0", 9, 9));
    bool coinFlew = false;
    for (int frame = 0; frame < 60 * 8; ++frame) {
        const Json bar = Dump()["starbar"];
        if (steps.empty() || bar["last"] != steps.back()) {
            steps.push_back(bar["last"].get<int>());
            fills.push_back(-1);
            firstFills.push_back(bar["fill"].get<double>());
        }
        fills.back() = bar["fill"].get<double>();
        coinFlew = coinFlew || builder().flyCoinParent->transform().childCount() > 0;
        Frames(1);
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 0, 1, 2}));
    // A step's fill once its 0.3 s tween has arrived: 0.7, full, then from empty again 0.38 and 0.7.
    ASSERT_EQ(fills.size(), 5u);
    EXPECT_NEAR(fills[1], 0.7, 0.01);
    EXPECT_NEAR(fills[2], 1.0, 0.01);
    EXPECT_LT(firstFills[3], 0.1) << "the full bar empties before its next step";
    EXPECT_NEAR(fills[3], 0.38, 0.01);
    EXPECT_NEAR(fills[4], 0.7, 0.01);
    const Json bar = Dump()["starbar"];
    EXPECT_EQ(bar["pending"], 0);
    EXPECT_EQ(bar["today"], today + 4);
    EXPECT_EQ(bar["markers"], Json::array({true, true}));
    EXPECT_EQ(Prefs::GetInt("AllStar"), 4);
    EXPECT_TRUE(coinFlew) << "the treasure coin flies to the counter";
    EXPECT_EQ(builder().flyCoinParent->transform().childCount(), 0) << "and is gone once it has paid";
    EXPECT_EQ(Prefs::GetInt("Coin"), coins + 1);
    EXPECT_EQ(Dump()["coin"], coins + 1);
    EXPECT_EQ(Prefs::GetInt("OpenRotate"), 1);
    EXPECT_TRUE(Dump()["rotator"]["shown"].get<bool>()) << "the full bar reveals the tool panel";
    const std::vector<std::string> sounds = TakeSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "block_key"), 1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "block_star"), 4);
    EXPECT_FALSE(builder().awarding);
}

// The bar's stars and steps survive a restart: the next game shows the step as stored.
TEST_F(Daily, OneStarLightsTheFirstMarker) {
    RowWithStars({4});
    {
        const auto problem = Drag("0", 9, 9);
        ASSERT_FALSE(problem) << *problem << Dump().dump();
    }
    ASSERT_TRUE(Settle());
    const Json bar = Dump()["starbar"];
    EXPECT_EQ(bar["last"], 1);
    EXPECT_NEAR(bar["fill"].get<double>(), 0.38, 1e-3);
    EXPECT_EQ(bar["markers"], Json::array({true, false}));
    EXPECT_TRUE(bar["shown"].get<bool>());
    EXPECT_EQ(Prefs::GetInt("OpenRotate"), 0);
}

// On a tall phone the bar keeps its layout and sits below the tool panel, inside the screen.
class TallDaily : public Daily {
protected:
    SessionOptions Options() const override {
        SessionOptions options = Daily::Options();
        options.screenWidth = 640;
        options.screenHeight = 1386;
        return options;
    }
};

TEST_F(TallDaily, TheStarBarStaysBelowTheToolPanelWithItsStarsOnTheBar) {
    engine::GameObject* bar = builder().awardbarslider;
    ASSERT_NE(bar, nullptr);
    const engine::Rect track = bar->rectTransform()->ScreenRect();
    const engine::Rect counter = builder().coingroove->rectTransform()->ScreenRect();
    // Screen rects have their origin bottom-left: the bar lies wholly below the coin counter.
    EXPECT_LT(track.yMax(), counter.y) << "the bar is below the tool panel";
    EXPECT_GE(track.y, 0.0f) << "and on the screen";
    ASSERT_EQ(builder().starpos.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const engine::Vector2 star = builder().starpos[i]->rectTransform()->ScreenRect().center();
        EXPECT_GE(star.x, track.x - 1) << "star position " << i;
        EXPECT_LE(star.x, track.xMax() + 1) << "star position " << i;
        EXPECT_NEAR(star.y, track.center().y, 2.0f) << "star position " << i;
    }
}

// ---- the unlock --------------------------------------------------------------------------------------

struct UnlockCase {
    std::string name;
    int guideFinish;
    int scoreBefore;  // the single block laid adds one point
    int games;        // "Index": endless games finished
    bool unlocks;
};

class Unlock : public Daily, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(Unlock, TheChallengesOpenByScoreOrByGamesAfterTheTutorial) {
    const UnlockCase& c = GetParam();
    Prefs::SetInt("GuideFinish", c.guideFinish);
    Prefs::SetInt("Score", c.scoreBefore);
    Prefs::SetInt("Index", c.games);
    Prefs::SetInt("Reel", std::max(1, Prefs::GetInt("Reel")));
    SetBoard({"0000000000", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
              "0000000000", "0000000000", "0000000000"});
    SetTray({1, 0, 0});
    ASSERT_FALSE(Drag("0", 4, 4));
    ASSERT_TRUE(Settle());
    const Json dump = Dump();
    EXPECT_EQ(dump["score"], c.scoreBefore + 1);
    EXPECT_EQ(dump["starbar"]["unlocked"], c.unlocks);
    EXPECT_EQ(Prefs::GetInt("UnLock"), c.unlocks ? 1 : 0);
    EXPECT_EQ(builder().startchallengebtn->activeSelf(), c.unlocks);
    EXPECT_EQ(builder().startchallengebtnUnlock->activeSelf(), !c.unlocks);
    EXPECT_EQ(dump["starbar"]["today"], c.unlocks ? builder().condition[0] : 0);
    const Json& panels = dump["panels"];
    const bool announced = std::find(panels.begin(), panels.end(), "puzzlepage") != panels.end();
    EXPECT_EQ(announced, c.unlocks) << "the first card's pop-up comes with the unlock";
    EXPECT_EQ(Prefs::GetInt("Challenge0"), c.unlocks ? 1 : 0);
    EXPECT_EQ(dump["challenges"]["cards"][0]["locked"], !c.unlocks);
}

INSTANTIATE_TEST_SUITE_P(
    ByScoreOrGames, Unlock,
    ::testing::Values(UnlockCase{"Score1000", 1, 999, 0, true}, UnlockCase{"Score999", 1, 998, 0, false},
                      UnlockCase{"ThreeGamesAndScore100", 1, 99, 3, true}, UnlockCase{"ThreeGamesAndScore99", 1, 98, 3, false},
                      UnlockCase{"TwoGamesAndScore500", 1, 499, 2, false},
                      UnlockCase{"TutorialNotFinished", 0, 1999, 5, false}),
    CaseName{});

// Stars already collected today stay: nine of them open card 1 (8) at the unlock, and card 2 still needs its own.
TEST_F(Daily, TheUnlockNeverLowersTheStarsOfTheDay) {
    ASSERT_GE(builder().condition.size(), 3u);
    const int stars = builder().condition[1] + 1;
    ASSERT_GT(stars, builder().condition[0]);
    ASSERT_LT(stars, builder().condition[2]);
    Prefs::SetInt("GuideFinish", 1);
    Prefs::SetInt("TodayStar", stars);
    Prefs::SetInt("Score", 999);
    SetBoard({"0000000000", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
              "0000000000", "0000000000", "0000000000"});
    SetTray({1, 0, 0});
    ASSERT_FALSE(Drag("0", 0, 0));
    ASSERT_TRUE(Settle());
    const Json dump = Dump();
    EXPECT_EQ(dump["starbar"]["unlocked"], true);
    EXPECT_EQ(dump["starbar"]["today"], stars);
    EXPECT_EQ(dump["challenges"]["cards"][0]["locked"], false);
    EXPECT_EQ(dump["challenges"]["cards"][1]["locked"], false);
    EXPECT_EQ(dump["challenges"]["cards"][2]["locked"], true);
    EXPECT_EQ(Prefs::GetInt("Challenge1"), 1) << "card 1's unlock is announced at once";
    EXPECT_EQ(Prefs::GetInt("Challenge2"), 0);
}

// ---- the page ----------------------------------------------------------------------------------------

TEST_F(Daily, ALockedCardCountsTheStarsItStillNeeds) {
    Prefs::SetInt("UnLock", 1);
    ChallengeInfo* card = builder().challengelevel[2];
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->intro, nullptr);
    const struct {
        int missing;
        const char* shown;
    } cases[] = {{1, "\n1 star to unlock"}, {4, "\n4 stars to unlock"}};
    for (const auto& c : cases) {
        Prefs::SetInt("TodayStar", card->needstar - c.missing);
        Setting::Instance->PuzzleChallenge();
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(card->intro->gameObject().activeInHierarchy());
        EXPECT_NE(card->intro->text.find(c.shown), std::string::npos) << card->intro->text;
        if (c.missing == 1) {
            ASSERT_NO_FATAL_FAILURE(Run(std::string(kTapShade) + "\nsettle"));
        }
    }
    EXPECT_FALSE(card->start->activeSelf());
    EXPECT_FALSE(card->title->gameObject().activeSelf());
    EXPECT_EQ(card->picture->sprite, engine::Resources::LoadSprite("Material/UnLock"));
    // Card 0 is open and offers its level.
    ChallengeInfo* open = builder().challengelevel[0];
    EXPECT_TRUE(open->start->activeInHierarchy());
    EXPECT_EQ(open->title->text, "x" + std::to_string(Prefs::GetInt("ChallengeInfoTitle0")));
}

TEST_F(Daily, ThePageCountsDownToMidnight) {
    Run("date 2025-03-09 23:58:30\nwait 1.5");
    const Json challenges = Dump()["challenges"];
    const std::string shown = challenges["countdown"].get<std::string>();
    EXPECT_TRUE(shown == "00:01:29" || shown == "00:01:28") << shown;
    engine::GameObject* text = &TimeTool::Instance->timepanel->gameObject();
    EXPECT_EQ(text->transform().parent()->gameObject().name(), "Countdown");
    EXPECT_EQ(TimeTool::Instance->timepanel->text, shown);
}

// ---- across midnight ---------------------------------------------------------------------------------

class Midnight : public StoredRuns {
protected:
    Json DumpOf() { return session_->Dump(); }
};

TEST_F(Midnight, TheNextStartUpBeginsANewDayButTheSameDayOfAnotherMonthDoesNot) {
    ASSERT_NO_FATAL_FAILURE(Launch(3));
    ASSERT_NO_FATAL_FAILURE(Run("date 2025-03-09 23:59:50\nsettle"));
    const Json first = DumpOf()["challenges"];
    EXPECT_EQ(first["day"], 9);
    EXPECT_EQ(first["totalday"], 1);
    // Midnight passes while the game runs: the page counts on, the cards stay.
    ASSERT_NO_FATAL_FAILURE(Run("wait 20"));
    const Json after = DumpOf()["challenges"];
    EXPECT_EQ(after["cards"], first["cards"]);
    EXPECT_EQ(after["totalday"], 1);
    EXPECT_EQ(after["countdown"].get<std::string>().substr(0, 6), "23:59:") << after["countdown"];
    Quit();

    ASSERT_NO_FATAL_FAILURE(Launch(4));
    ASSERT_NO_FATAL_FAILURE(Run("date 2025-03-10 00:00:20\nsettle"));
    const Json next = DumpOf()["challenges"];
    EXPECT_EQ(next["day"], 10);
    EXPECT_EQ(next["totalday"], 2);
    EXPECT_TRUE(Hard(next["cards"][2])) << "day 2's last card is hard: " << next["cards"].dump();
    Quit();

    ASSERT_NO_FATAL_FAILURE(Launch(5));
    ASSERT_NO_FATAL_FAILURE(Run("date 2025-04-10 09:00:00\nsettle"));
    const Json month = DumpOf()["challenges"];
    EXPECT_EQ(month["totalday"], 2) << "the 10th again, a month later";
    EXPECT_EQ(month["cards"], next["cards"]);
}


// The first run counts its first ten minutes: a record at 30 s and one at 60 s, and no later run counts.
TEST_F(Midnight, TheFirstRunAloneSendsItsPlayTimeMilestones) {
    const auto milestones = [this] {
        std::vector<std::string> names;
        const Json dump = DumpOf();
        for (const Json& event : dump["events"])
            if (event.contains("analytics") && event["analytics"].get<std::string>().rfind("Enter", 0) == 0 &&
                event["analytics"].get<std::string>().find("sPlayer") != std::string::npos)
                names.push_back(event["analytics"].get<std::string>());
        return names;
    };
    ASSERT_NO_FATAL_FAILURE(Launch(3));
    ASSERT_NO_FATAL_FAILURE(Run("wait 28"));
    EXPECT_TRUE(milestones().empty()) << "nothing before 30 s";
    ASSERT_NO_FATAL_FAILURE(Run("wait 2.5"));
    EXPECT_EQ(milestones(), std::vector<std::string>{"Enter30sPlayer"});
    ASSERT_NO_FATAL_FAILURE(Run("wait 30"));
    EXPECT_EQ(milestones(), std::vector<std::string>{"Enter60sPlayer"});
    EXPECT_EQ(engine::Prefs::GetInt("RecordFirstStart"), 1);
    Quit();
    ASSERT_NO_FATAL_FAILURE(Launch(4));
    ASSERT_NO_FATAL_FAILURE(Run("settle\nwait 61"));
    EXPECT_TRUE(milestones().empty()) << "a later run counts nothing";
}

}  // namespace
}  // namespace brevora::scenario
