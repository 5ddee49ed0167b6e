// Dragging and laying pieces as a player does: snapping, projections, releases, placements, refills,
// stuck pieces, the hold-box drop, layers and tray shadows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scenario_world.h"
#include "scene/bot.h"

namespace brevora::scenario {
namespace {

using engine::GameObject;
using engine::Vector3;
using rules::CellOffset;

// Ten rows of ten free cells. A character is indexed as [row][col], with row 0 at the top of the
// board, and '0' means free.
const std::vector<std::string> kEmpty(10, "0000000000");

// Exact comparison over the whole list, so it tells whether a sound occurred but not how often.
// Tests that care about the count compare the list itself.
bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The board with only the listed cells set to code 1.
std::vector<std::string> BoardWith(const std::vector<rules::BoardCell>& filled) {
    // Starts from a copy of the empty board, so the shared constant stays as it is. Rows and
    // columns index the strings unchecked and must lie in 0..9.
    std::vector<std::string> rows = kEmpty;
    for (const auto& cell : filled) rows[cell.row][cell.col] = '1';
    return rows;
}

// Shared helpers for the drag tests. They read the scene objects themselves rather than the dump,
// so a test can check what is shown against what the rules hold.
class DragTest : public ScenarioWorld {
protected:
    // World position of a cell. Neighbouring cells are one world unit apart, so an offset added to
    // this, such as 0.45, reads as a fraction of a cell.
    Vector3 CellCentre(int row, int col) { return Cell(row, col)->transform().position(); }
    // Counts the shadow tiles switched on directly under the named holder. A missing holder gives
    // -1, so a wrong name cannot pass for a holder that shows nothing, which gives 0.
    int ActiveTiles(const std::string& holderName) {
        GameObject* holder = ShadeControl::Instance->shadebuilder->transform().Find(holderName)
                                 ? &ShadeControl::Instance->shadebuilder->transform().Find(holderName)->gameObject()
                                 : nullptr;
        if (!holder) return -1;
        int shown = 0;
        for (int i = 0; i < holder->transform().childCount(); ++i)
            shown += holder->transform().GetChild(i)->gameObject().activeSelf() ? 1 : 0;
        return shown;
    }
    // The root's layer comes first, then two entries per cell: the cell and its first child. The
    // result has 1 + 2 * cells entries, the length the layer test builds its expected lists with.
    // Every cell must have a child, since child 0 is read unchecked.
    static std::vector<int> Layers(GameObject* piece) {
        std::vector<int> layers{piece->layer()};
        engine::Transform& cells = CellsOf(piece);
        for (int i = 0; i < cells.childCount(); ++i) {
            layers.push_back(cells.GetChild(i)->gameObject().layer());
            layers.push_back(cells.GetChild(i)->GetChild(0)->gameObject().layer());
        }
        return layers;
    }
};

// ---- Snapping ---------------------------------------------------------------------------------------

struct SnapCase {
    float distance;  // from cell (4, 4) along the diagonal, in world units
    // True when the distance is below half a cell diagonal, sqrt(2) / 2 or about 0.707.
    bool snaps;
};

// The parameter comes in through WithParamInterface because DragTest already brings the test base
// class. TestWithParam would bring a second one.
class SnapDistanceTest : public DragTest, public ::testing::WithParamInterface<SnapCase> {};

// Checks both sides of the snap limit twice: while the piece hovers, through the projection and
// the marker, and after the release, through the board code and the sound.
TEST_P(SnapDistanceTest, SnapsWithinHalfACellDiagonalOfTheNearestEmptyCell) {
    // Every neighbour of (4, 4) is taken, so (4, 4) is the only empty cell within reach.
    SetBoard(BoardWith({{3, 3}, {3, 4}, {3, 5}, {4, 3}, {4, 5}, {5, 3}, {5, 4}, {5, 5}}));
    SetTray({1, 1, 1});
    PointerDrag drag(host());
    ASSERT_EQ(drag.Pick("0"), std::nullopt);
    // Splits the distance evenly over both axes: 0.6 becomes about 0.424 each way and 0.75 about
    // 0.530. The move goes up and right, so at 0.75 cell (3, 5) is already nearer, at about 0.664.
    // It would take the piece if it were not filled.
    const float along = GetParam().distance / std::sqrt(2.0f);
    ASSERT_EQ(drag.MoveAnchorTo(CellCentre(4, 4) + Vector3(along, along, 0)), std::nullopt);

    if (GetParam().snaps) {
        EXPECT_EQ(control().projection, (std::vector<CellOffset>{{4, 4}}));
        EXPECT_TRUE(Marker(4, 4)->activeSelf());
    } else {
        EXPECT_TRUE(control().projection.empty());
        EXPECT_FALSE(Marker(4, 4)->activeSelf());
    }
    // Drops the sounds made so far, such as the one of the pick, so the list read below starts at
    // the release.
    TakeSounds();
    ASSERT_EQ(drag.Release(), std::nullopt);
    ASSERT_TRUE(Settle());
    const std::vector<std::string> sounds = TakeSounds();
    EXPECT_EQ(BoardRows()[4][4], GetParam().snaps ? '1' : '0');
    EXPECT_EQ(Contains(sounds, "block_set"), GetParam().snaps);
    EXPECT_EQ(Contains(sounds, "block_bug"), !GetParam().snaps);
}

// The two distances lie on either side of 0.707, close enough to catch a limit of half a cell
// (0.5) or a whole cell (1.0).
INSTANTIATE_TEST_SUITE_P(Distances, SnapDistanceTest, ::testing::Values(SnapCase{0.6f, true}, SnapCase{0.75f, false}));

// ---- The nearest empty cell decides ----------------------------------------------------------------

struct NearestCase {
    // Becomes the last part of the test's name through the generator below, so it must be unique
    // and made of letters, digits or underscores.
    const char* name;
    std::vector<rules::BoardCell> filled;
    int nearRow, nearCol;  // the nearest empty cell, where the bar does not fit
    // CellOffset is x then y, so column before row: {8, 4} is row 4, column 8. This is the reverse
    // of nearRow, nearCol and of BoardCell.
    std::vector<CellOffset> fartherPlace;  // where it fits, one cell to the left
};

class NearestEmptyCellTest : public DragTest, public ::testing::WithParamInterface<NearestCase> {};

// The snap first picks the nearest empty cell and then asks whether the piece fits there; it does
// not search on for a fitting one. At (4, 9) the bar would need column 10, and at (4, 3) it would
// cover the block at (4, 4). In both cases it fits one column to the left, and that place must
// stay dark until it is the nearest.
TEST_P(NearestEmptyCellTest, ANonFittingNearestCellShowsNothingEvenIfAFartherOneFits) {
    const NearestCase& c = GetParam();
    SetBoard(BoardWith(c.filled));
    SetTray({2, 1, 1});  // 2 is the lying bar of two cells, anchor on the left
    PointerDrag drag(host());
    ASSERT_EQ(drag.Pick("0"), std::nullopt);

    // 0.45 from the nearest cell, 0.55 from the fitting one: both within half a diagonal.
    ASSERT_EQ(drag.MoveAnchorTo(CellCentre(c.nearRow, c.nearCol) + Vector3(-0.45f, 0, 0)), std::nullopt);
    EXPECT_TRUE(control().projection.empty());
    // Marker takes row then column, so y goes first.
    for (const CellOffset& cell : c.fartherPlace) EXPECT_FALSE(Marker(cell.y, cell.x)->activeSelf());

    // A little farther left the fitting cell is the nearest, and it shows.
    ASSERT_EQ(drag.MoveAnchorTo(CellCentre(c.nearRow, c.nearCol) + Vector3(-0.55f, 0, 0)), std::nullopt);
    // The distances have swapped: 0.55 to the cell where the bar does not fit and 0.45 to the one
    // where it does.
    EXPECT_EQ(control().projection, c.fartherPlace);
    for (const CellOffset& cell : c.fartherPlace) EXPECT_TRUE(Marker(cell.y, cell.x)->activeSelf());
    ASSERT_EQ(drag.Release(), std::nullopt);
}

// The first case uses an empty board and the right edge, the second a block in the middle, so both
// reasons for not fitting are covered.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestEmptyCellTest,
    ::testing::Values(NearestCase{"SticksOutOfTheBoard", {}, 4, 9, {{8, 4}, {9, 4}}},
                      NearestCase{"OverlapsABlock", {{4, 4}}, 4, 3, {{2, 4}, {3, 4}}}),
    [](const ::testing::TestParamInfo<NearestCase>& param) { return std::string(param.param.name); });

// ---- One-place pieces -------------------------------------------------------------------------------

TEST_F(DragTest, APieceWithOnePlaceShowsItFromTheFirstFrameAndSnapsOnlyThere) {
    // Single empty cells everywhere (a chequer), plus (0, 9): the lying bar fits only at (0, 8).
    std::vector<std::string> rows(10, std::string(10, '1'));
    // Cells whose row and column add up to an even number are free, so no two free cells touch
    // along a side. (0, 8) is free by this rule and (0, 9) is opened below, which makes the one
    // pair lying across. (1, 9) is free too, but it lies under (0, 9) and is no use to a lying
    // bar.
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            if ((r + c) % 2 == 0) rows[r][c] = '0';
    rows[0][9] = '0';
    SetBoard(rows);
    SetTray({2, 0, 0});
    // The rest of the test depends on there being exactly one place, so it stops here if the board
    // gives another count.
    ASSERT_EQ(Prop(Piece(0)).usablearea, 1);
    EXPECT_EQ(Prop(Piece(0)).vec, (CellOffset{8, 0}));

    PointerDrag drag(host());
    ASSERT_EQ(drag.Pick("0"), std::nullopt);
    // No move has been made yet. The markers come from the piece's one known place and not from a
    // snap, which is why the projection checked below is still empty.
    EXPECT_TRUE(Marker(0, 8)->activeSelf());
    EXPECT_TRUE(Marker(0, 9)->activeSelf());
    const auto picked = Dump();
    EXPECT_EQ(picked["held"], (nlohmann::ordered_json{{"slot", "0"}, {"template", 2}}));
    EXPECT_EQ(picked["projection"], nlohmann::ordered_json::array());

    // Right on another empty cell: no snap, the markers of the one place stay.
    ASSERT_EQ(drag.MoveAnchorTo(5, 5), std::nullopt);
    // (5, 5) is free, as 5 + 5 is even, and the anchor lies right on it. With a single place on
    // the board the piece still does not snap to it.
    EXPECT_EQ(Dump()["projection"], nlohmann::ordered_json::array());
    EXPECT_FALSE(Marker(5, 5)->activeSelf());
    EXPECT_TRUE(Marker(0, 8)->activeSelf());

    // Released there it goes back, and the markers go with it.
    TakeSounds();
    ASSERT_EQ(drag.Release(), std::nullopt);
    EXPECT_TRUE(Dump()["held"].is_null());
    EXPECT_TRUE(Contains(TakeSounds(), "block_bug"));
    EXPECT_FALSE(Marker(0, 8)->activeSelf());
    EXPECT_FALSE(Marker(0, 9)->activeSelf());

    // Within half a diagonal of its place it snaps there, even though the empty (0, 9), where it
    // would stick out, is nearer.
    ASSERT_EQ(drag.Pick("0"), std::nullopt);
    // The anchor is about 0.632 from (0, 8), inside the limit of 0.707, and about 0.447 from (0,
    // 9). By the nearest-cell rule alone (0, 9) would be chosen and nothing would show.
    ASSERT_EQ(drag.MoveAnchorTo(CellCentre(0, 8) + Vector3(0.6f, -0.2f, 0)), std::nullopt);
    // The dump writes a cell as [row, column], while CellOffset holds column then row.
    EXPECT_EQ(Dump()["projection"], nlohmann::ordered_json::parse("[[0, 8], [0, 9]]"));
    ASSERT_EQ(drag.Release(), std::nullopt);
    // The even columns before 8 are still free in row 0, and columns 8 and 9 have free cells
    // farther down. No line is completed, so the laid codes can be read at once.
    EXPECT_EQ(BoardRows()[0].substr(8), "11");
    EXPECT_FALSE(Marker(0, 8)->activeSelf());
    EXPECT_FALSE(Marker(0, 9)->activeSelf());
}

// ---- Releases ------------------------------------------------------------------------------------

TEST_F(DragTest, AReleaseWhereThePieceDoesNotFitSendsItBackWithTheBugSound) {
    SetBoard(BoardWith({{0, 1}}));
    SetTray({2, 1, 1});
    GameObject* piece = Piece(0);
    // Taken before the pick, so the place the piece returns to is compared with where it rested
    // and not with a value the drag may have changed.
    const Vector3 rest = Prop(piece).initialpos;
    PointerDrag drag(host());
    ASSERT_EQ(drag.Pick("0"), std::nullopt);
    ASSERT_EQ(drag.MoveAnchorTo(0, 0), std::nullopt);  // would cover the block at (0, 1)
    EXPECT_TRUE(control().projection.empty());
    TakeSounds();
    ASSERT_EQ(drag.Release(), std::nullopt);

    // The whole list is compared, so a second bug sound or a stray set sound fails as well.
    EXPECT_EQ(TakeSounds(), (std::vector<std::string>{"block_bug"}));
    EXPECT_EQ(BoardRows(), BoardWith({{0, 1}}));
    ASSERT_EQ(Piece(0), piece);
    // There is no Settle before this, so the piece must be back in place and at tray size by the
    // time Release returns.
    EXPECT_LT(Vector3::Distance(piece->transform().position(), rest), 1e-4f);
    EXPECT_FLOAT_EQ(piece->transform().localScale().x, builder().zoom);
    EXPECT_TRUE(control().isuse);
    EXPECT_EQ(control().curblock, nullptr);
}

// Follows one placement through everything it touches: the board codes, the cells' own blocks, the
// tray slot, the recycle holder and the sounds. The dragged piece does not stay on the board; the
// cells it covered show their own blocks in its place.
TEST_F(DragTest, APlacementSetsTheCoveredCodesShowsTheBlocksAndRecyclesThePiece) {
    SetBoard(kEmpty);
    SetTray({12, 1, 1});  // the square of four
    GameObject* piece = Piece(0);
    TakeEvents();
    ASSERT_EQ(Drag("0", 3, 3), std::nullopt);

    const std::vector<std::string> board = BoardRows();
    EXPECT_EQ(board[3], "0001100000");
    EXPECT_EQ(board[4], "0001100000");
    // Child 1 of a cell carries the laid block, with two nested objects that have different
    // materials. Both are checked, since one could be set without the other.
    for (const auto& [row, col] : std::vector<std::pair<int, int>>{{3, 3}, {3, 4}, {4, 3}, {4, 4}}) {
        engine::Transform& cell = Cell(row, col)->transform();
        EXPECT_TRUE(cell.GetChild(1)->gameObject().activeSelf());
        EXPECT_EQ(MaterialName(&cell.GetChild(1)->GetChild(0)->gameObject()), "UnderBlock");
        EXPECT_EQ(MaterialName(&cell.GetChild(1)->GetChild(0)->GetChild(0)->gameObject()), "UnderBlock 1");
        EXPECT_FALSE(cell.GetChild(0)->gameObject().activeSelf());
    }
    EXPECT_EQ(Piece(0), nullptr);
    // Inactive and under the recycle holder is the state in which Creation hands an instance out
    // again. A piece missing either part would not be reused.
    EXPECT_EQ(piece->transform().parent(), &builder().underblockcycle->transform());
    EXPECT_FALSE(piece->activeSelf());

    std::vector<std::string> sounds;
    for (const auto& event : TakeEvents())
        if (event.contains("sound")) sounds.push_back(event["sound"]);
    EXPECT_TRUE(Contains(sounds, "block_pick"));
    EXPECT_TRUE(Contains(sounds, "block_set"));
    EXPECT_TRUE(control().isuse);
}

TEST_F(DragTest, SoundAndShakeSwitchesSilenceTheDrag) {
    SetBoard(kEmpty);
    SetTray({1, 1, 1});
    // A value of 1 switches the effect off. The events are dropped after the script has run, so
    // the loop below sees only those of the drag.
    ASSERT_EQ(Script("pref set Sound int 1\npref set Shake int 1"), std::nullopt);
    TakeEvents();
    ASSERT_EQ(Drag("0", 0, 0), std::nullopt);
    for (const auto& event : TakeEvents()) {
        EXPECT_FALSE(event.contains("haptic")) << event.dump();
        EXPECT_FALSE(event.contains("sound")) << event.dump();
    }
}

TEST_F(DragTest, LayingTheLastTrayPieceDealsAFreshTray) {
    SetBoard(kEmpty);
    // Template 0 leaves a slot empty, so this one piece is also the last and laying it triggers
    // the deal.
    SetTray({1, 0, 0});
    ASSERT_EQ(Drag("0", 0, 0), std::nullopt);
    // A dealt tray slides in, and picks are refused until it has arrived. Reading isuse without
    // settling would find it false.
    ASSERT_TRUE(Settle());
    for (int slot = 0; slot < 3; ++slot) EXPECT_NE(Piece(slot), nullptr) << "slot " << slot;
    EXPECT_TRUE(control().isuse);
}

TEST_F(DragTest, ThePieceStaysInTheTrayWhileOthersRemain) {
    SetBoard(kEmpty);
    SetTray({1, 1, 0});
    // The pointer is kept to show that slot 1 still holds the same object. A new deal could bring
    // the same template again and would otherwise go unnoticed.
    GameObject* second = Piece(1);
    ASSERT_EQ(Drag("0", 0, 0), std::nullopt);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Piece(0), nullptr);
    EXPECT_EQ(Piece(1), second);
    EXPECT_EQ(Piece(2), nullptr);
}

