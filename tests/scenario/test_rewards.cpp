// Coins as a player earns them: the treasure boxes that the first win of a card today opens (their
// amounts, the shuffle, the free first box and the video boxes, the way on), the prop panel behind the
// coin counter with its free-coin video, and the daily gift with its flying coins, also across a kill.
// The boxes open through Award(), the call the completion panel's close makes for a card not yet
// cleared today (the win itself is played in test_challenge_page.cpp); everything after it is taps.
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "modes/challenge_info.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "platform/vendor/ad_network.h"
#include "scenario_world.h"
#include "screens/setting.h"
#include "services/manager/sdk_manager.h"
#include "stored_runs.h"

namespace brevora::scenario {
namespace {

using engine::Prefs;
using nuvel::sdk::SDKManager;
using Json = nlohmann::ordered_json;

// These paths are the targets of the script's click lines, so they have to match the object tree
// exactly. They are raw C strings, which is why the tests build a script with std::string first:
// adding two const char pointers would not compile.
constexpr const char* kContinue = "Canvas/Award/Continue";
constexpr const char* kCoinCounter = "Canvas/prop/coingroove";
constexpr const char* kFreeCoins = "Canvas/PropPanel/Free";
constexpr const char* kPropClose = "Canvas/PropPanel/Close";
constexpr const char* kCollect = "Canvas/GetItems/getitemsBG/Collect";
// The gift's size: the coins under Canvas/GetItems/coins.
constexpr int kGiftCoins = 5;

// The box number is zero-based and matches the index into the dumped boxes, so box 2 gives
// Canvas/Award/kind2/Open.
std::string OpenButton(int box) { return "Canvas/Award/kind" + std::to_string(box) + "/Open"; }

// Events of other kinds carry no analytics key. The contains check comes first because the const
// lookup of nlohmann json must not be used with a key that is absent.
int CountAnalytics(const std::vector<Json>& events, const std::string& name) {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const Json& e) {
        return e.contains("analytics") && e["analytics"] == name;
    }));
}

// Reports whether a rewarded-video wait began among these events; the free-box test uses it to
// prove that no video was asked for.
bool AnyAdWait(const std::vector<Json>& events) {
    return std::any_of(events.begin(), events.end(), [](const Json& e) { return e.contains("ad") && e["ad"] == "wait_started"; });
}

