/*
 * Checks where ShadeControl lays shadow tiles for a tray piece. Each test sets the turn or parent
 * of one piece, calls the control and reads the world x of the active tiles under a holder. The
 * holder is found by the name of the piece's parent, and the number of tiles and their shift come
 * from the piece's tables for its current turn, scaled by the tray zoom. Builder::Instance is
 * shared by the process, so the fixture swaps in its own and puts the old one back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/block_prop.h"
#include "board/builder.h"
#include "board/shade_control.h"
#include "platform/object.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/world.h"

namespace {

using engine::GameObject;
using engine::Vector3;

constexpr double kStep = 1.0 / 60;
constexpr float kZoom = 0.5f;

// A shadow root with holders for two slots and the hold box, a tray slot with a piece whose shadow
// table is (3, 2, 3, 2) tiles from (0, 0.5, 0, 0.5) piece units, and the tray scale 0.5.
class ShadeControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Resources::SetRoot(BREVORA_SOURCE_DIR "/assets");
        // Kept for TearDown, because trayScale is a member of the fixture and the global pointer
        // must not outlive it.
        previousBuilder = Builder::Instance;
        trayScale.zoom = kZoom;
        Builder::Instance = &trayScale;
        root = world.CreateObject("shadebuilder");
        for (const char* name : {"Slot0", "Slot1", "box"}) world.CreateObject(name, &root->transform());
        root->transform().Find("Slot1")->SetLocalPosition({2.5f, 0, 0.3f});
        shade = root->AddComponent<ShadeControl>();

        // This is the tray slot, a separate object outside the shadow root that shares its name
        // with a holder. The shared name is the only link between the two.
        GameObject* slot1 = world.CreateObject("Slot1");
        piece = world.CreateObject("3(Clone)", &slot1->transform());
        world.CreateObject("cells", &piece->transform());
        own = world.CreateObject("shadow", &piece->transform());
        own->SetActive(false);
        prop = piece->AddComponent<BlockProp>();
        prop->rotateshade = {3, 2, 3, 2};
        // Indexed by turn like the counts above: turn 1 has 2 tiles shifted by 0.5 piece units,
        // which is 0.25 in the world at zoom 0.5.
        prop->rotateshadeoffsetX = {0, 0.5f, 0, 0.5f};
    }
    void TearDown() override {
        Builder::Instance = previousBuilder;
    }

    GameObject* Holder(const char* name) { return &root->transform().Find(name)->gameObject(); }
    // World x of the shown tiles of a holder, in tile order.
    std::vector<float> ShownTiles(const char* name) {
        std::vector<float> xs;
        engine::Transform& holder = Holder(name)->transform();
        for (int i = 0; i < holder.childCount(); ++i)
            if (holder.GetChild(i)->gameObject().activeSelf()) xs.push_back(holder.GetChild(i)->position().x);
        return xs;
    }
    static void ExpectXs(const std::vector<float>& actual, const std::vector<float>& expected) {
        // Ends the helper on a length mismatch, so the loop cannot read past the shorter list.
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "tile " << i;
    }

    engine::World world;
    Builder trayScale;
    Builder* previousBuilder = nullptr;
    GameObject* root = nullptr;
    ShadeControl* shade = nullptr;
    GameObject* piece = nullptr;
    GameObject* own = nullptr;
    BlockProp* prop = nullptr;
};

TEST_F(ShadeControlTest, EveryHolderGetsTilesOfTheShadowMaterial) {
    for (const char* name : {"Slot0", "Slot1", "box"}) {
        engine::Transform& holder = Holder(name)->transform();
        // The tiles exist as soon as the component has been added, before any piece is shown, and
        // the first one is inactive.
        ASSERT_EQ(holder.childCount(), ShadeControl::kTilesPerHolder) << name;
        auto* renderer = holder.GetChild(0)->gameObject().GetComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ASSERT_NE(renderer->material, nullptr);
        EXPECT_EQ(renderer->material->name, "ShadeTile");
        EXPECT_FALSE(holder.GetChild(0)->gameObject().activeSelf());
    }
}

TEST_F(ShadeControlTest, TilesFollowTheTableOfTheCurrentTurnUnderTheHolderNamedLikeTheSlot) {
    struct Case {
        int turn;
        std::vector<float> xs;  // holder Slot1 sits at x 2.5
    };
    // Tiles lie one piece unit apart, 0.5 after zoom. Turn 1 starts at 2.5 + 0.5 * 0.5 = 2.75 and
    // its second tile is at 3.25.
    const std::vector<Case> cases{
        {0, {2.5f, 3.0f, 3.5f}},  // three tiles from the holder's x
        {1, {2.75f, 3.25f}},      // two tiles, half a tile further right (times zoom)
        {2, {2.5f, 3.0f, 3.5f}},
    };
    for (const Case& c : cases) {
        prop->currotateindex = c.turn;
        // The same tiles are used again in each row, so going from three tiles to two must also
        // hide the third.
        shade->UnderShadeBuilder(piece);
        ExpectXs(ShownTiles("Slot1"), c.xs);
        EXPECT_TRUE(ShownTiles("Slot0").empty()) << "turn " << c.turn;
    }
    EXPECT_FLOAT_EQ(Holder("Slot1")->transform().GetChild(0)->localScale().x, 0.92f * kZoom);
}

TEST_F(ShadeControlTest, TheGapRuleLeavesOutTileOneOnlyInItsTurn) {
    prop->isspeciashade = true;
    prop->speciashadeindex = 2;
    prop->currotateindex = 2;
    shade->UnderShadeBuilder(piece);
    // Tile 1, at x 3.0, is left out because the current turn equals speciashadeindex. The others
    // keep their places instead of closing up.
    ExpectXs(ShownTiles("Slot1"), {2.5f, 3.5f});
    prop->currotateindex = 0;
    shade->UnderShadeBuilder(piece);
    ExpectXs(ShownTiles("Slot1"), {2.5f, 3.0f, 3.5f});
}

TEST_F(ShadeControlTest, DraggingSwapsTheTilesForTheOwnShadowAndRestingSwapsBack) {
    shade->UnderShadeBuilder(piece);
    shade->SelfShadeBuilder(piece);
    EXPECT_TRUE(own->activeSelf());
    EXPECT_TRUE(ShownTiles("Slot1").empty());
    shade->UnderShadeBuilder(piece);
    // Only one of the two shadows shows at a time, so laying the tiles also switches the piece's
    // own shadow off.
    EXPECT_FALSE(own->activeSelf());
    EXPECT_EQ(ShownTiles("Slot1").size(), 3u);
}

TEST_F(ShadeControlTest, APieceUnderAnUnknownParentUsesHolderZero) {
    GameObject* elsewhere = world.CreateObject("Elsewhere");
    piece->transform().SetParent(&elsewhere->transform());
    shade->UnderShadeBuilder(piece);
    // No holder is called "Elsewhere", so the tiles go under Slot0, which sits at x 0.
    ExpectXs(ShownTiles("Slot0"), {0.0f, 0.5f, 1.0f});
}

TEST_F(ShadeControlTest, TheTimedFormLaysTheTilesAfterItsTime) {
    own->SetActive(true);
    shade->UnderShaderBuilder(piece, 0.3f);
    EXPECT_FALSE(own->activeSelf());  // at once
    EXPECT_TRUE(ShownTiles("Slot1").empty());
    // Six steps are 0.1 s, short of the 0.3 s asked for. The 20 steps after them bring the total
    // to about 0.43 s, past the end with some margin.
    for (int i = 0; i < 6; ++i) world.Step(kStep);  // 0.1 s: the first third
    EXPECT_TRUE(ShownTiles("Slot1").empty());
    for (int i = 0; i < 20; ++i) world.Step(kStep);
    EXPECT_EQ(ShownTiles("Slot1").size(), 3u);
}

}  // namespace