// ---- Stuck pieces ---------------------------------------------------------------------------------

// Every third column is full, so no run of three empty cells lies across: the 3 x 3 square and the
// lying bar of three fit nowhere, the single cell fits.
std::vector<std::string> NoThreeAcross() {
    // Columns 2, 5 and 8 are full from top to bottom. The free runs across are columns 0-1, 3-4,
    // 6-7 and 9, so two cells is the widest gap.
    std::vector<std::string> rows(10, std::string(10, '0'));
    for (auto& row : rows)
        for (int c = 2; c < 10; c += 3) row[c] = '1';
    return rows;
}

TEST_F(DragTest, OneStuckPieceTurnsGreyAndPlayGoesOn) {
    SetBoard(NoThreeAcross());
    SetTray({25, 1, 1});
    GameObject* stuck = Piece(0);
    EXPECT_FALSE(Prop(stuck).isusable);
    EXPECT_EQ(Prop(stuck).usablearea, 0);
    // The grey is set on a cell and on its child, which use separate materials, so both levels are
    // compared.
    EXPECT_EQ(MaterialName(&CellsOf(stuck).GetChild(0)->gameObject()), "UnderBlockGray");
    EXPECT_EQ(MaterialName(&CellsOf(stuck).GetChild(0)->GetChild(0)->gameObject()), "UnderBlockGray 1");
    EXPECT_TRUE(Prop(Piece(1)).isusable);
    EXPECT_EQ(MaterialName(&CellsOf(Piece(1)).GetChild(0)->gameObject()), "UnderBlock");

    ASSERT_EQ(Drag("1", 0, 0), std::nullopt);
    EXPECT_EQ(BoardRows()[0][0], '1');
    // One stuck piece leaves isoperation true, as two others still fit. The next test has no
    // fitting piece on hand and finds it false.
    EXPECT_TRUE(control().isoperation);
    EXPECT_TRUE(control().isuse);
    EXPECT_EQ(Piece(0), stuck);
}