// Gives each test a world with no advert on screen, the opening gift out of the way and the
// earlier events dropped. Its helpers return void where they assert, because a fatal assertion
// only leaves the function it stands in; callers wrap them in ASSERT_NO_FATAL_FAILURE to stop as
// well.
class Rewards : public ScenarioWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScenarioWorld::SetUp());
        // Advert state could outlast a test, since the network is a single instance; clearing it
        // on both sides keeps an overlay from covering the buttons that the script clicks.
        CloseLeftoverAd();
        // A fresh install's first day starts with the day's gift: it is collected, and the game entered.
        if (PanelOpen("getitemsBG")) {
            // The gift has to go before a test starts, or its panel would still be open and its
            // payout could fall inside the coin sums that the test checks.
            ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kCollect + "\nsettle"));
            // PropGate overrides this to keep one of its cases on the start screen; the other
            // fixtures here go on into the endless game.
            if (!StaysOnStartScreen()) {
                ASSERT_NO_FATAL_FAILURE(EnterEndlessGame());
            }
        }
        Frames(2);
        // The result is dropped on purpose: events from the set-up must not be counted by a test
        // that later expects exactly one, or none.
        TakeEvents();
    }
    void TearDown() override {
        // Runs before the base class takes the world down, while there is still a session to close
        // the advert in.
        CloseLeftoverAd();
        ScenarioWorld::TearDown();
    }

    // Looks the instance up on each call instead of keeping a pointer from the set-up.
    Setting& setting() { return *Setting::Instance; }
    void Run(const std::string& lines) {
        // An empty result means that all lines ran. The text is dereferenced only when the
        // assertion fails, so an empty result is never read.
        const auto problem = Script(lines);
        ASSERT_FALSE(problem) << *problem;
    }
    Json RewardState() { return Dump()["rewards"]; }
    bool PanelOpen(const std::string& name) {
        // The dump stays in a named local because panels below is a reference into it; taking the
        // reference straight from the temporary would leave it dangling.
        const Json dump = Dump();
        const Json& panels = dump["panels"];
        return std::find(panels.begin(), panels.end(), name) != panels.end();
    }
    template <class Pred> bool RunUntil(Pred pred, float seconds) {
        // Counts 60 frames to a second and tests before each one, so a condition that already
        // holds costs no frame. With 5 seconds that is at most 300 frames, and the check after the
        // loop covers the state left by the last of them.
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (pred()) return true;
            Frames(1);
        }
        return pred();
    }

    // A network with a rewarded video ready, ended the way the next video is to end.
    void VideoReady(bool watchToEnd) {
        // The watch line decides how the coming video ends, so it must be set before the button is
        // tapped.
        ASSERT_NO_FATAL_FAILURE(Run(std::string("network on\nads ready\nads watch ") + (watchToEnd ? "full" : "early")));
        // Checked through the manager as well, so that a video that never became available fails
        // here and not later as a missing payout.
        ASSERT_TRUE(SDKManager::Instance().IsRewardedVideoAvailable());
    }
    // Taps a button that starts a rewarded video, and runs until the video is over and all has settled.
    void TapThroughVideo(const std::string& button) {
        ASSERT_NO_FATAL_FAILURE(Run("click " + button));
        // Waiting for the video to appear has to come first. The overlay is still hidden right
        // after the tap, so the wait for its end would otherwise succeed at once and the payout
        // would be checked too early.
        ASSERT_TRUE(RunUntil([] { return engine::AdNetwork::Instance().Overlay().visible; }, 5)) << "the video shows";
        ASSERT_TRUE(RunUntil([] { return !engine::AdNetwork::Instance().Overlay().visible; }, 60)) << "the video ends";
        // Gives the game a few frames after the overlay has gone before waiting for rest, so the
        // callers read coins and labels after the result has been handled.
        ASSERT_NO_FATAL_FAILURE(Run("frames 3\nsettle"));
    }

    // The boxes of card 0, as the completion panel's close opens them, shown and shuffled.
    void OpenBoxes(int card = 0) {
        // Both indices are set before Award() so that the opening is credited to the wanted card;
        // the report test relies on this to get a different analytics name for cards 0, 1 and 2.
        setting().award_index = card;
        setting().curchallengelevel = card;
        setting().Award();
        // Runs the shuffle to its end. The open buttons and the final places are only there to be
        // clicked or read afterwards.
        ASSERT_NO_FATAL_FAILURE(Run("settle"));
        ASSERT_TRUE(PanelOpen("award"));
    }
};

// ---- the boxes --------------------------------------------------------------------------------------

class BoxDraw : public Rewards, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    // Keeps the other options of the base fixture and replaces only the seed, so each parameter
    // plays a different draw that can be repeated.
    SessionOptions Options() const override {
        SessionOptions options = Rewards::Options();
        options.seed = GetParam();
        return options;
    }
};

