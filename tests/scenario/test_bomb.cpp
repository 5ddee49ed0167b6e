// The bomb over a stuck tray, as a player meets it: free bombs with their arrows in the first games, a
// tap that turns a stuck piece into a single block (over the tray or the hold box, keeping a star), video
// bombs under a 3-second bar that blocks picking and opens the revive offer when it runs out, the bar
// after the bomb tip's wait, and the easy fills a bomb grants.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "board/box_prop.h"
#include "platform/prefs.h"
#include "platform/vendor/ad_network.h"
#include "scenario_world.h"
#include "scene/bot.h"
#include "screens/setting.h"

namespace brevora::scenario {
namespace {

using engine::AdNetwork;
using engine::GameObject;
using engine::Prefs;
using engine::Vector3;
using Json = nlohmann::ordered_json;

constexpr const char* kTipWatch = "AdCanvas/boomtip/Watch";
// Below the board's bottom-right corner, over the hold box.
const Vector3 kOverBox{4.0f, -3.6f, 0};

// Every other cell full: only a single cell (and a diagonal pair) fits anywhere.
std::vector<std::string> Chequer() {
    std::vector<std::string> rows(10, std::string(10, '0'));
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            if ((r + c) % 2 == 0) rows[r][c] = '1';
    return rows;
}

// Every third column full: nothing three cells wide fits.
std::vector<std::string> NoThreeAcross() {
    std::vector<std::string> rows(10, std::string(10, '0'));
    for (auto& row : rows)
        for (int c = 2; c < 10; c += 3) row[c] = '1';
    return rows;
}

// Three pieces that the chequer leaves stuck: the big square, the small square and the lying bar.
const std::vector<int> kStuckTray{25, 12, 4};

int Count(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<int>(std::count(list.begin(), list.end(), item));
}

class BombTest : public ScenarioWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScenarioWorld::SetUp());
        // The ad network lasts as long as the process: an ad an earlier test left on screen ends here.
        CloseLeftoverAd();
        Frames(2);
        TakeEvents();
    }
    void TearDown() override {
        CloseLeftoverAd();
        ScenarioWorld::TearDown();
    }

    // The endless game numbered games (0 the first ever), with nothing of the bomb used yet.
    void PlayGame(int endedBefore) {
        Prefs::SetInt("Reel", endedBefore);
        Prefs::SetInt("ClickBoom", 0);
        Prefs::SetInt("Arrows", 0);
    }
    // The chequer under the stuck tray: the bomb offer starts.
    void StickTray(const std::vector<int>& tray = kStuckTray) {
        ASSERT_NO_FATAL_FAILURE(SetBoard(Chequer()));
        ASSERT_NO_FATAL_FAILURE(SetTray(tray));
    }

    Json Bombs() { return Dump()["bombs"]; }
    std::vector<std::string> Looks() {
        std::vector<std::string> looks;
        for (const Json& bomb : Bombs()) looks.push_back(bomb.is_null() ? "-" : bomb["look"].get<std::string>());
        return looks;
    }
    std::vector<bool> Arrows() {
        std::vector<bool> shown;
        const Json dump = Dump();
        for (const Json& arrow : dump["arrows"]) shown.push_back(arrow.get<bool>());
        return shown;
    }
    // A finger's tap on the bomb of holder index (0 to 2 the tray slots, 3 the hold box).
    std::optional<std::string> TapBomb(int index) {
        const Json bomb = Bombs()[index];
        if (bomb.is_null()) return "no bomb over holder " + std::to_string(index);
        return Script("tap " + std::to_string(bomb["x"].get<double>()) + " " + std::to_string(bomb["y"].get<double>()) +
                      "\nframes 2");
    }
    // Frames run until done holds (at most limit); how many it took, or -1.
    int FramesUntil(const std::function<bool()>& done, int limit = 60 * 12) {
        for (int frame = 0; frame <= limit; ++frame) {
            if (done()) return frame;
            Frames(1);
        }
        return -1;
    }
    // A press on the piece of a tray slot beside its bomb (over the top of the slot): whether it picked.
    bool PressBesideTheBomb(int slot) {
        const Vector3 top{Slot(slot)->transform().position().x, -3.6f, 0};
        const engine::Vector2 at = Reference(top);
        return PressPicks(Json{{"x", at.x}, {"y", at.y}});
    }
    bool BarRunsOut() { return FramesUntil([this] { return control().rull; }) >= 0; }
    GameObject* Held() {
        engine::Transform& box = builder().box->transform();
        return box.childCount() > 0 ? &box.GetChild(0)->gameObject() : nullptr;
    }
    // Drags the piece of the slot over the hold box and lets go.
    void DropOnBox(const std::string& slot) {
        PointerDrag drag(host());
        ASSERT_EQ(drag.Pick(slot), std::nullopt);
        ASSERT_EQ(drag.MoveAnchorTo(kOverBox), std::nullopt);
        ASSERT_EQ(drag.Release(), std::nullopt);
        ASSERT_TRUE(Settle());
    }
};