TEST_F(DragTest, TwoStuckPiecesAreOfferedBombsAndCannotBePicked) {
    SetBoard(NoThreeAcross());
    // Slot 2 stays empty, so nothing on hand fits. In the hold-box test a single cell in slot 2
    // still fits, and there the stuck pieces can be picked.
    SetTray({25, 4, 0});
    EXPECT_FALSE(Prop(Piece(0)).isusable);
    EXPECT_FALSE(Prop(Piece(1)).isusable);
    EXPECT_FALSE(control().isoperation);
    const auto dump = Dump();
    EXPECT_FALSE(dump["bombs"][0].is_null());
    EXPECT_FALSE(dump["bombs"][1].is_null());
    // A press on a stuck piece beside its bomb (over the top of its slot) picks nothing while the bombs
    // wait.
    const engine::Vector2 beside = Reference({Slot(1)->transform().position().x, -3.6f, 0});
    EXPECT_FALSE(PressPicks(nlohmann::ordered_json{{"x", beside.x}, {"y", beside.y}}));
    EXPECT_FALSE(Dump()["bombs"][1].is_null()) << "the bomb is still there";
    EXPECT_EQ(BoardRows(), NoThreeAcross());
    EXPECT_NE(Piece(1), nullptr);
}

// ---- The hold box ---------------------------------------------------------------------------------