TEST_P(BoxDraw, EveryBoxHoldsOneToFiveCoinsAndTheHoldersEndOnThreePlaces) {
    ASSERT_NO_FATAL_FAILURE(OpenBoxes());
    const Json boxes = RewardState()["boxes"];
    // Fatal, because the loop below indexes three boxes.
    ASSERT_EQ(boxes.size(), 3u);
    // A set drops duplicates, which makes it a test for distinct places: holders ending on 0, 1
    // and 1 would leave only {0, 1} and fail the comparison.
    std::set<int> places;
    for (int i = 0; i < 3; ++i) {
        const Json& box = boxes[i];
        EXPECT_GE(box["coins"].get<int>(), Setting::kLeastBoxCoins) << "box " << i;
        EXPECT_LE(box["coins"].get<int>(), Setting::kMostBoxCoins) << "box " << i;
        EXPECT_EQ(setting().cointxt[i]->text, "x" + std::to_string(box["coins"].get<int>()));
        // Fatal, because reading a null position as an int would throw.
        ASSERT_FALSE(box["position"].is_null()) << "box " << i << " stands on a place";
        places.insert(box["position"].get<int>());
        EXPECT_FALSE(box["opened"].get<bool>());
        EXPECT_EQ(box["button"], "free") << "the shuffle ends with the open buttons shown";
    }
    EXPECT_EQ(places, (std::set<int>{0, 1, 2}));
    EXPECT_FALSE(RewardState()["continue"].get<bool>()) << "no way on before a box is opened";
    EXPECT_FALSE(control().isuse) << "the board sleeps under the boxes";
}

TEST_F(Rewards, TheBoxesAskedForAgainWhileOpenKeepTheirDraw) {
    setting().Award();
    // Stops 1.5 seconds in without settling, so the second Award() call arrives while the boxes
    // are still on their way.
    ASSERT_NO_FATAL_FAILURE(Run("wait 1.5"));
    // A copy, not a reference: a reference would follow a fresh draw and compare equal to itself.
    const std::vector<int> drawn = setting().coinnum;
    setting().Award();
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    EXPECT_EQ(setting().coinnum, drawn);
    const Json boxes = RewardState()["boxes"];
    std::set<int> places;
    for (const Json& box : boxes) places.insert(box["position"].get<int>());
    EXPECT_EQ(places, (std::set<int>{0, 1, 2})) << "one shuffle, ending on three places";
}

// Each seed runs as a test of its own, so a failure names the draw that caused it.
INSTANTIATE_TEST_SUITE_P(Seeds, BoxDraw, ::testing::Values(1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u));

// Rounds of boxes in one game: each pays what its box holds, and the draws differ from round to round.
TEST_F(Rewards, TheFreeBoxPaysItsAmountWithoutAVideoAndTheDrawsVary) {
    std::set<int> amounts;
    std::set<std::vector<int>> orders;
    for (int round = 0; round < 10; ++round) {
        ASSERT_NO_FATAL_FAILURE(OpenBoxes());
        // Taken before the click and kept for the whole round, because the amounts are needed
        // after the box has opened and the state holds no boxes once the panel is closed.
        const Json boxes = RewardState()["boxes"];
        std::vector<int> order;
        for (const Json& box : boxes) {
            amounts.insert(box["coins"].get<int>());
            order.push_back(box["position"].get<int>());
        }
        orders.insert(order);
        // Takes the boxes in turn, so that no place in the row is special: over ten rounds box 0
        // opens four times and boxes 1 and 2 three times each.
        const int box = round % 3;
        const int before = Prefs::GetInt("Coin");
        TakeEvents();
        ASSERT_NO_FATAL_FAILURE(Run("click " + OpenButton(box) + "\nsettle"));
        const int paid = boxes[box]["coins"].get<int>();
        // The stored value, the dump and both on-screen counters are compared with the same sum,
        // as any one of them could lag behind the others.
        EXPECT_EQ(Prefs::GetInt("Coin"), before + paid) << "round " << round;
        EXPECT_EQ(Dump()["coin"], before + paid);
        EXPECT_EQ(setting().cointext->text, std::to_string(before + paid)) << "the panel's counter";
        EXPECT_EQ(builder().coin->text, std::to_string(before + paid)) << "the board's counter";
        const Json after = RewardState();
        EXPECT_TRUE(after["boxes"][box]["opened"].get<bool>());
        EXPECT_TRUE(after["boxes"][box]["button"].is_null());
        for (int other = 0; other < 3; ++other)
            if (other != box) {
                EXPECT_EQ(after["boxes"][other]["button"], "video") << "further boxes cost a video";
            }
        EXPECT_TRUE(after["continue"].get<bool>());
        const std::vector<Json> events = TakeEvents();
        EXPECT_FALSE(AnyAdWait(events)) << "the first box needs no video";
        // Card 0 stays cleared from the first round on. Later rounds still get their boxes because
        // OpenBoxes calls Award() directly and does not win the card again.
        EXPECT_EQ(Prefs::GetInt("IsCleard0"), 1);
        EXPECT_TRUE(builder().challengelevel[0]->iscleard);
        EXPECT_TRUE(builder().challengelevel[0]->cleard->activeSelf()) << "the card shows its cleared mark";
        // Needed for the next round: Award() on boxes that are still open keeps the old draw.
        ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kContinue + "\nsettle"));
        EXPECT_FALSE(PanelOpen("award"));
        EXPECT_TRUE(RewardState()["boxes"].is_null());
    }
    // Thirty amounts and ten orders go into these sets, so a single entry would mean a fixed value
    // and not a draw.
    EXPECT_GT(amounts.size(), 1u) << "amounts are drawn";
    EXPECT_GT(orders.size(), 1u) << "the shuffle is drawn";
}

