// Tray fills played through the real scene: the fixed trays of the first two games, the forced
// line-maker and the piece it owes, the easy fills after "Refresh", the playability of a fill, and
// the slide-in of a dealt tray.
#include <set>

#include "platform/camera.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "scenario_world.h"

namespace brevora::scenario {
namespace {

using engine::Prefs;

const std::vector<std::string> kEmpty(10, "0000000000");

// Rows 0..2 lack only column 9: a vertical three (template 5, the lowest reaching it) clears three lines.
const std::vector<std::string> kThreeLines = {
    "1111111110", "1111111110", "1111111110", "0000000000", "0000000000",
    "0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
};

class Dealing : public ScenarioWorld {
protected:
    void PlaceAndSettle(int slot, int row, int col) {
        const auto problem = Drag(std::to_string(slot), row, col);
        ASSERT_FALSE(problem) << *problem;
        ASSERT_TRUE(Settle());
    }
    std::vector<int> TrayTemplates() {
        const auto dump = Dump();
        std::vector<int> templates;
        for (const auto& entry : dump["tray"]) templates.push_back(entry.is_null() ? 0 : entry["template"].get<int>());
        return templates;
    }
    // The developer key R deals a new tray in place of the one on hand.
    void Redeal() {
        ASSERT_FALSE(Script("key R"));
        ASSERT_TRUE(Settle());
    }
    // A seed whose first draw from 0..9 passes the test, so the forced piece's chance is known.
    static std::uint32_t SeedWhereFirstTenth(bool (*wanted)(int)) {
        for (std::uint32_t seed = 1; seed < 10000; ++seed) {
            engine::Random::Seed(seed);
            if (wanted(engine::Random::Range(0, 10))) return seed;
        }
        ADD_FAILURE() << "no seed found";
        return 1;
    }
};

TEST_F(Dealing, TheFirstGameStartsWithItsTwoFixedTrays) {
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{25, 23, 25}));
    PlaceAndSettle(0, 0, 0);
    PlaceAndSettle(1, 5, 0);
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{0, 0, 25}));
    PlaceAndSettle(2, 0, 7);
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{24, 13, 25}));
    EXPECT_EQ(Prefs::GetInt("FirstRefresh"), 2);
    EXPECT_EQ(Prefs::GetInt("FirstRefresh0"), 2);
    EXPECT_EQ(Prefs::GetInt("isFirst"), 1);
}

TEST_F(Dealing, TheSecondGameStartsWithItsOwnFixedTrays) {
    Prefs::SetInt("Reel", 1);
    Redeal();
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{25, 12, 20}));
    PlaceAndSettle(0, 0, 0);
    PlaceAndSettle(1, 0, 5);
    PlaceAndSettle(2, 5, 0);
    EXPECT_EQ(TrayTemplates(), (std::vector<int>{24, 23, 13}));
    EXPECT_EQ(Prefs::GetInt("SecondRefresh"), 2);
}

// The piece just laid goes to the recycle holder while its lay-down movement has a step left; dealt again
// at once, it must rest at its new slot, drawn there and picked there.
TEST_F(Dealing, APieceLaidLastAndDealtAgainRestsAtItsSlot) {
    SetBoard(kEmpty);
    SetTray({0, 0, 13});  // the first game's second fixed tray (24, 13, 25) brings 13 again
    PlaceAndSettle(2, 5, 0);
    ASSERT_EQ(TrayTemplates(), (std::vector<int>{24, 13, 25}));
    const auto tray = Dump()["tray"];
    for (int slot = 0; slot < 3; ++slot) {
        const auto& entry = tray[static_cast<std::size_t>(slot)];
        EXPECT_TRUE(entry["shown"].get<bool>()) << "slot " << slot;
        const auto* area = Slot(slot)->GetComponent<engine::BoxCollider>();
        const engine::Vector2 low = Reference(area->WorldMin());
        const engine::Vector2 high = Reference(area->WorldMax());
        EXPECT_GE(entry["x"].get<float>(), low.x) << "slot " << slot;
        EXPECT_LE(entry["x"].get<float>(), high.x) << "slot " << slot;
        EXPECT_LE(entry["y"].get<float>(), low.y) << "slot " << slot;
        EXPECT_GE(entry["y"].get<float>(), high.y) << "slot " << slot;
    }
    EXPECT_TRUE(PressPicks(tray[1]));
}