TEST_F(DragTest, AStuckPieceDroppedOnTheHoldBoxStaysThereAndASecondOneComesBack) {
    SetBoard(NoThreeAcross());
    SetTray({25, 4, 1});
    // The first drop needs a free box. If it were taken, the square would be sent back as the
    // second piece is below.
    ASSERT_FALSE(BoxProp::Instance->isuse);
    GameObject* square = Piece(0);
    // Below the board's bottom-right corner, over the hold box.
    const Vector3 overBox{4.0f, -3.6f, 0};
    PointerDrag drag(host());
    ASSERT_EQ(drag.Pick("0"), std::nullopt);
    ASSERT_EQ(drag.MoveAnchorTo(overBox), std::nullopt);
    // With no projection the release cannot lay the piece on the board, so what follows is the
    // work of the hold box alone.
    ASSERT_TRUE(control().projection.empty());
    TakeEvents();
    ASSERT_EQ(drag.Release(), std::nullopt);

    EXPECT_EQ(square->transform().parent(), &builder().box->transform());
    EXPECT_TRUE(BoxProp::Instance->isuse);
    EXPECT_EQ(Piece(0), nullptr);
    const Vector3 box = builder().box->transform().position();
    // The piece is shifted from the box's centre by its own offset for orientation 0, since
    // nothing has turned it. The offset is in full-size units and shrinks with the piece by zoom.
    EXPECT_NEAR(square->transform().position().y, box.y + Prop(square).rotateoffestY[0] * builder().zoom, 1e-4f);
    bool recorded = false;
    // contains is asked first because reading a missing key of a const JSON object is undefined.
    for (const auto& event : TakeEvents()) recorded = recorded || (event.contains("analytics") && event["analytics"] == "UseHoldNum");
    EXPECT_TRUE(recorded);
    // The box's shadow shows as many tiles as the piece lists for orientation 0.
    EXPECT_EQ(ActiveTiles("box"), Prop(square).rotateshade[0]);

    ASSERT_EQ(drag.Pick("1"), std::nullopt);
    ASSERT_EQ(drag.MoveAnchorTo(overBox), std::nullopt);
    TakeSounds();
    ASSERT_EQ(drag.Release(), std::nullopt);
    EXPECT_TRUE(Contains(TakeSounds(), "block_bug"));
    EXPECT_NE(Piece(1), nullptr);
    // The box still has a single child, so the refused piece was not left under it beside the
    // first.
    EXPECT_EQ(builder().box->transform().childCount(), 1);
}