TEST_F(Rewards, TheFirstOpeningOfACardsBoxesIsReportedOnceForThatCard) {
    for (int card = 0; card < 3; ++card)
        for (int time = 0; time < 2; ++time) {
            // The second pass opens the same card's boxes again after it was cleared, which must
            // pay as before but send no second report.
            ASSERT_NO_FATAL_FAILURE(OpenBoxes(card));
            TakeEvents();
            ASSERT_NO_FATAL_FAILURE(Run("click " + OpenButton(1) + "\nsettle"));
            const std::vector<Json> events = TakeEvents();
            // The analytics name counts cards from one while the stored key counts from zero: card
            // 0 reports FinishChallenge1Player and sets IsCleard0.
            const std::string item = "FinishChallenge" + std::to_string(card + 1) + "Player";
            EXPECT_EQ(CountAnalytics(events, item), time == 0 ? 1 : 0) << item << " time " << time;
            EXPECT_EQ(Prefs::GetInt("IsCleard" + std::to_string(card)), 1);
            ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kContinue + "\nsettle"));
        }
}

// watchToEnd matters only when network is true; without a network no video is prepared at all.
struct VideoBoxCase {
    const char* name;
    bool network;
    bool watchToEnd;
    bool pays;
};

class VideoBox : public Rewards, public ::testing::WithParamInterface<VideoBoxCase> {};

TEST_P(VideoBox, ASecondBoxOpensOnlyAfterAWatchedVideo) {
    const VideoBoxCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(OpenBoxes());
    // Uses up the free box, so that box 2 now has to be paid for with a video.
    ASSERT_NO_FATAL_FAILURE(Run("click " + OpenButton(0) + "\nsettle"));
    const int before = Prefs::GetInt("Coin");
    // Read while the box is still closed, to hold the payout against the amount drawn at the
    // start.
    const int second = RewardState()["boxes"][2]["coins"].get<int>();
    TakeEvents();
    if (c.network) {
        ASSERT_NO_FATAL_FAILURE(VideoReady(c.watchToEnd));
        ASSERT_NO_FATAL_FAILURE(TapThroughVideo(OpenButton(2)));
    } else {
        // TapThroughVideo cannot be used here, as it fails when no video shows up.
        ASSERT_NO_FATAL_FAILURE(Run("click " + OpenButton(2) + "\nsettle"));
    }
    const Json box = RewardState()["boxes"][2];
    // With 3 coins before and 4 in the box, a watched video leaves 7, and an early close or a
    // missing network leaves 3.
    EXPECT_EQ(Prefs::GetInt("Coin"), before + (c.pays ? second : 0));
    EXPECT_EQ(box["opened"].get<bool>(), c.pays);
    // Both branches are wrapped in Json because the conditional needs one common type; null stands
    // for a box with no button left.
    EXPECT_EQ(box["button"], c.pays ? Json(nullptr) : Json("video")) << "a box left closed can be tried again";
    EXPECT_EQ(CountAnalytics(TakeEvents(), "ChallengeRewardNum"), c.pays ? 1 : 0);
    EXPECT_TRUE(PanelOpen("award")) << "the boxes stay until continue";
    EXPECT_TRUE(setting().normalshade->activeSelf()) << "the wait panel leaves the boxes' shade open";
    EXPECT_FALSE(PanelOpen("loadAD"));
}

