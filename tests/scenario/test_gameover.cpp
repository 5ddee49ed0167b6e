// The end of an endless game in the real scene: the revive offer and its count-down, the grey board, the
// new-best panel, the settlement's count-up, the rating prompt, the next game, and the menu's restart.
// A game over starts where the bomb's bar runs out: Setting::ResurgenceOpen on a stuck board.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/block_control.h"
#include "board/seams.h"
#include "modes/time_tool.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/vendor/ad_network.h"
#include "platform/vendor/game_services.h"
#include "platform/vendor/review.h"
#include "scenario_world.h"
#include "stored_runs.h"
#include "screens/setting.h"
#include "services/manager/sdk_manager.h"
#include "services/plugins/iron_source_sdk.h"

namespace brevora::scenario {
namespace {

using engine::AdNetwork;
using engine::Prefs;
using engine::ReviewPrompt;
using Json = nlohmann::ordered_json;

constexpr const char* kWatch = "Canvas/Resurgence/Watch";
constexpr const char* kNoThanks = "Canvas/Resurgence/NoThanks";
constexpr const char* kTrophyContinue = "Canvas/Trophy/Continue";
constexpr const char* kSettlementNext = "Canvas/Settlement/Next";

// Every third cell empty along the diagonals: no line is full and no run of two empty cells exists, so
// the 3 x 3 square and both five-bars fit nowhere.
std::vector<std::string> StuckRows() {
    // Row 0 comes out as 0110110110, row 1 as 1101101101 and row 2 as 1011011011, then the pattern
    // repeats. That leaves 34 cells empty and 66 filled, and within a row or a column two empty
    // cells are always three apart.
    std::vector<std::string> rows;
    for (int r = 0; r < 10; ++r) {
        std::string row;
        for (int c = 0; c < 10; ++c) row += (r + c) % 3 == 0 ? '0' : '1';
        rows.push_back(row);
    }
    return rows;
}
// The order is the slot order. The revive test compares slot k of the dump with element k, and the
// stored game writes element k under the key UnderBlock followed by k.
const std::vector<int> kStuckTray = {25, 23, 24};

// Takes a dump rather than making one, so that several questions can be put to the same snapshot.
bool HasPanel(const Json& dump, const std::string& name) {
    for (const auto& panel : dump["panels"])
        if (panel == name) return true;
    return false;
}

// Pass it events already taken, since taking them empties the queue. The contains check has to
// come first: indexing a const JSON object with a key it lacks is undefined in nlohmann::json.
int CountAnalytics(const std::vector<Json>& events, const std::string& name) {
    int count = 0;
    for (const Json& event : events)
        if (event.contains("analytics") && event["analytics"] == name) ++count;
    return count;
}

// Common ground for the end-of-game tests. A test writes the stored numbers with Scores, starts
// the end with StuckAndOver, then steps frames with FramesUntil and reads the state dump.
// "CurState" steers the path: at 1 the revive has been used and the board goes straight to grey, 2
// marks an ended game, and 0 is what a fresh game holds.
class GameOver : public ScenarioWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScenarioWorld::SetUp());
        CloseLeftoverAd();
        ReviewPrompt::Instance().Choose(false);
        // The leaderboard's database opens again in this test's data folder (an earlier test's is gone).
        engine::GameServices::Instance().Close();
        // Free bombs without a bar in these games: the end comes where a test says the bar ran out.
        Prefs::SetInt("ClickBoom", 0);
        // Lets the start-up play out for two frames and throws its events away, so that the counts
        // of sounds and analytics in a test hold only what the test itself caused.
        Frames(2);
        TakeEvents();
    }
    // The ad and the review prompt belong to process-wide instances, so an open one would carry
    // over into the next test. Both are closed while the world is still up.
    void TearDown() override {
        CloseLeftoverAd();
        if (ReviewPrompt::Instance().Prompt().visible) ReviewPrompt::Instance().Choose(false);
        ScenarioWorld::TearDown();
    }

    Setting& setting() { return *Setting::Instance; }

    // The stored game's score and best as a game in progress shows them, and how many games ended.
    void Scores(int reel, int score, int best) {
        // Leaves "CurState" alone. A test that wants no revive offer sets it to 1 itself, before
        // the board gets stuck.
        Prefs::SetInt("Reel", reel);
        Prefs::SetInt("Score", score);
        Prefs::SetInt("BestScore", best);
    }
    // The board stuck with three pieces on hand, then the bar runs out.
    void StuckAndOver() {
        ASSERT_NO_FATAL_FAILURE(SetBoard(StuckRows()));
        ASSERT_NO_FATAL_FAILURE(SetTray(kStuckTray));
        // No frame runs after this call, so a caller can check what it changes at once and must
        // step frames itself to see any panel follow.
        setting().ResurgenceOpen();
    }
    // Makes a new dump on each call. Two calls in one condition still agree, because no frame runs
    // between them.
    Json Over() { return Dump()["gameover"]; }
    // The body is the first child of the cell's second child. The tests ask for it only where
    // StuckRows has a '1', since the result is used without a check for null.
    engine::GameObject* BlockBody(int row, int col) { return engine::ChildAt(engine::ChildAt(Cell(row, col), 1), 0); }
    bool Open(const std::string& panel) { return HasPanel(Dump(), panel); }
    // Runs frame by frame until done() or max frames; the frames it took, or -1.
    int FramesUntil(const std::function<bool()>& done, int max = 3600) {
        // The condition is tested before a frame runs, so 0 means that it held already, and once
        // more after the last frame. Callers therefore compare with >= 0. Since done() runs once
        // per frame, it may also collect what it sees, and several tests record panels or sounds
        // that way. The default bound of 3600 frames is a minute at 60 frames a second.
        for (int frame = 0; frame < max; ++frame) {
            if (done()) return frame;
            Frames(1);
        }
        return done() ? max : -1;
    }
    void Tap(const std::string& path) {
        // Script hands back a problem or nothing. The ASSERT leaves only this helper, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
        const auto problem = Script("click " + path);
        ASSERT_FALSE(problem) << *problem;
    }
    // The count-up finished: its sounds ended and the close button answers.
    void CountUpDone() {
        // A stopped count-up is not enough: at the second settlement ever the close button stays
        // dead for a while after it. The 30 extra frames, half a second, leave time for what
        // follows the count-up, and RatingPrompt reads the review prompt right after this.
        ASSERT_GE(FramesUntil([&] { return Open("settlement") && !Over()["runswitch"].get<bool>() && Over()["usable"].get<bool>(); }), 0);
        Frames(30);
    }
    // Through the end as a player: the trophy when it shows, the count-up, the settlement's close.
    void ThroughTheEnd() {
        // Needs a game whose revive offer is out of the way, refused or already used. With the
        // offer still open, this wait would last until its count-down ran out.
        ASSERT_GE(FramesUntil([&] { return Open("trophy") || Open("settlement"); }), 0);
        if (Open("trophy")) {
            ASSERT_TRUE(Settle());
            ASSERT_NO_FATAL_FAILURE(Tap(kTrophyContinue));
        }
        ASSERT_NO_FATAL_FAILURE(CountUpDone());
        // The rating question may or may not come, depending on the stored "Index", so it is
        // answered only when it is there, and before the settlement is closed.
        if (ReviewPrompt::Instance().Prompt().visible) ReviewPrompt::Instance().Choose(false);
        ASSERT_NO_FATAL_FAILURE(Tap(kSettlementNext));
        ASSERT_TRUE(Settle());
    }
    void AdsReady() {
        // Checking the SDK manager too makes a set-up that did not take effect fail here, and not
        // later as a video that never shows. The network is on in both helpers, so the two differ
        // only in whether an ad can be had.
        ASSERT_FALSE(Script("network on\nads ready"));
        ASSERT_TRUE(nuvel::sdk::SDKManager::Instance().IsRewardedVideoAvailable());
    }
    void AdsNone() {
        ASSERT_FALSE(Script("network on\nads none"));
        ASSERT_FALSE(nuvel::sdk::SDKManager::Instance().IsRewardedVideoAvailable());
    }
    // A piece resting in the hold box.
    void HoldInBox(int templ) {
        Builder& b = builder();
        engine::GameObject* piece = b.Creation(templ);
        ASSERT_NE(piece, nullptr);
        piece->transform().SetParent(&b.box->transform(), false);
        piece->transform().SetLocalRotation(engine::Quaternion::identity());
        piece->transform().SetLocalScale({b.zoom, b.zoom, b.zoom});
        piece->transform().SetPosition(b.box->transform().position());
        piece->SetActive(true);
        // Read back after the piece has been moved to the box. Taken any earlier, it would hold
        // the place where the piece was created and not its resting place.
        Prop(piece).initialpos = piece->transform().position();
    }
};