// ---- Free bombs ---------------------------------------------------------------------------------------

TEST_F(BombTest, FirstGameStuckTrayShowsFreeBombsWithArrowsAndNoBar) {
    PlayGame(0);
    StickTray();
    EXPECT_EQ(Looks(), (std::vector<std::string>{"free", "free", "free", "-"}));
    EXPECT_EQ(Arrows(), (std::vector<bool>{true, true, true, false}));
    EXPECT_TRUE(Dump()["bar"].is_null());
    EXPECT_FALSE(control().isoperation);
    // A free bomb waits for ever; the pieces under it cannot be picked meanwhile.
    Frames(60 * 5);
    EXPECT_FALSE(control().rull);
    EXPECT_EQ(Looks(), (std::vector<std::string>{"free", "free", "free", "-"}));
    EXPECT_FALSE(PressBesideTheBomb(0));
    EXPECT_EQ(Looks(), (std::vector<std::string>{"free", "free", "free", "-"})) << "the press missed the bombs";
}

TEST_F(BombTest, TappingAFreeBombTurnsThatPieceIntoASingleBlockAndTakesEveryBombAway) {
    PlayGame(0);
    StickTray();
    Prefs::SetInt("Refresh", 0);
    TakeEvents();
    ASSERT_EQ(TapBomb(1), std::nullopt);
    ASSERT_TRUE(Settle());

    const Json dump = Dump();
    EXPECT_EQ(Count(TakeSounds(), "block_bomb"), 1);
    EXPECT_EQ(Looks(), (std::vector<std::string>{"-", "-", "-", "-"}));
    EXPECT_EQ(Arrows(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(dump["tray"][1]["template"], 1);
    EXPECT_TRUE(dump["tray"][1]["usable"]);
    EXPECT_TRUE(dump["tray"][1]["shown"]);
    EXPECT_EQ(dump["tray"][0]["template"], 25) << "the other stuck pieces stay as they are";
    EXPECT_FALSE(dump["tray"][0]["usable"]);
    EXPECT_EQ(dump["board"], Json(Chequer())) << "the bomb acts on the piece, not on cells";
    EXPECT_EQ(Prefs::GetInt("Refresh"), 2);
    EXPECT_EQ(Prefs::GetInt("ClickBoom"), 1);
    EXPECT_EQ(Prefs::GetInt("Arrows"), 1) << "the arrow hint is spent";
    EXPECT_TRUE(control().isoperation);
    EXPECT_EQ(Prefs::GetString("UnderBlock1"), "1") << "the board is saved with the new piece";

    // The single block is laid like any piece; the tray is stuck again, and this game's free bomb is
    // used: the next bombs cost a video and run the bar.
    ASSERT_EQ(Drag("1", 0, 1), std::nullopt);
    ASSERT_GE(FramesUntil([this] { return !control().Busy(); }), 0);
    EXPECT_EQ(BoardRows()[0][1], '1');
    EXPECT_EQ(Looks(), (std::vector<std::string>{"video", "-", "video", "-"}));
    EXPECT_TRUE(Dump()["bar"].is_number());
}

TEST_F(BombTest, ABombOverTheHoldBoxReplacesTheHeldPieceThere) {
    PlayGame(1);
    ASSERT_NO_FATAL_FAILURE(SetBoard(NoThreeAcross()));
    ASSERT_NO_FATAL_FAILURE(SetTray({25, 0, 0}));
    ASSERT_NO_FATAL_FAILURE(DropOnBox("0"));
    ASSERT_NE(Held(), nullptr);
    StickTray({12, 4, 10});
    ASSERT_EQ(Looks(), (std::vector<std::string>{"free", "free", "free", "free"}));
    EXPECT_EQ(Arrows(), (std::vector<bool>{true, true, true, true}));

    ASSERT_EQ(TapBomb(3), std::nullopt);
    ASSERT_TRUE(Settle());
    const Json dump = Dump();
    ASSERT_FALSE(dump["box"].is_null());
    EXPECT_EQ(dump["box"]["template"], 1);
    EXPECT_TRUE(dump["box"]["usable"]);
    EXPECT_TRUE(dump["box"]["shown"]);
    EXPECT_TRUE(BoxProp::Instance->isuse) << "the box stays taken";
    GameObject* single = Held();
    const Vector3 box = builder().box->transform().position();
    EXPECT_NEAR(single->transform().position().x, box.x, 1e-4f);
    EXPECT_FLOAT_EQ(single->transform().localScale().x, builder().zoom);
    for (int slot = 0; slot < 3; ++slot) EXPECT_FALSE(dump["tray"][slot]["usable"]) << "slot " << slot;
    EXPECT_EQ(Looks(), (std::vector<std::string>{"-", "-", "-", "-"}));
    EXPECT_EQ(Prefs::GetString("Box"), "1");
}

TEST_F(BombTest, AStarredStuckPieceBecomesAStarredSingleBlock) {
    PlayGame(0);
    StickTray();
    GameObject* starred = Piece(2);
    BlockProp& prop = Prop(starred);
    prop.isstar = true;
    prop.starpos = 1;
    control().DetectionResidue();

    ASSERT_EQ(TapBomb(2), std::nullopt);
    ASSERT_TRUE(Settle());
    GameObject* single = Piece(2);
    ASSERT_NE(single, starred);
    EXPECT_TRUE(Prop(single).isstar);
    EXPECT_EQ(Prop(single).starpos, 0);
    EXPECT_EQ(Dump()["tray"][2]["starpos"], 0);
    EXPECT_EQ(MaterialName(&CellsOf(single).GetChild(0)->gameObject()), "Star");
    EXPECT_EQ(MaterialName(&CellsOf(single).GetChild(0)->GetChild(0)->gameObject()), "Star 1");
}

TEST_F(BombTest, ATrayDealtAnewUnderTheBombsTakesThemBack) {
    PlayGame(0);
    StickTray();
    ASSERT_EQ(Looks(), (std::vector<std::string>{"free", "free", "free", "-"}));
    // The board empties under the offer (as the developer key's deal finds it), then the key deals anew.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            builder().gridstate[r][c]->gridblockdata = 0;
            Cell(r, c)->transform().GetChild(1)->gameObject().SetActive(false);
        }
    ASSERT_EQ(Script("key R\nsettle"), std::nullopt);
    EXPECT_EQ(Looks(), (std::vector<std::string>{"-", "-", "-", "-"}));
    EXPECT_EQ(Arrows(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(control().isoperation);
    EXPECT_TRUE(PressPicks(Dump()["tray"][0])) << "the new pieces can be picked";
}

// ---- Video bombs and their bar ---------------------------------------------------------------------------

TEST_F(BombTest, FourthGameShowsVideoBombsUnderABarThatRunsOutAndBlocksPicking) {
    PlayGame(3);
    StickTray();
    EXPECT_EQ(Looks(), (std::vector<std::string>{"video", "video", "video", "-"}));
    EXPECT_EQ(Arrows(), (std::vector<bool>{false, false, false, false}));
    ASSERT_TRUE(Dump()["bar"].is_number());
    EXPECT_NEAR(Dump()["bar"].get<double>(), 1.0, 1e-6);

    // The bar shrinks step by step over about three seconds.
    double last = 1.0;
    for (int half = 1; half <= 5; ++half) {
        Frames(30);
        const double now = Dump()["bar"].get<double>();
        EXPECT_LT(now, last) << "after " << half * 0.5 << " s";
        EXPECT_NEAR(now, 1.0 - half / 6.0, 0.05) << "after " << half * 0.5 << " s";
        last = now;
    }
    EXPECT_FALSE(control().rull);
    const int more = FramesUntil([this] { return control().rull; });
    ASSERT_GE(more, 0) << "the bar runs out";
    EXPECT_LE(150 + more, 60 * 3 + 15) << "about three seconds in all";

    // The game over has begun: the revive offer of a later game; picking stays blocked.
    EXPECT_TRUE(Dump()["rull"]);
    EXPECT_EQ(Prefs::GetInt("CurState"), 2);
    Frames(20);
    const Json panels = Dump()["panels"];
    EXPECT_NE(std::find(panels.begin(), panels.end(), "resurgence"), panels.end()) << panels.dump();
    control().isuse = true;  // even with board input on, the run-out bar keeps the pieces
    EXPECT_FALSE(PressBesideTheBomb(0));
}

struct VideoCase {
    const char* name;
    bool watchToEnd;
    bool replaced;  // the piece under the bomb became a single block
};
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class BombVideo : public BombTest, public ::testing::WithParamInterface<VideoCase> {};

TEST_P(BombVideo, AWatchedVideoUsesTheBombAndAClosedOneEndsTheOffer) {
    const VideoCase& c = GetParam();
    PlayGame(3);
    Prefs::SetInt("SkipWindows", 1);
    Prefs::SetInt("BoomTip", 1);
    Prefs::SetInt("BombAdThreePlayer", 2);
    ASSERT_EQ(Script(std::string("network on\nads ready\nads watch ") + (c.watchToEnd ? "full" : "early")), std::nullopt);
    StickTray();
    Prefs::SetString("FirstExitTiming", "");
    TakeEvents();
    ASSERT_EQ(TapBomb(0), std::nullopt);
    // The video is over once it has been closed.
    ASSERT_GE(FramesUntil([] { return Prefs::GetString("FirstExitTiming") == "5"; }), 0);
    Frames(5);

    const std::vector<Json> events = TakeEvents();
    auto analytics = [&](const std::string& name) {
        return std::count_if(events.begin(), events.end(), [&](const Json& e) { return e.contains("analytics") && e["analytics"] == name; });
    };
    const Json dump = Dump();
    EXPECT_EQ(dump["tray"][0]["template"] == 1, c.replaced);
    EXPECT_EQ(analytics("BombAdNum"), c.replaced ? 1 : 0);
    EXPECT_EQ(analytics("BombAdThreePlayer"), c.replaced ? 1 : 0);
    EXPECT_EQ(Prefs::GetInt("BombAdThreePlayer"), c.replaced ? 3 : 2);
    EXPECT_EQ(Prefs::GetInt("ClickBoom"), 0) << "a video bomb is no free bomb";
    EXPECT_FALSE(control().rull) << "the bar stopped for the video and does not run out after it";
    if (c.replaced) {
        EXPECT_TRUE(dump["bar"].is_null());
        EXPECT_EQ(dump["bombs"], Json::parse("[null, null, null, null]"));
        EXPECT_EQ(Prefs::GetInt("Refresh"), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BombVideo,
                         ::testing::Values(VideoCase{"WatchedToTheEnd", true, true}, VideoCase{"ClosedEarly", false, false}),
                         [](const ::testing::TestParamInfo<VideoCase>& param) { return std::string(param.param.name); });

// ---- The bar after a wait for the bomb's video -------------------------------------------------------------

struct WaitCase {
    const char* name;
    const char* network;  // "on" with no video to be had, or "off"
    bool throughTip;      // the bomb tip opens first (and stops the bar) before the wait
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class BarAfterTheWait : public BombTest, public ::testing::WithParamInterface<WaitCase> {};

// The bar stops for the tip and for the wait; when no video comes it runs on and still runs out.
TEST_P(BarAfterTheWait, RunsOnToItsEnd) {
    const WaitCase& c = GetParam();
    PlayGame(3);
    // Not the very first wait: this one pauses what it interrupts.
    Prefs::SetInt("BoomTip", 1);
    Prefs::SetInt("FirstSkipWindows", c.throughTip ? 0 : 1);
    Prefs::SetInt("SkipWindows", c.throughTip ? 0 : 1);
    ASSERT_EQ(Script(std::string("network ") + c.network + "\nads none"), std::nullopt);
    StickTray();
    Frames(30);
    ASSERT_EQ(TapBomb(1), std::nullopt);
    if (c.throughTip) {
        ASSERT_TRUE(Settle());
        const Json panels = Dump()["panels"];
        ASSERT_NE(std::find(panels.begin(), panels.end(), "boomtip"), panels.end()) << panels.dump();
        const double paused = Dump()["bar"].get<double>();
        Frames(60);
        EXPECT_EQ(Dump()["bar"].get<double>(), paused) << "the tip holds the bar";
        ASSERT_EQ(Script(std::string("click ") + kTipWatch), std::nullopt);
    }
    ASSERT_TRUE(BarRunsOut()) << "the bar froze";
    EXPECT_FALSE(control().isJump);
    EXPECT_EQ(Dump()["tray"][1]["template"], 12) << "no video, no bomb";
    EXPECT_EQ(Prefs::GetInt("CurState"), 2) << "the game over has begun";
}

INSTANTIATE_TEST_SUITE_P(Cases, BarAfterTheWait,
                         ::testing::Values(WaitCase{"TipThenTimedOutWait", "on", true},
                                           WaitCase{"TipWithoutNetwork", "off", true},
                                           WaitCase{"TimedOutWaitWithoutTip", "on", false}),
                         [](const ::testing::TestParamInfo<WaitCase>& param) { return std::string(param.param.name); });

// ---- The easy fills a bomb grants ------------------------------------------------------------------------

TEST_F(BombTest, AFillThatNoBoardTakesDoesNotSpendAnEasyFill) {
    PlayGame(3);
    Prefs::SetInt("Refresh", 2);
    // Every cell full: no fill is ever accepted, and the last one tried is dealt.
    ASSERT_NO_FATAL_FAILURE(SetBoard(std::vector<std::string>(10, std::string(10, '1'))));
    ASSERT_NO_FATAL_FAILURE(SetTray({}));
    builder().BlockBuilder();
    EXPECT_EQ(Prefs::GetInt("Refresh"), 2);
    Frames(30);

    // An accepted fill spends one.
    ASSERT_NO_FATAL_FAILURE(SetBoard(std::vector<std::string>(10, std::string(10, '0'))));
    ASSERT_NO_FATAL_FAILURE(SetTray({}));
    builder().BlockBuilder();
    EXPECT_EQ(Prefs::GetInt("Refresh"), 1);
}

// ---- The bot plays the real end of a game ------------------------------------------------------------------

TEST_F(BombTest, TheBotEndsEachGameThroughTheScreensAndStartsTheNextFromTheSettlement) {
    const std::unique_ptr<Bot> bot = MakeBot("greedy");
    ASSERT_NE(bot, nullptr);
    const Json summary = bot->Play(host(), 2);
    ASSERT_EQ(summary["games"], 2) << summary.dump();
    ASSERT_EQ(summary["ends"].size(), 2u);
    for (int game = 0; game < 2; ++game) {
        const Json& end = summary["ends"][game];
        EXPECT_EQ(end["score"], summary["scores"][game]);
        EXPECT_GT(end["score"].get<int>(), 0) << "game " << game;
        EXPECT_EQ(end["revives"], 0) << "the revive is declined";
    }
    EXPECT_EQ(summary["ends"][0]["bombs"], 1) << "the first game's free bomb is used";
    EXPECT_EQ(summary["bombs"], summary["ends"][0]["bombs"].get<int>() + summary["ends"][1]["bombs"].get<int>());
    // Only the settlement of the first game led on: its board reset counted the game and started the next.
    EXPECT_EQ(Prefs::GetInt("Reel"), 1);
    EXPECT_EQ(Prefs::GetInt("FailedPlayerIndex"), 2);
    EXPECT_EQ(Prefs::GetInt("BestScore"), std::max(summary["scores"][0].get<int>(), 0));
    const Json panels = Dump()["panels"];
    EXPECT_NE(std::find(panels.begin(), panels.end(), "settlement"), panels.end()) << "the last game ends on its settlement";
}

}  // namespace
}  // namespace brevora::scenario