INSTANTIATE_TEST_SUITE_P(Rewards, VideoBox,
                         ::testing::Values(VideoBoxCase{"NoNetwork", false, false, false},
                                           VideoBoxCase{"WatchedVideo", true, true, true},
                                           VideoBoxCase{"ClosedEarly", true, false, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// Card 0 is the one won in the test itself, so clearedBefore lists only the others.
struct ContinueCase {
    const char* name;
    std::vector<int> clearedBefore;  // cards won earlier today
    const char* then;                // "page" or "game"
    bool coolDown;                   // an interstitial moment passed a little earlier
};

class Continue : public Rewards, public ::testing::WithParamInterface<ContinueCase> {};

// Continue passes the interstitial moment and then decides as after any win: the page while an
// unlocked card waits, else the endless game.
TEST_P(Continue, ContinueClosesTheBoxesAndLeadsToThePageOrTheGame) {
    const ContinueCase& c = GetParam();
    // These two values are the same in each case, so the way on differs only through the cards
    // cleared before.
    Prefs::SetInt("UnLock", 1);
    Prefs::SetInt("TodayStar", 99);
    for (int card : c.clearedBefore) {
        Prefs::SetInt("IsCleard" + std::to_string(card), 1);
        // The stored key and the flag of the live card are set together, as a real win leaves
        // them; setting only one would leave the two disagreeing.
        builder().challengelevel[static_cast<std::size_t>(card)]->iscleard = true;
    }
    ASSERT_NO_FATAL_FAILURE(OpenBoxes(0));
    // The continue button is not offered until a box has been opened, and this opening also clears
    // card 0. With {1, 2} cleared before, all three cards are then done and the game follows; with
    // {1}, card 2 still waits and the page opens.
    ASSERT_NO_FATAL_FAILURE(Run("click " + OpenButton(0) + "\nsettle"));
    if (c.coolDown) {
        // Starts the cool-down through the game's own call. Its events are dropped by TakeEvents
        // below, so they do not count against the continue tap.
        setting().FullScreenADClass();
        ASSERT_NO_FATAL_FAILURE(Run("wait 1.5"));  // the cool-down counts its first second
    }
    TakeEvents();
    // The second tap comes two frames after the first, while the panel may still be closing; it
    // must not trigger a second interstitial moment or a second way on.
    ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kContinue + "\nframes 2\nclick " + kContinue + "\nsettle"));
    const std::vector<Json> events = TakeEvents();
    EXPECT_EQ(CountAnalytics(events, "IntChallengeWinContinueNum"), c.coolDown ? 0 : 1)
        << "one interstitial moment for a double tap, none during the cool-down";
    EXPECT_FALSE(PanelOpen("award"));
    EXPECT_TRUE(setting().isOpen);
    const Json dump = Dump();
    // Made into a std::string so that the text is compared and not the two pointers.
    if (std::string(c.then) == "page") {
        EXPECT_TRUE(PanelOpen("puzzlechallenge"));
    } else {
        EXPECT_FALSE(PanelOpen("puzzlechallenge"));
        EXPECT_EQ(dump["mode"], "Normal");
        EXPECT_TRUE(control().isuse);
    }
    EXPECT_FALSE(setting().normalshade->activeSelf()) << "the boxes' shade has gone";
}

INSTANTIATE_TEST_SUITE_P(Rewards, Continue,
                         ::testing::Values(ContinueCase{"OtherCardsOpen", {}, "page", false},
                                           ContinueCase{"LastOpenCard", {1, 2}, "game", false},
                                           ContinueCase{"DuringTheCoolDown", {1}, "page", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- the prop panel ---------------------------------------------------------------------------------

class PropPanel : public Rewards {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Rewards::SetUp());
        // The prop panel stays shut during the tutorial; PropGate shows that 3 lets it open in the
        // game and 1 does not.
        Prefs::SetInt("Guidance", 3);
        builder().RotaterFade(true);
        ASSERT_NO_FATAL_FAILURE(Run("settle"));
    }
    // Goes through the coin counter as a player would, unlike PropGate, which calls Prop()
    // directly to test the condition alone.
    void OpenProp() {
        ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kCoinCounter + "\nsettle"));
        ASSERT_TRUE(PanelOpen("proppanel"));
    }
};