// ---- the first game ever -----------------------------------------------------------------------------

TEST_F(GameOver, TheFirstGameEverHasNoReviveGreysTheBoardAndShowsTheTrophyBeforeTheSettlement) {
    Scores(/*reel=*/0, /*score=*/12, /*best=*/0);
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    // Already written inside ResurgenceOpen, before a single frame has run.
    EXPECT_EQ(Prefs::GetInt("CurState"), 2);
    std::vector<std::string> seen;
    // Looks at the panels on every frame, so one that opens and closes again on the way is still
    // caught. Only a repeat of the last name is dropped; a name can stand in the list more than
    // once, which does no harm as the checks below only ask whether a name is absent.
    const int frames = FramesUntil([&] {
        const Json dump = Dump();
        for (const auto& panel : dump["panels"])
            if (seen.empty() || seen.back() != panel.get<std::string>()) seen.push_back(panel.get<std::string>());
        return HasPanel(dump, "trophy");
    });
    ASSERT_GE(frames, 0);
    // Every plain block greyed, the sound played once.
    const std::vector<std::string> rows = StuckRows();
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            if (rows[r][c] != '1') continue;
            EXPECT_EQ(MaterialName(BlockBody(r, c)), "UnderBlockGray") << "cell " << r << ", " << c;
        }
    // One sound for the whole board, although 66 blocks turn grey. Taking the sounds here also
    // empties the queue, which lets the next check compare the complete list.
    const std::vector<std::string> sounds = TakeSounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "block_gray"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "resurgence"), 0) << "no revive in the very first game";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "settlement"), 0) << "the trophy comes first";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(TakeSounds(), std::vector<std::string>{"block_new"});
    ASSERT_NO_FATAL_FAILURE(Tap(kTrophyContinue));
    ASSERT_GE(FramesUntil([&] { return Open("settlement"); }), 0);
    EXPECT_FALSE(Open("trophy"));
}

