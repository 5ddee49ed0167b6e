// The hold box, as a player uses it: a stuck piece dropped over it waits there, the tray refills when
// the last piece goes in, a second piece dropped on the occupied box comes back, the held piece is taken
// out and laid like a tray piece, and it keeps its turn.
#include <algorithm>
#include <string>
#include <vector>

#include "tool_panel_world.h"

namespace brevora::scenario {
namespace {

using engine::GameObject;
using engine::Vector3;

const std::vector<std::string> kEmpty(10, "0000000000");
// Below the board's bottom-right corner, over the hold box.
const Vector3 kOverBox{4.0f, -3.6f, 0};

// Every third column is full: nothing three cells wide fits, a single cell does.
std::vector<std::string> NoThreeAcross() {
    std::vector<std::string> rows(10, std::string(10, '0'));
    for (auto& row : rows)
        for (int c = 2; c < 10; c += 3) row[c] = '1';
    return rows;
}

class HoldBoxTest : public ToolPanelWorld {
protected:
    // Drags the piece of the slot over the hold box and lets go.
    std::optional<std::string> DropOnBox(const std::string& slot) {
        PointerDrag drag(host());
        if (auto problem = drag.Pick(slot)) return problem;
        if (auto problem = drag.MoveAnchorTo(kOverBox)) return problem;
        if (!control().projection.empty()) return std::string("the piece would be laid, not held");
        if (auto problem = drag.Release()) return problem;
        if (!Settle()) return std::string("did not settle");
        return std::nullopt;
    }
    GameObject* Held() {
        engine::Transform& box = builder().box->transform();
        return box.childCount() > 0 ? &box.GetChild(0)->gameObject() : nullptr;
    }
    int Sounds(const std::string& name) {
        const std::vector<std::string> sounds = TakeSounds();
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), name));
    }
};

TEST_F(HoldBoxTest, ASecondStuckPieceDroppedOnTheOccupiedBoxReturnsToItsSlot) {
    SetBoard(NoThreeAcross());
    SetTray({25, 4, 1});
    GameObject* square = Piece(0);
    ASSERT_EQ(DropOnBox("0"), std::nullopt);
    ASSERT_EQ(Held(), square);
    ASSERT_TRUE(BoxProp::Instance->isuse);

    GameObject* bar = Piece(1);
    const Vector3 rest = Prop(bar).initialpos;
    TakeSounds();
    ASSERT_EQ(DropOnBox("1"), std::nullopt);
    EXPECT_EQ(Sounds("block_bug"), 1);
    EXPECT_EQ(Piece(1), bar);
    EXPECT_LT(Vector3::Distance(bar->transform().position(), rest), 1e-4f);
    EXPECT_FLOAT_EQ(bar->transform().localScale().x, builder().zoom);
    EXPECT_EQ(Held(), square) << "the first piece keeps the box";
    EXPECT_EQ(builder().box->transform().childCount(), 1);
    EXPECT_EQ(Dump()["box"]["template"], 25);
}

TEST_F(HoldBoxTest, HoldingTheLastTrayPieceRefillsTheTray) {
    SetBoard(NoThreeAcross());
    SetTray({25, 0, 0});
    TakeEvents();
    ASSERT_EQ(DropOnBox("0"), std::nullopt);
    const auto events = TakeEvents();
    EXPECT_EQ(Analytics(events, "UseHoldNum"), 1);
    const auto dump = Dump();
    EXPECT_EQ(dump["box"]["template"], 25);
    for (int slot = 0; slot < 3; ++slot) EXPECT_FALSE(dump["tray"][slot].is_null()) << "slot " << slot;
    EXPECT_TRUE(control().isuse);
}

TEST_F(HoldBoxTest, TheHeldPieceIsTakenOutAndLaidLikeATrayPieceAndFreesTheBox) {
    SetBoard(NoThreeAcross());
    SetTray({4, 1, 0});  // the lying bar of three is stuck
    ASSERT_EQ(DropOnBox("0"), std::nullopt);
    ASSERT_NE(Held(), nullptr);

    // Dropped back where it does not fit, it returns to the box.
    const Vector3 atBox = Prop(Held()).initialpos;
    ASSERT_EQ(Drag("box", 0, 0), std::nullopt);
    ASSERT_NE(Held(), nullptr);
    EXPECT_LT(Vector3::Distance(Held()->transform().position(), atBox), 1e-4f);

    // Once the board has room it is laid, and the box is free again (no column completes).
    std::vector<std::string> rows = NoThreeAcross();
    rows[8] = "0000000000";
    rows[9] = "0000000000";
    SetBoard(rows);
    ASSERT_TRUE(Prop(Held()).isusable);
    ASSERT_EQ(Drag("box", 9, 0), std::nullopt);
    EXPECT_EQ(BoardRows()[9].substr(0, 3), "111");
    EXPECT_EQ(Held(), nullptr);
    EXPECT_FALSE(BoxProp::Instance->isuse);
    EXPECT_TRUE(Dump()["box"].is_null());
}

TEST_F(HoldBoxTest, BeforeTheTutorialEndsNothingCanBeHeld) {
    SetBoard(NoThreeAcross());
    SetTray({25, 1, 1});
    engine::Prefs::SetInt("Guidance", 2);
    TakeSounds();
    ASSERT_EQ(DropOnBox("0"), std::nullopt);
    EXPECT_EQ(Sounds("block_bug"), 1);
    EXPECT_EQ(Held(), nullptr);
    EXPECT_NE(Piece(0), nullptr);
}

TEST_F(HoldBoxTest, TheHeldPieceKeepsItsTurnAndTurnsInTheBox) {
    SetBoard(NoThreeAcross());
    SetTray({13, 1, 1});
    SwitchOn();
    Tap("0");  // standing, the bar of four fits in every free column
    ASSERT_EQ(Prop(Piece(0)).currotateindex, 1);
    // Lying again it is stuck; dropped over the box it keeps that turn and height.
    Tap("0");
    ASSERT_FALSE(Prop(Piece(0)).isusable);
    GameObject* bar = Piece(0);
    ASSERT_EQ(DropOnBox("0"), std::nullopt);
    ASSERT_EQ(Held(), bar);
    EXPECT_EQ(Dump()["box"]["rot"], 2);
    EXPECT_NEAR(WorldY(bar), RestY(bar, 2), 1e-4f);
    EXPECT_EQ(Icons()[UIManager::kBoxIcon], true) << "the box's icon shows over a piece that may turn";

    Tap("box");
    EXPECT_EQ(Prop(bar).currotateindex, 3);
    EXPECT_EQ(Dump()["box"]["rot"], 3);
    EXPECT_NEAR(WorldY(bar), RestY(bar, 3), 1e-4f);
    EXPECT_TRUE(Prop(bar).isusable) << "standing, it fits again";
}

}  // namespace
}  // namespace brevora::scenario