TEST_F(PropPanel, TheCoinCounterOpensItWithTwoFreeCoinsTheFirstTimeAndItsCloseShutsIt) {
    Prefs::SetInt("Coin", 7);
    ASSERT_NO_FATAL_FAILURE(OpenProp());
    // The label is a bare number on opening and takes an x in front only after a video has paid,
    // so 2 and x2 are both right at their own time.
    EXPECT_EQ(RewardState()["freeText"], "2");
    EXPECT_EQ(setting().propcoin->text, "7");
    EXPECT_EQ(Prefs::GetInt("FirstPropFree"), 1);
    EXPECT_EQ(Prefs::GetInt("FreeText"), 2);
    EXPECT_FALSE(control().isuse);
    ASSERT_NO_FATAL_FAILURE(Run(std::string("click ") + kPropClose + "\nsettle"));
    EXPECT_FALSE(PanelOpen("proppanel"));
    EXPECT_TRUE(control().isuse);
    // Later openings show what the next video gives, as stored.
    Prefs::SetInt("FreeText", 1);
    // The first opening stored FirstPropFree, so this one must keep the stored 1 and not put the
    // starting 2 back.
    ASSERT_NO_FATAL_FAILURE(OpenProp());
    EXPECT_EQ(RewardState()["freeText"], "1");
}

TEST_F(PropPanel, ThreeWatchedVideosPayTwoEachAndThenAnnounceOneOrTwo) {
    Prefs::SetInt("Coin", 0);
    ASSERT_NO_FATAL_FAILURE(OpenProp());
    TakeEvents();
    for (int video = 1; video <= 3; ++video) {
        // Prepared anew for each round, so that no tap depends on a video left over from the one
        // before.
        ASSERT_NO_FATAL_FAILURE(VideoReady(true));
        ASSERT_NO_FATAL_FAILURE(TapThroughVideo(kFreeCoins));
        // The total starts at 0 and runs 2, 4, 6.
        EXPECT_EQ(Prefs::GetInt("Coin"), 2 * video) << "video " << video;
        EXPECT_EQ(setting().propcoin->text, std::to_string(2 * video));
        EXPECT_EQ(builder().coin->text, std::to_string(2 * video));
        EXPECT_TRUE(PanelOpen("proppanel")) << "the panel stays for another video";
        // After the third video the next amount may be 1 or 2, so it is checked separately below.
        if (video < 3) {
            EXPECT_EQ(RewardState()["freeText"], "x2") << "video " << video;
        }
    }
    const std::string shown = RewardState()["freeText"];
    EXPECT_TRUE(shown == "x1" || shown == "x2") << shown;
    // The label and the stored value must agree, because the stored one is what the next video
    // pays.
    EXPECT_EQ(shown, "x" + std::to_string(Prefs::GetInt("FreeText")));
    // Stands at 2 after three paid videos, so it is not a plain count of them.
    EXPECT_EQ(Prefs::GetInt("PropFree"), 2);
    EXPECT_EQ(CountAnalytics(TakeEvents(), "GetCoinAdNum"), 3);
    // The fourth video pays what was announced.
    const int announced = Prefs::GetInt("FreeText");
    ASSERT_NO_FATAL_FAILURE(VideoReady(true));
    ASSERT_NO_FATAL_FAILURE(TapThroughVideo(kFreeCoins));
    EXPECT_EQ(Prefs::GetInt("Coin"), 6 + announced);
}