TEST_F(Dealing, ADealtTraySlidesInAndThenTakesPicks) {
    Prefs::SetInt("Reel", 2);
    ASSERT_FALSE(Script("key R"));
    EXPECT_FALSE(control().isuse) << "no pick while the tray slides in";
    EXPECT_TRUE(Dump()["busy"]);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(control().isuse);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_FLOAT_EQ(Slot(slot)->transform().localPosition().x, 2.5f * static_cast<float>(slot) - 4.0f);
        engine::GameObject* piece = Piece(slot);
        ASSERT_NE(piece, nullptr) << "slot " << slot;
        const engine::Vector3 rest = Prop(piece).initialpos;
        EXPECT_FLOAT_EQ(rest.x, piece->transform().position().x);
        EXPECT_FLOAT_EQ(piece->transform().localScale().x, builder().zoom);
    }
}

TEST_F(Dealing, AStrongLineMakerIsForcedIntoTheFillAtLowScores) {
    Prefs::SetInt("Reel", 2);
    SetBoard(kThreeLines);
    engine::Random::Seed(5);
    Redeal();
    EXPECT_EQ(TrayTemplates().at(0), 5);
    EXPECT_EQ(Prefs::GetInt("NextCertainly"), 0);
}

TEST_F(Dealing, AHeldBackLineMakerIsOwedToTheNextFill) {
    Prefs::SetInt("Reel", 2);
    Prefs::SetInt("Score", 800);
    SetBoard(kThreeLines);
    // Between 501 and 1000 points a three-line maker is held back when the draw is 8 or 9.
    engine::Random::Seed(SeedWhereFirstTenth([](int r) { return r >= 8; }));
    Redeal();
    EXPECT_EQ(Prefs::GetInt("NextCertainly"), 1);
    // Owed: given whatever the draw.
    engine::Random::Seed(SeedWhereFirstTenth([](int r) { return r >= 8; }));
    Redeal();
    EXPECT_EQ(TrayTemplates().at(0), 5);
    EXPECT_EQ(Prefs::GetInt("NextCertainly"), 0);
}

TEST_F(Dealing, AnOwedPieceWaitsWhileNoPieceMakesThreeLines) {
    Prefs::SetInt("Reel", 2);
    Prefs::SetInt("NextCertainly", 1);
    SetBoard(kEmpty);
    Redeal();
    EXPECT_EQ(Prefs::GetInt("NextCertainly"), 1);
}

TEST_F(Dealing, RefreshDealsEasyFillsAndCountsDown) {
    Prefs::SetInt("Reel", 2);
    Prefs::SetInt("Score", 1500);  // the pool of this score has 10, 11 and 15 to 18; the easy one has not
    SetBoard(kEmpty);
    constexpr int kFills = 12;
    Prefs::SetInt("Refresh", kFills);
    const std::set<int> easy = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 19, 20, 21, 22, 23, 24, 25};
    for (int fill = 0; fill < kFills; ++fill) {
        Redeal();
        for (int templateId : TrayTemplates()) EXPECT_TRUE(easy.count(templateId)) << "template " << templateId;
        EXPECT_EQ(Prefs::GetInt("Refresh"), kFills - fill - 1);
    }
    std::set<int> seen;
    for (int fill = 0; fill < 12; ++fill) {
        Redeal();
        for (int templateId : TrayTemplates()) seen.insert(templateId);
    }
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](int t) { return !easy.count(t); }))
        << "after the easy fills the score's own pool deals again";
}

