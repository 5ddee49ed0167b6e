/*
 * Drives a ScrollRectEx list with cells of known sizes and checks which cells are live, where they
 * sit and in what order they are bound and unbound. The fixture is itself the list's delegate: it
 * supplies the count and sizes and creates the cells, which write each bind and unbind to the
 * fixture's journal. MakeList only sets a list up; cells appear with FillCells, and from then on
 * moving the content changes the live range. The last tests cover the edge insets of a stretched
 * rect, and creating, loading and copying the list by its type name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/scene/framework_components.h"
#include "framework/scene/rect_edge_extensions.h"
#include "framework/scene/scroll_rect_ex.h"
#include "platform/component_registry.h"
#include "platform/object.h"
#include "platform/rect_transform.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "test_support.h"

namespace nuvel {
namespace {

// An eighth of a second is exact in binary, so four steps add up to exactly 0.5 s and a timed
// scroll ends on a frame boundary.
constexpr double kStep = 0.125;
constexpr float kEps = 1e-3f;

// A cell that records what the list does to it. It needs its journal before the first bind, so
// CreateCell sets that before handing the cell over.
class Cell : public engine::Behaviour<Cell>, public IScrollRectExCell {
public:
    static constexpr const char* kTypeName = "Cell";
    engine::GameObject* CellObject() const override { return &gameObject(); }
    void BindCellIndex(int index) override {
        bound = index;
        journal->push_back("bind " + std::to_string(index));
    }
    void UnBindCellIndex() override {
        // Logged before the index is reset, as the entry would otherwise always read "unbind -1".
        journal->push_back("unbind " + std::to_string(bound));
        bound = -1;
    }
    int bound = -1;
    // Borrowed from the fixture, not owned; all cells write to the same journal, which gives the
    // order across cells.
    std::vector<std::string>* journal = nullptr;
};

// A list of cells sized 20, 40, 60, 20, ... in a 200 x 200 view.
class ScrollListTest : public ::testing::Test, public IScrollRectDelegate {
protected:
    void SetUp() override {
        engine::Log::SetEcho(false);
        engine::Screen::SetSize(640, 1136);
        canvasObject = world.CreateObject("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
    }

    // Builds List / Viewport / Content below the canvas. The list is a fixed 200 x 200 because its
    // anchors meet in one point; the other two have anchors from 0 to 1 and size 0, so they fill
    // their parent.
    ScrollRectEx* MakeList(bool vertical, bool pooled = false) {
        engine::GameObject* list = AddRect(canvasObject, "List", {200, 200}, {0.5f, 0.5f}, {0.5f, 0.5f});
        engine::GameObject* viewport = AddRect(list, "Viewport", {0, 0}, {0, 0}, {1, 1});
        content = AddRect(viewport, "Content", {0, 0}, {0, 0}, {1, 1})->rectTransform();
        auto* scroll = list->AddComponent<ScrollRectEx>();
        // Both paths start at the list's own object, not at the canvas.
        scroll->contentPath = "Viewport/Content";
        scroll->viewportPath = "Viewport";
        scroll->vertical = vertical;
        // Exactly one axis is on, as FillCells refuses a list with both.
        scroll->horizontal = !vertical;
        scroll->EnableObjectPool = pooled;
        scroll->ScrollRectDelegate = this;
        return scroll;
    }
    engine::GameObject* AddRect(engine::GameObject* parent, const std::string& name, engine::Vector2 size,
                                engine::Vector2 anchorMin, engine::Vector2 anchorMax) {
        engine::GameObject* object = world.CreateObject(name, &parent->transform());
        auto* rect = object->AddComponent<engine::RectTransform>();
        rect->sizeDelta = size;
        rect->anchorMin = anchorMin;
        rect->anchorMax = anchorMax;
        return object;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kStep);
    }

    // Sizes repeat every three cells and add up to 120 a round. The cells therefore start at 0,
    // 20, 60, 120, 140, 180, 240, 260, 300, 360, 380 and so on, the offsets that the expected
    // ranges below come from.
    float GetScrollRectCellWidthOrHeightByIndex(int index) override { return static_cast<float>(index % 3 * 20 + 20); }
    int GetCellCounts() override { return cellCount; }
    IScrollRectExCell* CreateCell() override {
        // The height of 10 is a placeholder: a vertical list sets it to the cell's size and leaves
        // the width of 180 alone. The canvas is only the first parent, since the list moves the
        // cell under the content.
        engine::GameObject* object = AddRect(canvasObject, "Cell", {180, 10}, {0.5f, 0.5f}, {0.5f, 0.5f});
        auto* cell = object->AddComponent<Cell>();
        cell->journal = &journal;
        // Ids are kept rather than pointers, because a list without a pool destroys cells and an
        // id can still be looked up afterwards.
        created.push_back(object->id());
        return cell;
    }

    // Asks for each index from 0 to cellCount - 1, so the result is in rising order and shows gaps
    // if the live cells are not one block.
    std::vector<int> LiveIndices(const ScrollRectEx& scroll) const {
        std::vector<int> live;
        for (int i = 0; i < cellCount; ++i)
            if (scroll.LiveCell(i)) live.push_back(i);
        return live;
    }
    // Both ends are included; from greater than to gives an empty list.
    static std::vector<int> Range(int from, int to) {
        std::vector<int> range;
        for (int i = from; i <= to; ++i) range.push_back(i);
        return range;
    }
    float ContentY() const { return content->transform().localPosition().y; }

    engine::World world;
    engine::GameObject* canvasObject = nullptr;
    engine::RectTransform* content = nullptr;
    int cellCount = 100;
    std::vector<std::string> journal;
    std::vector<std::uint64_t> created;
    engine::test_support::LogCapture logs;
};

// Cell 5 starts at 180 and is 60 high, so it ends at 240, the first end past the view's 200; one
// more makes cell 6 the last. Its centre is at 180 + 30 = 210, and as y points up its local
// position is -210.
TEST_F(ScrollListTest, FillingShowsTheVisibleCellsPlusOneAndPlacesThemByTheirCentres) {
    ScrollRectEx* scroll = MakeList(true);
    scroll->FillCells();
    EXPECT_EQ(LiveIndices(*scroll), Range(0, 6)) << "cells 0 to 5 reach past 200, plus one below";
    EXPECT_EQ(scroll->PreStartIndex(), 0);
    EXPECT_EQ(scroll->PreEndIndex(), 6);
    EXPECT_EQ(created.size(), 7u);
    EXPECT_NEAR(content->Size().y, 3980, kEps) << "33 rounds of 120 and a last cell of 20";
    EXPECT_NEAR(ContentY(), 0, kEps);
    const CellInfo& fifth = scroll->CellInfos()[5];
    EXPECT_NEAR(fifth.topToBound, 180, kEps);
    EXPECT_NEAR(fifth.posToBound, 210, kEps);
    engine::GameObject* cell = scroll->LiveCell(5)->CellObject();
    EXPECT_EQ(cell->transform().parent(), &content->transform());
    EXPECT_NEAR(cell->transform().localPosition().y, -210, kEps);
    EXPECT_NEAR(cell->rectTransform()->Size().y, 60, kEps);
    // The view is centred on the canvas, so its top edge is at 100.
    EXPECT_NEAR(cell->rectTransform()->Size().x, 180, kEps) << "the width is the cell's own";
    // The top of cell 5 sits 180 below the view's top edge.
    EXPECT_NEAR(cell->rectTransform()->CanvasRect().yMax(), 100 - 180, kEps);
}

TEST_F(ScrollListTest, TheLiveRangeFollowsTheScrollPosition) {
    ScrollRectEx* scroll = MakeList(true);
    scroll->FillCells();
    journal.clear();
    // Cells are bound from the lowest index up, so the first object created belongs to cell 0.
    const std::uint64_t first = created[0];
    scroll->SetContentPosition({0, 60});  // as a drag would
    // Offset 60 is where cell 2 starts, and one cell before it stays live, so the range begins at
    // 1. The far edge is 260: cell 6 ends exactly there, cell 7 is the first to pass it, and one
    // more gives 8.
    EXPECT_EQ(LiveIndices(*scroll), Range(1, 8));
    // Leaving cells go before new ones come, an order the pool relies on to reuse them at once.
    EXPECT_EQ(journal, (std::vector<std::string>{"unbind 0", "bind 7", "bind 8"}));
    EXPECT_FALSE(world.IsAlive(first)) << "without a pool a removed cell is destroyed at once";
    scroll->SetContentPosition({0, 0});
    EXPECT_EQ(LiveIndices(*scroll), Range(0, 6));

    // Past the end of the list only the first cells stay, as the range rule says.
    scroll->SetContentPosition({0, 5000});
    EXPECT_EQ(LiveIndices(*scroll), Range(0, 1));
}

TEST_F(ScrollListTest, ScrollToIndexJumpsOrMovesAtConstantSpeed) {
    ScrollRectEx* scroll = MakeList(true);
    scroll->FillCells();
    // A time of 0 jumps. Cell 10 starts at 3 x 120 + 20 = 380, and the far edge, 580, lies in cell
    // 14 (540 to 600), hence 9 to 15 with one spare at each end.
    scroll->ScrollToIndex(10, 0);
    EXPECT_NEAR(ContentY(), 380, kEps) << "cell 10 starts at the top at once";
    EXPECT_EQ(LiveIndices(*scroll), Range(9, 15));

    scroll->ScrollToIndex(0, 0);
    // With a time the call only starts the move; the content stays put until the world steps. 380
    // over four steps of 0.125 s is 95 a step.
    scroll->ScrollToIndex(10, 0.5f);
    EXPECT_NEAR(ContentY(), 0, kEps);
    EXPECT_TRUE(scroll->Moving());
    std::vector<float> path;
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        path.push_back(ContentY());
    }
    ASSERT_EQ(path.size(), 4u);
    EXPECT_NEAR(path[0], 95, 0.01f);
    EXPECT_NEAR(path[1], 190, 0.01f);
    EXPECT_NEAR(path[2], 285, 0.01f);
    EXPECT_NEAR(path[3], 380, 0.01f) << "there within 0.5 s";
    EXPECT_FALSE(scroll->Moving());
    EXPECT_EQ(LiveIndices(*scroll), Range(9, 15));
    // Further steps after arrival must not carry the content past its target.
    Frames(4);
    EXPECT_NEAR(ContentY(), 380, 0.01f);

    // Valid indices run from 0 to 99 here, so 100 is the first one too high.
    scroll->ScrollToIndex(100, 0);
    scroll->ScrollToIndex(-1, 0);
    EXPECT_NEAR(ContentY(), 380, 0.01f) << "out of range does nothing";
}

TEST_F(ScrollListTest, AHorizontalListScrollsAlongMinusX) {
    ScrollRectEx* scroll = MakeList(false);
    scroll->FillCells();
    EXPECT_NEAR(content->Size().x, 3980, kEps);
    // Cell 1 starts at 20 and is 40 wide, so its centre is at 40; x grows along the list, unlike y
    // in a vertical one.
    EXPECT_NEAR(scroll->LiveCell(1)->CellObject()->transform().localPosition().x, 40, kEps);
    scroll->ScrollByOffset(100, 0);
    EXPECT_NEAR(content->transform().localPosition().x, -100, kEps);
    // Offset 100 lies in cell 2 (60 to 120); the view's far edge, 300, is first passed by cell 8 (300 to 360).
    EXPECT_EQ(LiveIndices(*scroll), Range(1, 9));
}

TEST_F(ScrollListTest, APoolKeepsRemovedCellsInactiveUnderTheViewAndReusesThem) {
    ScrollRectEx* scroll = MakeList(true, true);
    scroll->FillCells();
    const std::uint64_t first = created[0];
    scroll->SetContentPosition({0, 60});
    EXPECT_EQ(created.size(), 8u) << "cell 0 went to the pool before 7 and 8 were added, so one was reused";
    EXPECT_EQ(scroll->PooledCellCount(), 0);
    EXPECT_TRUE(world.IsAlive(first));
    // Cell 7 is bound first and takes the object that cell 0 just gave up; only cell 8 needs a new
    // one, the eighth.
    EXPECT_EQ(scroll->LiveCell(7)->CellObject()->id(), first);
    // Back at the top 8 and 7 leave (in that order) and 0 takes the last one in, so 8's object waits.
    scroll->SetContentPosition({0, 0});
    EXPECT_EQ(scroll->PooledCellCount(), 1);
    EXPECT_EQ(scroll->LiveCell(0)->CellObject()->id(), first);
    EXPECT_EQ(created.size(), 8u);
    // The eighth object was made for cell 8. It is looked up by id, which finds it although it is
    // inactive.
    engine::GameObject* pooled = world.FindById(created[7]);
    ASSERT_NE(pooled, nullptr);
    EXPECT_FALSE(pooled->activeSelf());
    EXPECT_EQ(pooled->transform().parent(), &scroll->transform());

    // Filling again forgets the pool without destroying its cells.
    scroll->FillCells();
    EXPECT_EQ(scroll->PooledCellCount(), 0);
    EXPECT_TRUE(world.IsAlive(created[7]));
    EXPECT_EQ(LiveIndices(*scroll), Range(0, 6));
}

TEST_F(ScrollListTest, FillingWithoutADelegateOrWithBothAxesOnLogsAndChangesNothing) {
    ScrollRectEx* scroll = MakeList(true);
    scroll->ScrollRectDelegate = nullptr;
    scroll->FillCells();
    // The log is not cleared between the two attempts, so the second error is expected at index 1.
    ASSERT_EQ(logs.errors.size(), 1u);
    EXPECT_EQ(logs.errors[0], ScrollRectEx::kNoDelegateError);
    scroll->ScrollRectDelegate = this;
    scroll->horizontal = true;
    scroll->FillCells();
    ASSERT_EQ(logs.errors.size(), 2u);
    EXPECT_EQ(logs.errors[1], "only vertical or horizontal!");
    EXPECT_TRUE(scroll->CellInfos().empty());
    EXPECT_TRUE(created.empty());
    // The list was never filled, so this also shows that a refresh copes with having no cells.
    scroll->RefreshCells();  // nothing to refresh
    EXPECT_EQ(scroll->LiveCellCount(), 0);
}

TEST_F(ScrollListTest, ADisabledListStopsFollowingTheScrollPosition) {
    ScrollRectEx* scroll = MakeList(true);
    scroll->FillCells();
    scroll->gameObject().SetActive(false);
    scroll->SetContentPosition({0, 60});
    EXPECT_EQ(LiveIndices(*scroll), Range(0, 6));
    scroll->gameObject().SetActive(true);
    // 61 differs from the position set while the list was inactive, yet gives the same range as 60
    // would: it lies in cell 2, and the far edge, 261, in cell 7.
    scroll->SetContentPosition({0, 61});
    EXPECT_EQ(LiveIndices(*scroll), Range(1, 8));
}

TEST_F(ScrollListTest, RangesOfCellsAreAddedUpwardsAndRemovedDownwards) {
    ScrollRectEx* scroll = MakeList(true);
    cellCount = 20;
    scroll->FillCells();
    journal.clear();
    // The higher index comes first in both calls, though removing runs down from it and adding
    // runs up to it.
    scroll->RemoveCellRange(6, 4);
    scroll->AddCellRange(5, 4);
    EXPECT_EQ(journal, (std::vector<std::string>{"unbind 6", "unbind 5", "unbind 4", "bind 4", "bind 5"}));
    logs.Clear();
    // At this point cells 0 to 5 are live, so 4 is already shown and 6 is not.
    scroll->AddCellRange(4, 4);
    scroll->RemoveCellRange(6, 6);
    EXPECT_EQ(logs.errors.size(), 2u) << "a cell shown twice or removed when not shown only logs";
}

// --- edge insets ---

TEST_F(ScrollListTest, EdgeInsetsMoveOneEdgeOfAStretchedRect) {
    engine::GameObject* parent = AddRect(canvasObject, "Frame", {200, 200}, {0.5f, 0.5f}, {0.5f, 0.5f});
    engine::RectTransform* rect = AddRect(parent, "Inset", {0, 0}, {0, 0}, {1, 1})->rectTransform();
    // The frame spans -100 to 100 on both axes of the canvas, and each inset pulls its edge
    // inwards: left to -90, right to 80, top to 70 and bottom to -60.
    RectEdgeExtensions::SetLeft(*rect, 10);
    RectEdgeExtensions::SetRight(*rect, 20);
    RectEdgeExtensions::SetTop(*rect, 30);
    RectEdgeExtensions::SetBottom(*rect, 40);
    const engine::Rect bounds = rect->CanvasRect();
    EXPECT_NEAR(bounds.x, -90, kEps);
    EXPECT_NEAR(bounds.xMax(), 80, kEps);
    EXPECT_NEAR(bounds.y, -60, kEps);
    EXPECT_NEAR(bounds.yMax(), 70, kEps);
    // An inset is set, not added, so 0 puts the left edge back on the frame at -100.
    RectEdgeExtensions::SetLeft(*rect, 0);
    EXPECT_NEAR(rect->CanvasRect().x, -100, kEps);
    EXPECT_NEAR(rect->CanvasRect().xMax(), 80, kEps) << "the other edges stay";
}

// --- scene data ---

TEST(ScrollListData, TheListCanBeNamedInSceneDataAndCopiedFromATemplate) {
    // The registry knows the type name only after this call. No world is needed, as the component
    // is made on its own and owned by the unique_ptr.
    RegisterFrameworkComponents();
    ASSERT_TRUE(engine::ComponentRegistry::Has("ScrollRectEx"));
    std::unique_ptr<engine::Component> made = engine::ComponentRegistry::Create("ScrollRectEx");
    auto* scroll = dynamic_cast<ScrollRectEx*>(made.get());
    ASSERT_NE(scroll, nullptr);
    // The key in the data is "content", while the value ends up in contentPath.
    scroll->Load(nlohmann::json{{"EnableObjectPool", true}, {"horizontal", false}, {"content", "Viewport/Content"}});
    EXPECT_TRUE(scroll->EnableObjectPool);
    EXPECT_FALSE(scroll->horizontal);
    EXPECT_EQ(scroll->contentPath, "Viewport/Content");
    // The clone is owned separately and comes back as the base type, so the cast below checks that
    // the copy kept its full type.
    std::unique_ptr<engine::Component> copy = scroll->Clone();
    auto* copied = dynamic_cast<ScrollRectEx*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->EnableObjectPool);
    EXPECT_EQ(std::string(copied->TypeName()), "ScrollRectEx");
}

}  // namespace
}  // namespace nuvel