TEST_F(PropPanel, AVideoClosedEarlyOrNoNetworkGivesNothing) {
    Prefs::SetInt("Coin", 4);
    ASSERT_NO_FATAL_FAILURE(OpenProp());
    ASSERT_NO_FATAL_FAILURE(VideoReady(false));
    ASSERT_NO_FATAL_FAILURE(TapThroughVideo(kFreeCoins));
    EXPECT_EQ(Prefs::GetInt("Coin"), 4);
    EXPECT_EQ(Prefs::GetInt("PropFree"), 0);
    // Still without the x: the label changes only with a payout, so the offer of two coins remains
    // open.
    EXPECT_EQ(RewardState()["freeText"], "2");
    // Clicks directly, because TapThroughVideo would wait for a video that does not come. The
    // panel stays open, so the player can try again.
    ASSERT_NO_FATAL_FAILURE(Run(std::string("network off\nclick ") + kFreeCoins + "\nsettle"));
    EXPECT_EQ(Prefs::GetInt("Coin"), 4);
    EXPECT_TRUE(PanelOpen("proppanel"));
}

struct PropGateCase {
    const char* name;
    int guidance;
    bool startScreen;
    bool opens;
};

class PropGate : public Rewards, public ::testing::WithParamInterface<PropGateCase> {
protected:
    // Rewards::SetUp asks this after collecting the gift, so the parameter decides where the test
    // begins.
    bool StaysOnStartScreen() const override { return GetParam().startScreen; }
};