// ---- Layers and shadows ---------------------------------------------------------------------------

TEST_F(DragTest, AHeldPieceIsOnLayerElevenAndAtRestOnLayerTen) {
    SetBoard(kEmpty);
    SetTray({10, 1, 1});
    GameObject* piece = Piece(0);
    // Parentheses make a list of that many equal layers; braces would make a list of just two
    // numbers. The six cells of this piece give 1 + 2 * 6 = 13 entries.
    const std::vector<int> atRest(1 + 2 * CellsOf(piece).childCount(), BlockControl::kRestLayer);
    const std::vector<int> held(atRest.size(), BlockControl::kHeldLayer);
    EXPECT_EQ(Layers(piece), atRest);

    PointerDrag drag(host());
    ASSERT_EQ(drag.Pick("0"), std::nullopt);
    EXPECT_EQ(Layers(piece), held);
    ASSERT_EQ(drag.MoveAnchorTo(Vector3(-2, -4.5f, 0)), std::nullopt);  // below the board, away from the hold box
    ASSERT_EQ(drag.Release(), std::nullopt);
    EXPECT_EQ(Layers(piece), atRest);

    ASSERT_EQ(Drag("0", 0, 0), std::nullopt);
    // The laid piece has been recycled, not destroyed, so the pointer still works. It must be back
    // on the rest layer, or it would come out of the holder on the held layer when dealt again.
    EXPECT_EQ(Layers(piece), atRest);
}