TEST_F(Dealing, AFillThatFitsNowhereIsChosenAgain) {
    Prefs::SetInt("Reel", 2);
    // One free cell: only the single cell fits, so fills are drawn again until one brings it.
    std::vector<std::string> rows(10, "1111111111");
    rows[4] = "1111011111";
    SetBoard(rows);
    Redeal();
    const auto tray = Dump()["tray"];
    int fitting = 0;
    for (const auto& entry : tray) {
        if (entry.is_null() || !entry["usable"].get<bool>()) continue;
        ++fitting;
        EXPECT_EQ(entry["template"], 1);
        EXPECT_EQ(entry["usablearea"], 1);
    }
    EXPECT_GE(fitting, 1);
}

TEST_F(Dealing, DealtPiecesCarryWhereTheyFit) {
    Prefs::SetInt("Reel", 2);
    // Only the top-left 3 x 3 corner is free: a 3 x 3 fits once, a single cell many times.
    std::vector<std::string> rows(10, "1111111110");
    for (int r = 0; r < 3; ++r) rows[static_cast<std::size_t>(r)] = "0001111110";
    SetBoard(rows);
    SetTray({25, 1, 23});
    const auto tray = Dump()["tray"];
    EXPECT_EQ(tray[0]["usablearea"], 1);
    EXPECT_TRUE(tray[0]["usable"].get<bool>());
    EXPECT_EQ(tray[1]["usablearea"], 2);
    EXPECT_EQ(tray[2]["usablearea"], 0);
    EXPECT_FALSE(tray[2]["usable"].get<bool>());
}

}  // namespace
}  // namespace brevora::scenario

// ---- start-up ----------------------------------------------------------------------------------------