TEST_P(PropGate, ThePanelWaitsForTheTutorialUnlessOnTheStartScreen) {
    const PropGateCase& c = GetParam();
    Prefs::SetInt("Guidance", c.guidance);
    // Called directly so that only the tutorial condition is tested, whether or not the coin
    // counter can be tapped at that moment.
    setting().Prop();
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    EXPECT_EQ(PanelOpen("proppanel"), c.opens);
    // A refused opening must not store the flag, or the player would lose the two free coins of
    // the real first opening.
    EXPECT_EQ(Prefs::GetInt("FirstPropFree"), c.opens ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rewards, PropGate,
                         ::testing::Values(PropGateCase{"TutorialDone", 3, false, true},
                                           PropGateCase{"InTheTutorial", 1, false, false},
                                           PropGateCase{"StartScreen", 1, true, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- the daily gift ---------------------------------------------------------------------------------

struct GiftCase {
    const char* name;
    // A script that may span several lines; it runs with the gift open and is settled afterwards
    // by the test.
    const char* taps;  // what the player does once the gift is open
};

class Gift : public Rewards, public ::testing::WithParamInterface<GiftCase> {};

TEST_P(Gift, TheGiftPaysItsCoinsOnce) {
    // A known, non-zero start shows that the gift adds to the balance and does not replace it: 3
    // becomes 8.
    Prefs::SetInt("Coin", 3);
    ASSERT_NO_FATAL_FAILURE(Run("key L\nsettle"));
    ASSERT_TRUE(PanelOpen("getitemsBG"));
    EXPECT_EQ(RewardState()["gift"]["coins"], kGiftCoins);
    EXPECT_EQ(setting().cointitle->text, "3");
    EXPECT_FALSE(control().isuse) << "the board sleeps under the gift";
    // Whatever the taps are, the checks below are the same: one payout and a closed panel.
    ASSERT_NO_FATAL_FAILURE(Run(GetParam().taps));
    ASSERT_NO_FATAL_FAILURE(Run("settle"));
    EXPECT_EQ(Prefs::GetInt("Coin"), 3 + kGiftCoins);
    EXPECT_EQ(setting().cointitle->text, std::to_string(3 + kGiftCoins));
    EXPECT_EQ(builder().coin->text, std::to_string(3 + kGiftCoins));
    EXPECT_FALSE(PanelOpen("getitemsBG"));
    EXPECT_FALSE(RewardState()["gift"]["open"].get<bool>());
    EXPECT_FALSE(setting().normalshade->activeSelf());
    EXPECT_TRUE(control().isuse) << "the board wakes as it was";
    // The next day's gift shows its coins back in their places, and pays again.
    ASSERT_NO_FATAL_FAILURE(Run("key L\nsettle"));
    // The coins fly off when collected, so their scale, place and visibility must be put back
    // before the gift is shown again.
    engine::Transform& gift = setting().coins->transform();
    for (int i = 0; i < gift.childCount(); ++i) {
        const engine::Transform& coin = gift.GetChild(i)->gameObject().transform();
        EXPECT_TRUE(coin.gameObject().activeSelf()) << "coin " << i;
        EXPECT_FLOAT_EQ(coin.localScale().x, 0.7f) << "coin " << i;
        // The coins stand in a row 80 units apart and centred on zero: -160, -80, 0, 80 and 160
        // for five of them.
        EXPECT_FLOAT_EQ(coin.localPosition().x, -160.0f + 80.0f * static_cast<float>(i)) << "coin " << i;
    }
    ASSERT_NO_FATAL_FAILURE(Run("click " + std::string(kCollect) + "\nsettle"));
    // Two gifts in all, 3 + 2 * 5 = 13.
    EXPECT_EQ(Prefs::GetInt("Coin"), 3 + 2 * kGiftCoins);
}

INSTANTIATE_TEST_SUITE_P(
    Rewards, Gift,
    ::testing::Values(GiftCase{"OneTap", "click Canvas/GetItems/getitemsBG/Collect"},
                      // The second tap lands while the panel shrinks.
                      GiftCase{"DoubleTap", "click Canvas/GetItems/getitemsBG/Collect\nframes 3\n"
                                            "click Canvas/GetItems/getitemsBG/Collect"},
                      // The gift asked for again while it is open.
                      GiftCase{"OpenedTwice", "key L\nclick Canvas/GetItems/getitemsBG/Collect\nkey L"}),
    [](const auto& param) { return std::string(param.param.name); });

// Builds on StoredRuns and not on Rewards because it needs two launches over the same stored
// values, with a kill between them.
class GiftRuns : public StoredRuns {};

TEST_F(GiftRuns, AKillAfterThePayoutKeepsTheCoins) {
    ASSERT_NO_FATAL_FAILURE(Launch(5));
    // Puts the tutorial behind the player before the gift is looked for.
    ASSERT_NO_FATAL_FAILURE(Run("pref set Guidance int 3\npref set GuideFinish int 1\nsettle"));
    // Held in a local for the same reason as in PanelOpen: panels refers into it.
    const Json opened = session_->Dump();
    const auto& panels = opened["panels"];
    // The day's set-up may have opened the gift by itself; else the developer key opens it.
    if (std::find(panels.begin(), panels.end(), "getitemsBG") == panels.end()) {
        ASSERT_NO_FATAL_FAILURE(Run("key L\nsettle"));
    }
    // Compared with the balance at this moment and not with a fixed number, since the launch may
    // leave any amount stored.
    const int before = engine::Prefs::GetInt("Coin");
    ASSERT_NO_FATAL_FAILURE(Run("click Canvas/GetItems/getitemsBG/Collect\nsettle"));
    // Fatal, so that a gift that never paid is not mistaken for coins lost in the kill.
    ASSERT_EQ(engine::Prefs::GetInt("Coin"), before + kGiftCoins);
    Kill();
    ASSERT_NO_FATAL_FAILURE(Launch(6));
    // Checks both directions: the payout survived, and the new launch did not pay it a second
    // time.
    EXPECT_EQ(engine::Prefs::GetInt("Coin"), before + kGiftCoins);
}

}  // namespace
}  // namespace brevora::scenario