TEST_F(DragTest, PickingHidesTheTrayShadowAndShowsTheOwnOneReturningRestoresThem) {
    SetBoard(kEmpty);
    SetTray({10, 1, 1});  // two rows of three: three tiles from one cell left of the root
    GameObject* piece = Piece(0);
    GameObject* holder = &ShadeControl::Instance->shadebuilder->transform().Find("Slot0")->gameObject();
    // Child 1 of a piece is its own shadow, shown while it is held. The tray shadow is a separate
    // set of tiles under the slot's holder.
    GameObject* own = &piece->transform().GetChild(1)->gameObject();
    const float zoom = builder().zoom;
    // Reads the world x of the tiles switched on at the moment of the call. Hidden tiles remain
    // children of the holder and have to be skipped.
    auto tilesAt = [&] {
        std::vector<float> xs;
        for (int i = 0; i < holder->transform().childCount(); ++i)
            if (holder->transform().GetChild(i)->gameObject().activeSelf()) xs.push_back(holder->transform().GetChild(i)->position().x);
        return xs;
    };
    const float x0 = holder->transform().position().x;
    // Cells are one unit apart at full size and zoom apart in the tray, so three tiles centred on
    // the holder lie at -zoom, 0 and +zoom from it.
    const std::vector<float> expected{x0 - zoom, x0, x0 + zoom};
    // Stops the test on a wrong count, because the loop below indexes three entries.
    ASSERT_EQ(tilesAt().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(tilesAt()[i], expected[i], 1e-4f);
    EXPECT_FALSE(own->activeSelf());

    PointerDrag drag(host());
    ASSERT_EQ(drag.Pick("0"), std::nullopt);
    EXPECT_TRUE(tilesAt().empty());
    EXPECT_TRUE(own->activeSelf());
    ASSERT_EQ(drag.MoveAnchorTo(Vector3(-2, -4.5f, 0)), std::nullopt);
    ASSERT_EQ(drag.Release(), std::nullopt);

    EXPECT_FALSE(own->activeSelf());
    ASSERT_EQ(tilesAt().size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(tilesAt()[i], expected[i], 1e-4f);
}

// ---- The script command ---------------------------------------------------------------------------

TEST_F(DragTest, TheDragCommandLaysAPieceAndNamesEmptySlotsAndAnEmptyBox) {
    SetBoard(kEmpty);
    SetTray({1, 0, 1});
    // An empty result means success; a failure comes back as text. The piece in slot 2 stays on
    // hand, so no new tray is dealt and slot 1 is still empty for the next command.
    EXPECT_EQ(Script("drag 0 9 9"), std::nullopt);
    EXPECT_EQ(BoardRows()[9][9], '1');
    const auto empty = Script("drag 1 0 0");
    ASSERT_TRUE(empty.has_value());
    EXPECT_NE(empty->find("tray slot 1 is empty"), std::string::npos) << *empty;
    const auto box = Script("drag box 0 0");
    ASSERT_TRUE(box.has_value());
    EXPECT_NE(box->find("hold box is empty"), std::string::npos) << *box;
    const auto hidden = Script("drag 4 0 0");
    ASSERT_TRUE(hidden.has_value());
    EXPECT_NE(hidden->find("not in use"), std::string::npos) << *hidden;
}


// ---- The bot ------------------------------------------------------------------------------------

TEST_F(DragTest, TheGreedyBotPlaysWholeGamesWithRealDragsAndNeverMisses) {
    // Drops the events from before the bot's first move, so the sounds counted below belong to its
    // two games.
    TakeEvents();
    auto bot = MakeBot("greedy");
    ASSERT_NE(bot, nullptr);
    const nlohmann::ordered_json summary = bot->Play(host(), 2);
    EXPECT_EQ(summary["games"], 2);
    ASSERT_EQ(summary["scores"].size(), 2u);
    EXPECT_GT(summary["placements"].get<int>(), 0);
    EXPECT_GT(summary["frames"].get<int>(), 0);
    int set = 0;
    int bug = 0;
    for (const auto& sound : TakeSounds()) {
        set += sound == "block_set" ? 1 : 0;
        bug += sound == "block_bug" ? 1 : 0;
    }
    // One set sound per reported placement and no bug sound means that every drag the bot counted
    // really landed, and that none was sent back.
    EXPECT_EQ(set, summary["placements"].get<int>());
    EXPECT_EQ(bug, 0);
    // The last game ended with no piece on hand fitting anywhere.
    const rules::Board codes = builder().Codes();
    // A slot may be empty because its piece was laid before the game ended. The pieces left are
    // checked against the final board by the rules and not by the flag stored in the piece.
    for (int slot = 0; slot < 3; ++slot) {
        GameObject* piece = Piece(slot);
        if (piece) {
            EXPECT_EQ(rules::CountPlaces(codes, Prop(piece).vector2Ints), 0);
        }
    }
}

}  // namespace
}  // namespace brevora::scenario