namespace brevora::scenario {
namespace {

struct ScreenCase {
    int width;
    int height;
    bool tall;
};

class ScreenShape : public ScenarioWorld, public ::testing::WithParamInterface<ScreenCase> {
protected:
    SessionOptions Options() const override {
        SessionOptions options = ScenarioWorld::Options();
        options.screenWidth = GetParam().width;
        options.screenHeight = GetParam().height;
        return options;
    }
};

TEST_P(ScreenShape, TallScreensGetTheTallLayoutAndDragConstants) {
    const bool tall = GetParam().tall;
    Builder& b = builder();
    ASSERT_GE(b.cameras.size(), 7u);
    EXPECT_FLOAT_EQ(b.cameras[0]->orthographicSize, tall ? 11.92f : 10.6f);
    if (tall) {
        EXPECT_FLOAT_EQ(b.cameras[1]->fieldOfView, 48.8f);
        EXPECT_FLOAT_EQ(b.cameras[3]->fieldOfView, 44.0f);
        EXPECT_FLOAT_EQ(b.cameras[4]->orthographicSize, 11.92f);
        EXPECT_FLOAT_EQ(b.cameras[6]->fieldOfView, 1.32f);
    }
    const float boardY = tall ? 1.85f : 2.2f;
    EXPECT_FLOAT_EQ(b.gridall->transform().localPosition().y, boardY);
    // The cells were laid out from where the board root was when it was built.
    const engine::Vector3 topLeft = Cell(0, 0)->transform().position();
    const engine::Vector3 bottomRight = Cell(9, 9)->transform().position();
    EXPECT_NEAR(topLeft.x, -4.5f, 1e-4f);
    EXPECT_NEAR(topLeft.y, boardY + 4.5f, 1e-4f);
    EXPECT_NEAR(topLeft.z, 0.0f, 1e-4f);
    EXPECT_NEAR(bottomRight.x, 4.5f, 1e-4f);
    EXPECT_NEAR(bottomRight.y, boardY - 4.5f, 1e-4f);
    EXPECT_FLOAT_EQ(control().offestY, tall ? 0.3f : 1.0f);
    EXPECT_FLOAT_EQ(control().onceoffsetY, tall ? 3.0f : 1.0f);
    EXPECT_FLOAT_EQ(control().adaptive, tall ? 1.0f : 0.95f);
    EXPECT_EQ(Dump()["tray"].size(), 3u) << "the game opens on either shape";
}

// Every phone shape from 9:16 to 9:21 shows the board, the tray panel and the hold box whole, and a
// finger pressed on a tray piece where it is drawn picks it.
TEST_P(ScreenShape, TheWholeLayoutIsOnScreenAndPiecesArePickedWhereTheyAreDrawn) {
    const auto onScreen = [](engine::Vector3 world) { return OnScreen(Reference(world)); };
    const auto* hold = builder().box->GetComponent<engine::BoxCollider>();
    ASSERT_NE(hold, nullptr);
    EXPECT_TRUE(onScreen(hold->WorldMin()) && onScreen(hold->WorldMax())) << "the hold box";
    const engine::GameObject* panel = FindObject("TrayBack");
    ASSERT_NE(panel, nullptr);
    const engine::Vector3 centre = panel->transform().position();
    const engine::Vector3 half = panel->transform().lossyScale() * 0.5f;
    EXPECT_TRUE(onScreen(centre - half) && onScreen(centre + half)) << "the tray panel";
    EXPECT_TRUE(onScreen(Cell(0, 0)->transform().position()) && onScreen(Cell(9, 9)->transform().position()));
    const auto tray = Dump()["tray"];
    ASSERT_EQ(tray.size(), 3u);
    for (std::size_t slot = 0; slot < tray.size(); ++slot) {
        EXPECT_TRUE(tray[slot]["shown"].get<bool>()) << "slot " << slot;
        EXPECT_TRUE(PressPicks(tray[slot])) << "slot " << slot;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShape,
                         ::testing::Values(ScreenCase{1080, 2160, true}, ScreenCase{1080, 2159, false},
                                           ScreenCase{640, 1136, false}, ScreenCase{450, 800, false},
                                           ScreenCase{540, 1170, true}, ScreenCase{1080, 2400, true},
                                           ScreenCase{900, 2100, true}));

class Recycling : public ScenarioWorld {};

TEST_F(Recycling, CreationHandsOutTheRestingInstanceOfATemplate) {
    Builder& b = builder();
    engine::GameObject* made = b.Creation(7);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "7(Clone)");
    made->SetActive(false);
    made->transform().SetParent(&b.underblockcycle->transform());
    EXPECT_EQ(b.Creation(7), made);
    EXPECT_EQ(b.Creation("7"), made) << "not re-parented: the same object again";
    EXPECT_NE(b.Creation(8), made);
}

TEST(StartUp, FirstStartZeroesCoinsAndTheSecondStartIsRecorded) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevora-startup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    auto start = [&](int startNumber) {
        SessionOptions options;
        options.dataDir = pattern;
        options.assetsDir = BREVORA_SOURCE_DIR "/assets";
        options.seed = 1;
        options.network = false;
        Session session(options);
        EXPECT_TRUE(session.Start());
        TestHost host(session);
        host.RunFrame();
        host.RunFrame();
        bool twice = false;
        const auto dump = session.Dump();
        for (const auto& event : dump["events"])
            if (event.contains("analytics") && event["analytics"] == "TwiceLoginPlayer") twice = true;
        EXPECT_EQ(twice, startNumber == 2) << "start " << startNumber;
        EXPECT_EQ(engine::Prefs::GetInt("LoginPlayer"), startNumber);
        EXPECT_EQ(engine::Prefs::GetInt("Coin"), startNumber == 1 ? 0 : 7) << "start " << startNumber;
        engine::Prefs::SetInt("Coin", 7);
        session.Quit();
    };
    start(1);
    start(2);
    start(3);
    engine::Prefs::Install(nullptr);
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
}

}  // namespace
}  // namespace brevora::scenario