// ---- the new-best panel --------------------------------------------------------------------------------

struct TrophyCase {
    const char* name;
    int score;
    int best;
    // Expected only for a strictly higher score: 13 against 12 shows the panel, 12 against 12 does
    // not.
    bool trophy;
};

class Trophy : public GameOver, public ::testing::WithParamInterface<TrophyCase> {};

TEST_P(Trophy, ShowsOnlyWhenTheScoreBeatsTheBest) {
    const TrophyCase& c = GetParam();
    Scores(/*reel=*/1, c.score, c.best);
    Prefs::SetInt("CurState", 1);  // the revive was used: straight to grey
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    ASSERT_GE(FramesUntil([&] { return Open("trophy") || Open("settlement"); }), 0);
    // Read on the very frame the wait stopped at, when either panel had just opened. In the cases
    // without a new best this shows that the trophy was not there when the settlement came up.
    EXPECT_EQ(Open("trophy"), c.trophy) << "the settlement follows at once when there is no new best";
    if (c.trophy) {
        EXPECT_FALSE(Open("settlement"));
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(Open("trophy")) << "the trophy waits for its button";
        ASSERT_NO_FATAL_FAILURE(Tap(kTrophyContinue));
        ASSERT_GE(FramesUntil([&] { return Open("settlement"); }), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(GameOver, Trophy,
                         ::testing::Values(TrophyCase{"Beaten", 13, 12, true}, TrophyCase{"Equal", 12, 12, false},
                                           TrophyCase{"Below", 5, 12, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- the revive ------------------------------------------------------------------------------------------

TEST_F(GameOver, AWatchedReviveEmptiesTheTopFiveRowsKeepsTheTrayAndBoxAndTheNextEndIsGrey) {
    ASSERT_NO_FATAL_FAILURE(AdsReady());
    // Marks the first rewarded wait as past. LateAnswer stores 0 here to get that first wait,
    // during which the count-down keeps running.
    Prefs::SetInt("BoomTip", 1);
    Scores(/*reel=*/1, /*score=*/40, /*best=*/100);
    ASSERT_NO_FATAL_FAILURE(HoldInBox(25));
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    // Waits for the count-down to run and not merely for the panel, so that the button is pressed
    // on a live offer.
    ASSERT_GE(FramesUntil([&] { return Over()["countdownswitch"].get<bool>(); }), 0);
    ASSERT_TRUE(Open("resurgence"));
    EXPECT_EQ(Prefs::GetInt("CurState"), 2) << "the offer counts as the game's end until it is taken";

    ASSERT_NO_FATAL_FAILURE(Tap(kWatch));
    ASSERT_GE(FramesUntil([&] { return AdNetwork::Instance().Overlay().visible; }, 600), 0) << "the video shows";
    ASSERT_FALSE(Script("ads watch full\nframes 2"));
    ASSERT_TRUE(Settle());

    const Json after = Dump();
    EXPECT_FALSE(HasPanel(after, "resurgence"));
    const std::vector<std::string> rows = StuckRows();
    // Rows 0 to 4 lose everything and rows 5 to 9 stay as they were: row 0 goes from 0110110110 to
    // ten zeros, while row 5 is still 1011011011.
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(after["board"][r], r < 5 ? std::string(10, '0') : rows[r]) << "row " << r;
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(after["tray"][slot]["template"], kStuckTray[slot]);
    EXPECT_EQ(after["box"]["template"], 25);
    EXPECT_TRUE(after["tray"][0]["usable"]) << "the tray is judged again on the emptied rows";
    // Back from 2 to 1: the game goes on, with its one revive spent. That value is what keeps the
    // second end below from making an offer.
    EXPECT_EQ(Prefs::GetInt("CurState"), 1);
    EXPECT_EQ(Prefs::GetInt("Refresh"), 2);
    EXPECT_TRUE(control().isuse);
    EXPECT_EQ(CountAnalytics(TakeEvents(), "ReviveNum"), 1);

    // The same game stuck again: no second offer.
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    // Remembers an offer seen on any frame. A look at the end alone would miss one that had opened
    // and run out before the settlement.
    bool offered = false;
    ASSERT_GE(FramesUntil([&] {
        offered = offered || Open("resurgence");
        return Open("settlement");
    }), 0);
    EXPECT_FALSE(offered);
    EXPECT_EQ(Prefs::GetInt("CurState"), 2);
}

TEST_F(GameOver, TheCountDownShowsFiveToZeroOverAboutSixSecondsAndNoThanksComesAfterAboutThree) {
    Scores(/*reel=*/1, /*score=*/40, /*best=*/100);
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    ASSERT_GE(FramesUntil([&] { return Over()["countdownswitch"].get<bool>(); }), 0);
    // Drops the sounds made before the count-down started, so that only its own ticks are counted.
    TakeSounds();
    std::vector<int> shown;
    int noThanksFrame = -1;
    int ticks = 0;
    int frame = 0;
    // Runs once per frame. The counter goes up at the end of each pass, so noThanksFrame is
    // measured from the same start as the returned frame count. Taking the sounds every frame
    // counts each tick once, the comparison adding 0 or 1.
    const int frames = FramesUntil([&] {
        const Json over = Over();
        const int now = over["countdown"].get<int>();
        if (shown.empty() || shown.back() != now) shown.push_back(now);
        if (noThanksFrame < 0 && over["nothanks"].get<bool>()) noThanksFrame = frame;
        for (const std::string& sound : TakeSounds()) ticks += sound == "block_time";
        ++frame;
        return !over["countdownswitch"].get<bool>();
    });
    ASSERT_GE(frames, 0);
    EXPECT_EQ(shown, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    // 60 steps of 0.1 s at 60 frames a second.
    EXPECT_GE(frames, 355);
    // The six seconds make 360 frames; the bounds allow 5 fewer and 20 more.
    EXPECT_LE(frames, 380);
    EXPECT_EQ(ticks, 6) << "one tick as the number turns to 4, 3, 2, 1, 0 and once below 0";
    // Below 4 after 1.9 s, then a 1 s fade.
    EXPECT_GE(noThanksFrame, 170);
    // 1.9 s is 114 frames and the fade adds 60, so the button is due near frame 174, inside the
    // range of 170 to 200.
    EXPECT_LE(noThanksFrame, 200);
    // It ran out: the game ends.
    ASSERT_GE(FramesUntil([&] { return Open("settlement"); }), 0);
    EXPECT_FALSE(Open("resurgence"));
}

TEST_F(GameOver, NoThanksIsDeadUntilItHasFadedInThenEndsTheGame) {
    Scores(/*reel=*/1, /*score=*/40, /*best=*/100);
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    ASSERT_GE(FramesUntil([&] { return Over()["countdownswitch"].get<bool>(); }), 0);
    // Here a problem is the expected answer, the reverse of Tap: the script must refuse the click
    // while the button is still fading in.
    EXPECT_TRUE(Script(std::string("click ") + kNoThanks)) << "not interactable at first";
    ASSERT_GE(FramesUntil([&] { return Over()["nothanks"].get<bool>(); }), 0);
    ASSERT_NO_FATAL_FAILURE(Tap(kNoThanks));
    ASSERT_GE(FramesUntil([&] { return Open("settlement"); }, 600), 0) << "well before the count-down's end";
    EXPECT_EQ(Prefs::GetInt("CurState"), 2);
}

// ---- a wait that answers late ------------------------------------------------------------------------------

struct LateCase {
    const char* name;
    bool videoReady;
};

class LateAnswer : public GameOver, public ::testing::WithParamInterface<LateCase> {};

// The first rewarded wait ever pauses nothing: the count-down runs out while it waits. Its answer then
// changes nothing: one settlement, counted once.
TEST_P(LateAnswer, AfterTheOfferClosedChangesNothing) {
    if (GetParam().videoReady) {
        ASSERT_NO_FATAL_FAILURE(AdsReady());
    } else {
        ASSERT_NO_FATAL_FAILURE(AdsNone());
    }
    Prefs::SetInt("BoomTip", 0);
    // Both counters start at values where a single step shows plainly, 5 to 6 and 20 to 21. If the
    // late answer ended the game a second time, they would read 7 and 22.
    Prefs::SetInt("FailedPlayerIndex", 5);
    Prefs::SetInt("Index", 20);
    Scores(/*reel=*/1, /*score=*/40, /*best=*/100);
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    // Watch pressed with a tenth of a second left.
    ASSERT_GE(FramesUntil([&] { return Over()["countdownswitch"].get<bool>() && setting().countdowntimer < 0.15f; }), 0);
    ASSERT_NO_FATAL_FAILURE(Tap(kWatch));
    ASSERT_TRUE(Settle());
    const std::vector<Json> events = TakeEvents();
    EXPECT_TRUE(Open("settlement"));
    EXPECT_FALSE(Open("resurgence"));
    EXPECT_FALSE(AdNetwork::Instance().Overlay().visible) << "no video for a closed offer";
    EXPECT_EQ(CountAnalytics(events, "EnterFailedNum"), 1);
    EXPECT_EQ(Prefs::GetInt("FailedPlayerIndex"), 6);
    EXPECT_EQ(Prefs::GetInt("Index"), 21);
    EXPECT_EQ(Prefs::GetInt("CurState"), 2);
    // The settlement is still open, so the stuck board is still in place. A revive would have
    // emptied row 0.
    EXPECT_EQ(Dump()["board"][0], StuckRows()[0]) << "no revive of an ended game";
}

INSTANTIATE_TEST_SUITE_P(GameOver, LateAnswer,
                         ::testing::Values(LateCase{"NoVideo", false}, LateCase{"VideoReady", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- the settlement ------------------------------------------------------------------------------------------

TEST_F(GameOver, TheCountUpOfSevenShowsScoreTimesStepOverForty) {
    Prefs::SetInt("FailedPlayerIndex", 5);
    Scores(/*reel=*/1, /*score=*/7, /*best=*/100);
    Prefs::SetInt("CurState", 1);
    TakeSounds();
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    std::vector<int> steps;
    // Notes the shown score each time the counting sound plays. The run switch is also off before
    // the count-up begins, so without the check for collected steps the wait could end too early.
    ASSERT_GE(FramesUntil([&] {
        const Json over = Over();
        for (const std::string& sound : TakeSounds())
            if (sound == "block_add") steps.push_back(over["score"].get<int>());
        return HasPanel(Dump(), "settlement") && !over["runswitch"].get<bool>() && !steps.empty();
    }), 0);
    std::vector<int> expected;
    // Integer division rounds down: steps 1 to 5 give 0, step 6 gives 42 / 40 = 1, and step 40
    // gives the full 7. All 40 entries are compared, repeats included.
    for (int k = 1; k <= 40; ++k) expected.push_back(7 * k / 40);
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(Over()["best"], 100);
}

TEST_F(GameOver, ATapDuringTheCountUpOnlyFinishesIt) {
    Prefs::SetInt("FailedPlayerIndex", 5);
    // A score above the best brings the trophy first, and lets the test see the best being raised
    // along with the score.
    Scores(/*reel=*/1, /*score=*/300, /*best=*/100);
    Prefs::SetInt("CurState", 1);
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    ASSERT_GE(FramesUntil([&] { return Open("trophy"); }), 0);
    ASSERT_TRUE(Settle());
    ASSERT_NO_FATAL_FAILURE(Tap(kTrophyContinue));
    ASSERT_GE(FramesUntil([&] { return Open("settlement") && Over()["runswitch"].get<bool>(); }), 0);
    // Half a second into the running count-up, so the tap lands while it is still going.
    Frames(30);
    ASSERT_NO_FATAL_FAILURE(Tap(kSettlementNext));
    const Json over = Over();
    EXPECT_EQ(over["score"], 300);
    EXPECT_EQ(over["best"], 300) << "a new best shows as the best too";
    EXPECT_FALSE(over["runswitch"]);
    // A further second, in case the tap had started a close that only shows later.
    Frames(60);
    EXPECT_TRUE(Open("settlement")) << "the panel stays";
}

struct RatingCase {
    int settlement;  // "Index" after this settlement's count-up
    bool prompted;
};

class RatingPrompt : public GameOver, public ::testing::WithParamInterface<RatingCase> {};

TEST_P(RatingPrompt, FollowsTheSettlementsItIsAskedAfter) {
    Prefs::SetInt("FailedPlayerIndex", 5);
    // One less than the case's number, because the settlement adds one itself: the case for
    // settlement 4 stores 3 and finds 4 afterwards.
    Prefs::SetInt("Index", GetParam().settlement - 1);
    Scores(/*reel=*/1, /*score=*/7, /*best=*/100);
    Prefs::SetInt("CurState", 1);
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    ASSERT_NO_FATAL_FAILURE(CountUpDone());
    EXPECT_EQ(Prefs::GetInt("Index"), GetParam().settlement);
    EXPECT_EQ(ReviewPrompt::Instance().Prompt().visible, GetParam().prompted);
    // The stored "2" must go together with the prompt: present when it was shown, not there when
    // it was not.
    EXPECT_EQ(Prefs::GetString("FirstExitTiming", "") == "2", GetParam().prompted);
}

// In these cases the prompt comes at 1, 2, 4, 5, 8, 9, 10 and 15, and stays away at 3, 6, 7, 11,
// 14 and 16. The number names the test, as the struct has no name of its own.
INSTANTIATE_TEST_SUITE_P(GameOver, RatingPrompt,
                         ::testing::Values(RatingCase{1, true}, RatingCase{2, true}, RatingCase{3, false},
                                           RatingCase{4, true}, RatingCase{5, true}, RatingCase{6, false},
                                           RatingCase{7, false}, RatingCase{8, true}, RatingCase{9, true},
                                           RatingCase{10, true}, RatingCase{11, false}, RatingCase{14, false},
                                           RatingCase{15, true}, RatingCase{16, false}),
                         [](const auto& param) { return "Settlement" + std::to_string(param.param.settlement); });

TEST_F(GameOver, TheSecondSettlementEverWaitsForTheDailyPromptBeforeItsCloseAndItsRating) {
    // This end raises the stored 1 to 2, which brings the daily prompt. The other settlement tests
    // store 5 to keep clear of it.
    Prefs::SetInt("FailedPlayerIndex", 1);
    Prefs::SetInt("Index", 1);
    Scores(/*reel=*/1, /*score=*/7, /*best=*/100);
    Prefs::SetInt("CurState", 1);
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    // CountUpDone would not do here: it waits for the close button to answer, and the point is
    // that the button does not yet.
    ASSERT_GE(FramesUntil([&] { return Open("settlement") && !Over()["runswitch"].get<bool>(); }), 0);
    EXPECT_FALSE(Over()["usable"]);
    EXPECT_FALSE(ReviewPrompt::Instance().Prompt().visible) << "the rating waits for the daily prompt";
    // The script accepts this click, so the button can be pressed, yet the number of ended games
    // stays at 1. Only the close after the prompt raises it to 2.
    ASSERT_NO_FATAL_FAILURE(Tap(kSettlementNext));
    EXPECT_EQ(Prefs::GetInt("Reel"), 1) << "the close button does nothing yet";
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Over()["dailypuzzle"]);
    EXPECT_TRUE(Over()["usable"]);
    EXPECT_TRUE(ReviewPrompt::Instance().Prompt().visible) << "settlement 2 asks for a rating after the prompt";
    ReviewPrompt::Instance().Choose(false);
    ASSERT_NO_FATAL_FAILURE(Tap(kSettlementNext));
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Open("settlement"));
    EXPECT_EQ(Prefs::GetInt("Reel"), 2);
}

TEST_F(GameOver, TheSettlementStoresTheBestSendsItAndTheNextGameStartsFresh) {
    Scores(/*reel=*/2, /*score=*/57, /*best=*/30);
    Prefs::SetInt("FailedPlayerIndex", 5);
    ASSERT_NO_FATAL_FAILURE(HoldInBox(25));
    ASSERT_NO_FATAL_FAILURE(StuckAndOver());
    ASSERT_GE(FramesUntil([&] { return Open("resurgence") && Over()["nothanks"].get<bool>(); }), 0);
    ASSERT_NO_FATAL_FAILURE(Tap(kNoThanks));
    // Drops the events of the offer, leaving those from the grey board to the next game.
    TakeEvents();
    ASSERT_NO_FATAL_FAILURE(ThroughTheEnd());
    const std::vector<Json> events = TakeEvents();
    bool sent = false;
    // Each leaderboard event overwrites the result, so the last one decides: it has to carry the
    // new best of 57.
    for (const Json& event : events)
        if (event.contains("leaderboard")) sent = event["leaderboard"] == "HighScore" && event["score"] == 57;
    EXPECT_TRUE(sent) << "the best score goes to the leaderboard";

    const Json dump = Dump();
    EXPECT_EQ(dump["best"], 57);
    EXPECT_EQ(dump["score"], 0);
    for (int r = 0; r < 10; ++r) EXPECT_EQ(dump["board"][r], std::string(10, '0'));
    ASSERT_EQ(dump["tray"].size(), 3u);
    // An empty slot is null in the dump, so that is ruled out before the fields of the piece are
    // read.
    for (const auto& entry : dump["tray"]) {
        ASSERT_FALSE(entry.is_null());
        EXPECT_TRUE(entry["usable"]);
        EXPECT_TRUE(entry["shown"]);
    }
    EXPECT_TRUE(dump["box"].is_null()) << "the hold box is emptied";
    EXPECT_EQ(Prefs::GetInt("Reel"), 3);
    EXPECT_EQ(Prefs::GetInt("CurState"), 0);
    EXPECT_EQ(Prefs::GetInt("ClickBoom"), 0);
    EXPECT_TRUE(control().isuse);
    EXPECT_EQ(dump["gameover"]["effect"], 0);
}

// ---- the menu's restart --------------------------------------------------------------------------------------

struct RestartCase {
    const char* name;
    Mode mode;
    int curStateAfter;  // "CurState" was 1 before
};

class MenuRestart : public GameOver, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(MenuRestart, KeepsTheBestAddsAGameAndWritesCurStateOnlyInTheEndlessGame) {
    const RestartCase& c = GetParam();
    // The score is above the best on purpose. If a restart stored a best, it would turn 25 into
    // 40.
    Scores(/*reel=*/2, /*score=*/40, /*best=*/25);
    Prefs::SetInt("CurState", 1);
    Prefs::SetInt("Level2", 3);
    if (c.mode == Mode::Common) {
        // The card being played (card 0) is today's remove-every-block level 102.
        Prefs::SetInt("TodayTarget0", 0);
        Prefs::SetInt("TodayLevelId0", 102);
        // Has the challenge cards set up again after the two values above are stored, before the
        // mode is switched.
        TimeTool::Instance->Initiazation();
    }
    builder().mode = c.mode;
    ASSERT_NO_FATAL_FAILURE(Tap("Canvas/GamePanel/GameButtons/Menu"));
    ASSERT_TRUE(Settle());
    ASSERT_NO_FATAL_FAILURE(Tap("Canvas/Menu/normalpanel/Restart"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Prefs::GetInt("BestScore"), 25) << "a restart stores no best";
    if (c.mode != Mode::Common) {
        // The key of the stored score comes from the builder, since it depends on the mode.
        // Challenge levels are left out of this check.
        EXPECT_EQ(Prefs::GetInt(builder().scoretext), 0);
    }
    EXPECT_EQ(Prefs::GetInt("CurState"), c.curStateAfter);
    EXPECT_FALSE(Open("menu"));
    if (c.mode == Mode::Normal) {
        EXPECT_EQ(Prefs::GetInt("Reel"), 3);
        EXPECT_EQ(Prefs::GetInt("Level2"), 0);
        const Json dump = Dump();
        EXPECT_EQ(dump["tray"].size(), 3u);
        EXPECT_TRUE(control().isuse);
    } else {
        EXPECT_EQ(Prefs::GetInt("Reel"), 2) << "only the endless game's restart ends an endless game";
    }
    if (c.mode == Mode::Common) {
        EXPECT_EQ(Dump()["mode"], "Common") << "a challenge level restarts as a challenge level";
    }
}

INSTANTIATE_TEST_SUITE_P(GameOver, MenuRestart,
                         ::testing::Values(RestartCase{"Endless", Mode::Normal, 0},
                                           RestartCase{"CalendarDay", Mode::Calendar, 1},
                                           RestartCase{"ChallengeLevel", Mode::Common, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- after a restart of the program ------------------------------------------------------------------------

class NextGameStored : public StoredRuns {};

TEST_F(NextGameStored, AProgramRestartAfterTheSettlementResumesTheNewGame) {
    ASSERT_NO_FATAL_FAILURE(Launch(21));
    // One script, run in order, so the stored values are in place before Continue loads the game.
    // "CurState" 1 rules out the revive offer and a score of 9 against a best of 20 rules out the
    // trophy, so the end leads straight to the settlement.
    std::string prefs = "pref set Guidance int 3\npref set GuidanceEnd int 1\npref set isFirst int 1\n"
                        "pref set Reel int 2\npref set CurState int 1\npref set Score int 9\npref set BestScore int 20\n"
                        "pref set FailedPlayerIndex int 5\n";
    const std::vector<std::string> rows = StuckRows();
    // The key is the row digit followed by the column digit: Grid07 is row 0, column 7, and gets
    // 1. Single digits suffice for ten rows and columns.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            prefs += "pref set Grid" + std::to_string(r) + std::to_string(c) + " int " + rows[r][c] + "\n";
    for (int k = 0; k < 3; ++k) prefs += "pref set UnderBlock" + std::to_string(k) + " string " + std::to_string(kStuckTray[k]) + "\n";
    ASSERT_NO_FATAL_FAILURE(Run(prefs + "frames 1\nclick Canvas/StartPanel/StartButtons/Continue\nsettle"));
    Json dump = session_->Dump();
    // Without this the test could pass on a board that was never stuck, and the later comparison
    // would prove nothing.
    ASSERT_EQ(dump["board"][0], rows[0]) << "the stuck board came back";
    Setting::Instance->ResurgenceOpen();
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    ASSERT_TRUE(HasPanel(session_->Dump(), "settlement"));
    if (ReviewPrompt::Instance().Prompt().visible) ReviewPrompt::Instance().Choose(false);
    ASSERT_NO_FATAL_FAILURE(Run("click " + std::string(kSettlementNext) + "\nsettle"));
    // Kept as the yardstick for the second launch, taken once the new game has been dealt.
    const Json next = session_->Dump();
    ASSERT_EQ(next["board"][0], std::string(10, '0'));

    // Nothing is written before this launch's Continue, so whatever it shows comes from what the
    // first run stored.
    ASSERT_NO_FATAL_FAILURE(Launch(22));
    ASSERT_NO_FATAL_FAILURE(Run("frames 1\nclick Canvas/StartPanel/StartButtons/Continue\nsettle"));
    const Json resumed = session_->Dump();
    EXPECT_EQ(resumed["board"], next["board"]) << "the new game, not the dead board";
    // The sizes have to agree before the loop uses one tray's index on the other.
    ASSERT_EQ(resumed["tray"].size(), next["tray"].size());
    for (std::size_t i = 0; i < next["tray"].size(); ++i)
        EXPECT_EQ(resumed["tray"][i]["template"], next["tray"][i]["template"]) << "slot " << i;
    EXPECT_EQ(resumed["score"], 0);
    EXPECT_EQ(resumed["best"], 20);
    // Up from 2 by exactly one: closing the settlement counted the game, and resuming did not
    // count it again.
    EXPECT_EQ(engine::Prefs::GetInt("Reel"), 3);
}

}  // namespace
}  // namespace brevora::scenario
