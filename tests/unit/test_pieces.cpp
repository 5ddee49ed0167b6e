/*
 * Checks the piece, grid cell and lock templates against the shape table and against values worked
 * out again from the loaded cells. The fixture registers the component types, points Resources at
 * the asset folder and collects logged errors, and its tests then load templates by name.
 * CellPositions feeds MeasuredOffsets and Turned, which give the same cells as rounded offsets or
 * as quarter turns, so stored symmetry, heights and shadow widths can be compared with the
 * geometry. The tests outside the fixture read the JSON files directly, run the generator script
 * with --check, or call Load on components with good and bad data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/block_prop.h"
#include "board/board_components.h"
#include "board/grid.h"
#include "platform/component_registry.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "piece_shapes.h"

namespace {

using engine::GameObject;
using engine::Resources;
using engine::Transform;

using piece_shapes::kShapes;


// Cell centres relative to the root, read from the loaded tree.
std::vector<std::pair<float, float>> CellPositions(const GameObject& piece) {
    std::vector<std::pair<float, float>> out;
    // Child 0 of the root holds the cells and child 1 the shadow, so the order of the children
    // matters here. The result keeps the cell order, the same order that starpos and centerpos
    // index.
    const Transform* cells = piece.transform().GetChild(0);
    for (int i = 0; i < cells->childCount(); ++i) {
        const engine::Vector3 p = cells->GetChild(i)->position();
        out.emplace_back(p.x, p.y);
    }
    return out;
}

// Offsets from cell 0, each part rounded to the nearest integer, halves to even.
std::vector<rules::CellOffset> MeasuredOffsets(const GameObject& piece) {
    const auto positions = CellPositions(piece);
    std::vector<rules::CellOffset> out;
    // Subtracting cell 0 cancels the shift from centring: a bar at -1.5, -0.5, 0.5, 1.5 gives 0,
    // 1, 2, 3. positions[0] is read only inside the loop, so a piece without cells yields an empty
    // list.
    for (const auto& [x, y] : positions)
        out.push_back({static_cast<int>(std::nearbyint(x - positions[0].first)),
                       static_cast<int>(std::nearbyint(y - positions[0].second))});
    return out;
}

// Positions doubled so half cells compare exactly, turned k quarter turns clockwise about the root.
std::vector<std::pair<int, int>> Turned(const GameObject& piece, int k) {
    std::vector<std::pair<int, int>> out;
    for (const auto& [x, y] : CellPositions(piece)) {
        int px = static_cast<int>(std::lround(2 * x));
        int py = static_cast<int>(std::lround(2 * y));
        for (int i = 0; i < k; ++i) {
            // One clockwise quarter turn maps (x, y) to (y, -x). The old py is kept in nx before
            // it is overwritten. A cell at (1.5, 0) is doubled to (3, 0) and goes to (0, -3).
            const int nx = py;
            py = -px;
            px = nx;
        }
        out.emplace_back(px, py);
    }
    // Sorting drops the cell order, so two turns compare equal when they cover the same places,
    // even if different cells fill them.
    std::sort(out.begin(), out.end());
    return out;
}

// A file that cannot be opened gives an empty string, not an error. The JSON parse in the callers
// then yields a discarded value, which they assert against.
std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class PieceTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration and the asset root come first, because the tests load templates as soon as
        // SetUp returns.
        engine::RegisterEngineComponents();
        RegisterBoardComponents();
        Resources::SetRoot(BREVORA_SOURCE_DIR "/assets");
        // The handler captures this, so TearDown has to unsubscribe it; a message logged after the
        // fixture is gone would otherwise write into a dead object.
        token_ = engine::Log::Subscribe([this](const engine::LogMessage& m) {
            if (m.level == engine::LogLevel::Error) errors_.push_back(m.text);
        });
    }
    void TearDown() override { engine::Log::Unsubscribe(token_); }

    // Returns a reference so that tests need no null check. A missing template throws instead,
    // which GoogleTest by default reports as a failure of the running test.
    const GameObject& Piece(int number) {
        const GameObject* piece = Resources::LoadTemplate("Prefabs/" + std::to_string(number));
        if (!piece) throw std::runtime_error("template " + std::to_string(number) + " missing");
        return *piece;
    }
    // Needs a piece that carries a BlockProp, as the pointer is dereferenced without a check;
    // EveryTemplateLoadsWithItsLayout asserts that each piece has one.
    static const BlockProp& Prop(const GameObject& piece) { return *piece.GetComponent<BlockProp>(); }

    engine::World world;  // loads the templates into its own store
    std::vector<std::string> errors_;
    int token_ = 0;
};

TEST_F(PieceTemplates, EveryTemplateLoadsWithItsLayout) {
    for (const auto& [number, shape] : kShapes) {
        SCOPED_TRACE("piece " + std::to_string(number));
        // Loaded directly and not through Piece, so a missing template ends the test with a traced
        // assertion instead of an exception.
        const GameObject* piece = Resources::LoadTemplate("Prefabs/" + std::to_string(number));
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->name(), std::to_string(number));
        ASSERT_NE(piece->GetComponent<BlockProp>(), nullptr);
        EXPECT_EQ(piece->layer(), 10);
        // An ASSERT, because the GetChild calls below need both children to exist.
        ASSERT_EQ(piece->transform().childCount(), 2);
        const Transform* cells = piece->transform().GetChild(0);
        const Transform* shadow = piece->transform().GetChild(1);
        EXPECT_EQ(cells->gameObject().name(), "cells");
        EXPECT_EQ(shadow->gameObject().name(), "shadow");
        EXPECT_FALSE(shadow->gameObject().activeSelf()) << "the own shadow shows only while dragged";
        // Each '#' in the shape text stands for one cell, so this count is what both the cells and
        // the shadow must have as children.
        const int count = static_cast<int>(std::count(shape.begin(), shape.end(), '#'));
        ASSERT_EQ(cells->childCount(), count);
        EXPECT_EQ(shadow->childCount(), count);
        for (int i = 0; i < count; ++i) {
            const Transform* cell = cells->GetChild(i);
            EXPECT_EQ(cell->gameObject().layer(), 10);
            ASSERT_GE(cell->childCount(), 1);
            EXPECT_EQ(cell->GetChild(0)->gameObject().name(), "top");
            EXPECT_EQ(cell->GetChild(0)->gameObject().layer(), 10);
            EXPECT_LT(cell->GetChild(0)->localPosition().z, cell->localPosition().z) << "top face nearer";
        }
        // -1 cannot be a cell index, so a template starts with no star cell chosen.
        EXPECT_EQ(Prop(*piece).starpos, -1);
        EXPECT_FALSE(Prop(*piece).isstar);
    }
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(PieceTemplates, CellOffsetsMatchTheShapes) {
    // The comparison includes the order: the template's cells must be listed in the same order as
    // the offsets from the shape, or an index such as centerpos would mean another cell.
    for (const auto& [number, shape] : kShapes)
        EXPECT_EQ(MeasuredOffsets(Piece(number)), piece_shapes::Offsets(shape)) << "piece " << number;
}

TEST_F(PieceTemplates, RootSitsAtTheCentreOfTheBox) {
    for (const auto& [number, shape] : kShapes) {
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const auto& [x, y] : CellPositions(Piece(number))) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        // The middle of the box is (min + max) / 2, so a zero sum puts it on the root; a bar of
        // four gives -1.5 + 1.5 = 0. This is the middle of the box and not the mean of the cells,
        // so uneven shapes pass as well.
        EXPECT_FLOAT_EQ(minX + maxX, 0.0f) << "piece " << number;
        EXPECT_FLOAT_EQ(minY + maxY, 0.0f) << "piece " << number;
    }
}

TEST_F(PieceTemplates, RotationPairsOfKnownPieces) {
    struct Case {
        int number, repeat, rotation;
    };
    // The pairs come in three kinds: 4 and 0 for a piece that looks the same after each quarter
    // turn, 2 and 2 for one that repeats after a half turn, and 0 and 4 for one with four
    // different looks.
    const Case cases[] = {{1, 4, 0},  {12, 4, 0}, {25, 4, 0}, {30, 4, 0}, {4, 2, 2},  {10, 2, 2},
                          {26, 2, 2}, {13, 2, 2}, {33, 2, 2}, {34, 2, 2}, {6, 0, 4},  {15, 0, 4},
                          {31, 0, 4}, {32, 0, 4}};
    for (const Case& c : cases) {
        const BlockProp& prop = Prop(Piece(c.number));
        EXPECT_EQ(prop.RepeatNumber(), c.repeat) << "piece " << c.number;
        EXPECT_EQ(prop.RotationCount(), c.rotation) << "piece " << c.number;
        // A star on the centre cell stays in place when the piece turns, so it cannot change the
        // symmetry and its pair equals the one without a star.
        EXPECT_EQ(prop.center_star_repeat_num, prop.none_star_repeat_num) << "piece " << c.number;
        EXPECT_EQ(prop.center_star_rotation_num, prop.none_star_rotation_num) << "piece " << c.number;
    }
}

TEST_F(PieceTemplates, StarOnTheCentreKeepsThePairElsewhereAllowsTurning) {
    struct Case {
        int number, starpos, repeat, rotation;
    };
    // In piece 4 the centre is cell 1. A star there keeps the pair 2 and 2, while a star on cell 2
    // changes ends with a half turn, so no turn repeats and the pair becomes 0 and 4.
    const Case cases[] = {
        {25, 4, 4, 0},  // centre of the square: it still never turns
        {25, 0, 0, 4},  // a corner star makes every turn different
        {4, 1, 2, 2},   {4, 2, 0, 4}, {30, 2, 4, 0}, {30, 0, 0, 4},
        {12, 0, 0, 4},  // no centre cell: any star is elsewhere
        {1, 0, 4, 0},
    };
    for (const Case& c : cases) {
        // A copy, because the star is changed below and the loaded template is const and used by
        // other lookups.
        BlockProp prop = Prop(Piece(c.number));
        prop.isstar = true;
        prop.starpos = c.starpos;
        // Piece 12 has no cell on the root, so its centerpos is -1 and a star on cell 0 cannot
        // match it.
        EXPECT_EQ(prop.StarOnCentre(), c.starpos == prop.centerpos) << c.number;
        EXPECT_EQ(prop.RepeatNumber(), c.repeat) << "piece " << c.number << " star " << c.starpos;
        EXPECT_EQ(prop.RotationCount(), c.rotation) << "piece " << c.number << " star " << c.starpos;
        // starpos still holds the case's cell here, so the next check shows that clearing isstar
        // is enough to get the starless value back.
        prop.isstar = false;
        EXPECT_EQ(prop.RepeatNumber(), prop.none_star_repeat_num);
    }
}

// The values each follow from the cells; checked here from the loaded positions, not from the shapes.
TEST_F(PieceTemplates, ValuesFollowFromTheCells) {
    for (const auto& [number, shape] : kShapes) {
        SCOPED_TRACE("piece " + std::to_string(number));
        const GameObject& piece = Piece(number);
        const BlockProp& prop = Prop(piece);
        const auto positions = CellPositions(piece);

        // Stays -1 when no cell lies on the root. The comparison below has no tolerance, so a
        // centre cell must land exactly on zero.
        int centre = -1;
        for (std::size_t i = 0; i < positions.size(); ++i)
            if (positions[i].first == 0.0f && positions[i].second == 0.0f) centre = static_cast<int>(i);
        EXPECT_EQ(prop.centerpos, centre);

        // The set keeps one entry for each different look over the four turns: one for a square,
        // two for a straight bar, four for a piece without symmetry.
        std::set<std::vector<std::pair<int, int>>> looks;
        for (int k = 0; k < 4; ++k) looks.insert(Turned(piece, k));
        const bool quarter = Turned(piece, 1) == Turned(piece, 0);
        const bool half = Turned(piece, 2) == Turned(piece, 0);
        // The quarter turn is tested first, since a piece that passes it also passes the half
        // turn; the other order would give 2 for a square.
        const int repeat = quarter ? 4 : half ? 2 : 0;
        EXPECT_EQ(prop.none_star_repeat_num, repeat);
        // A piece that looks the same in all turns has one look but stores 0, so that case is
        // singled out.
        EXPECT_EQ(prop.none_star_rotation_num, repeat == 4 ? 0 : static_cast<int>(looks.size()));
        EXPECT_EQ(prop.other_star_repeat_num, 0);
        EXPECT_NE(prop.other_star_rotation_num, 0);

        // The three lists are indexed by turn below, so their length is asserted before the loop.
        ASSERT_EQ(prop.rotateoffestY.size(), 4u);
        ASSERT_EQ(prop.rotateshade.size(), 4u);
        ASSERT_EQ(prop.rotateshadeoffsetX.size(), 4u);
        int gaps = 0;
        for (int k = 0; k < 4; ++k) {
            const auto turned = Turned(piece, k);
            int minY = 1 << 20, maxY = -(1 << 20);
            for (const auto& [x, y] : turned) {
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
            // Coordinates are doubled, so half the span is the distance between the outer cell
            // centres, and the 1 adds half a cell at each end. A lying bar of four gives 0 / 2 + 1
            // = 1 and then 0.5 + 0.3 = 0.8; standing, it gives 6 / 2 + 1 = 4 and then 2.3.
            const float height = static_cast<float>(maxY - minY) / 2 + 1;
            EXPECT_NEAR(prop.rotateoffestY[k], height / 2 + 0.3f, 1e-5) << "turn " << k;

            std::vector<int> bottom;
            for (const auto& [x, y] : turned)
                if (y == minY) bottom.push_back(x);
            const int first = *std::min_element(bottom.begin(), bottom.end());
            const int last = *std::max_element(bottom.begin(), bottom.end());
            // Width of the bottom row from its first to its last cell, holes included. A lying bar
            // of four runs from -3 to 3 in doubled units, so 6 / 2 + 1 = 4.
            EXPECT_EQ(prop.rotateshade[k], (last - first) / 2 + 1) << "turn " << k;
            // Halving undoes the doubling: the stored offset is the x of the leftmost bottom cell,
            // -3 / 2 = -1.5 for the lying bar.
            EXPECT_FLOAT_EQ(prop.rotateshadeoffsetX[k], first / 2.0f) << "turn " << k;
            const bool gap = static_cast<int>(bottom.size()) < prop.rotateshade[k];
            // A piece has a single speciashadeindex, so one with gaps in two turns would fail
            // here. Piece 31 in turn 2 spans 3 tiles with 2 cells, and first + 2 is the place one
            // tile right of the leftmost.
            if (gap) {
                ++gaps;
                EXPECT_TRUE(prop.isspeciashade);
                EXPECT_EQ(prop.speciashadeindex, k);
                EXPECT_EQ(std::count(bottom.begin(), bottom.end(), first + 2), 0) << "the gap is tile 1";
            }
        }
        if (gaps == 0) {
            EXPECT_FALSE(prop.isspeciashade);
        }
    }
}

TEST_F(PieceTemplates, KnownHeightsAndShadows) {
    const BlockProp& bar = Prop(Piece(13));
    // Fixed numbers instead of recomputed ones, so a mistake shared by the templates and the
    // formulas in ValuesFollowFromTheCells would still show.
    EXPECT_EQ(bar.rotateoffestY, (std::vector<float>{0.8f, 2.3f, 0.8f, 2.3f}));
    EXPECT_EQ(bar.rotateshade, (std::vector<int>{4, 1, 4, 1}));
    EXPECT_EQ(bar.rotateshadeoffsetX, (std::vector<float>{-1.5f, 0.0f, -1.5f, 0.0f}));

    const BlockProp& arch = Prop(Piece(31));
    EXPECT_EQ(arch.rotateshade, (std::vector<int>{3, 2, 3, 2}));
    EXPECT_EQ(arch.rotateshadeoffsetX, (std::vector<float>{-1.0f, -0.5f, -1.0f, -0.5f}));
    EXPECT_TRUE(arch.isspeciashade);
    EXPECT_EQ(arch.speciashadeindex, 2);

    const BlockProp& diagonal = Prop(Piece(34));
    EXPECT_EQ(diagonal.rotateshade, (std::vector<int>{1, 1, 1, 1}));
    // For a diagonal from (-1, 1) to (1, -1) the lowest cell is at x = 1. A quarter turn takes
    // these ends to (1, 1) and (-1, -1), so the lowest cell moves to x = -1.
    EXPECT_EQ(diagonal.rotateshadeoffsetX, (std::vector<float>{1.0f, -1.0f, 1.0f, -1.0f}));

    for (const auto& [number, shape] : kShapes)
        if (number != 31) {
            EXPECT_FALSE(Prop(Piece(number)).isspeciashade) << "piece " << number;
        }
}

TEST_F(PieceTemplates, InstancesCarryTheTemplateValues) {
    GameObject* slot = world.CreateObject("Area0");
    GameObject* copy = engine::Instantiate(Piece(19), &slot->transform());
    ASSERT_NE(copy, nullptr);
    // The copy's name gets "(Clone)" added, so a lookup by the plain template name does not match
    // it.
    EXPECT_EQ(copy->name(), "19(Clone)");
    const BlockProp* prop = copy->GetComponent<BlockProp>();
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->rotateoffestY, Prop(Piece(19)).rotateoffestY);
    EXPECT_EQ(prop->rotateshadeoffsetX, Prop(Piece(19)).rotateshadeoffsetX);
    EXPECT_EQ(prop->none_star_rotation_num, 4);
}

TEST_F(PieceTemplates, GridCellChildOrder) {
    const GameObject* cell = Resources::LoadTemplate("Prefabs/Grid");
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->name(), "Grid");
    EXPECT_EQ(cell->layer(), 10);
    ASSERT_NE(cell->GetComponent<Grid>(), nullptr);
    EXPECT_EQ(cell->GetComponent<Grid>()->gridblockdata, 0);
    const Transform& root = cell->transform();
    // Children are reached by index, so their order is part of the layout: projection is 0, block
    // is 1 and back is 2. Moving one in the prefab breaks the checks below.
    ASSERT_EQ(root.childCount(), 3);
    EXPECT_EQ(root.GetChild(0)->gameObject().name(), "projection");
    EXPECT_FALSE(root.GetChild(0)->gameObject().activeSelf());
    const Transform* block = root.GetChild(1);
    EXPECT_EQ(block->gameObject().name(), "block");
    EXPECT_FALSE(block->gameObject().activeSelf());
    // Two children exactly: a lock overlay is recognised as a third child.
    ASSERT_EQ(block->childCount(), 2);
    EXPECT_EQ(block->GetChild(0)->gameObject().name(), "body");
    ASSERT_EQ(block->GetChild(0)->childCount(), 1);
    EXPECT_EQ(block->GetChild(0)->GetChild(0)->gameObject().name(), "top");
    EXPECT_EQ(root.GetChild(2)->gameObject().name(), "back");
    EXPECT_TRUE(root.GetChild(2)->gameObject().activeSelf());

    for (const char* name : {"Prefabs/Lock", "Prefabs/DoubleLock"}) {
        const GameObject* lock = Resources::LoadTemplate(name);
        ASSERT_NE(lock, nullptr) << name;
        ASSERT_EQ(lock->transform().childCount(), 1);
        ASSERT_EQ(lock->transform().GetChild(0)->childCount(), 1) << "the lock top is the grandchild";
    }
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

// Materials by name, read from the files as written.
std::string MaterialOf(const nlohmann::json& node) {
    // Takes the first MeshRenderer. A node without components or without a renderer gives an empty
    // string, which then shows up as a mismatch with the expected name.
    for (const auto& component : node.value("components", nlohmann::json::array()))
        if (component.value("type", "") == "MeshRenderer") return component.value("material", "");
    return "";
}

TEST(PieceFiles, WrittenFormParsesAndNamesTheMaterials) {
    const std::string folder = BREVORA_SOURCE_DIR "/assets/prefabs/";
    for (const auto& [number, shape] : kShapes) {
        SCOPED_TRACE("piece " + std::to_string(number));
        // Exceptions are switched off for the parse, so broken or empty text gives a discarded
        // value and the test fails with the piece number in its trace.
        const auto piece = nlohmann::json::parse(ReadText(folder + std::to_string(number) + ".json"), nullptr, false);
        ASSERT_FALSE(piece.is_discarded());
        const auto& cells = piece["children"][0]["children"];
        const auto& shadow = piece["children"][1]["children"];
        // Equal sizes let one index walk both lists in the loop below.
        ASSERT_EQ(cells.size(), shadow.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(MaterialOf(cells[i]), "Material/UnderBlock");
            EXPECT_EQ(MaterialOf(cells[i]["children"][0]), "Material/UnderBlock 1");
            EXPECT_EQ(MaterialOf(shadow[i]), "Material/Shadow");
        }
        ASSERT_TRUE(piece["components"][0].is_object());
        EXPECT_EQ(piece["components"][0]["type"], "BlockProp");
    }
    const auto grid = nlohmann::json::parse(ReadText(folder + "Grid.json"), nullptr, false);
    ASSERT_FALSE(grid.is_discarded());
    EXPECT_EQ(MaterialOf(grid["children"][0]), "Material/Projection");
    EXPECT_EQ(MaterialOf(grid["children"][1]["children"][0]), "Material/UnderBlock");
    EXPECT_EQ(MaterialOf(grid["children"][1]["children"][0]["children"][0]), "Material/UnderBlock 1");
    EXPECT_EQ(MaterialOf(grid["children"][2]), "Material/Cell");
    // Both lock files follow one pattern: the outer node uses the material named after the file,
    // the node inside it the same name with " 1" added.
    for (const std::string name : {"Lock", "DoubleLock"}) {
        const auto lock = nlohmann::json::parse(ReadText(folder + name + ".json"), nullptr, false);
        ASSERT_FALSE(lock.is_discarded());
        EXPECT_EQ(MaterialOf(lock["children"][0]), "Material/" + name);
        EXPECT_EQ(MaterialOf(lock["children"][0]["children"][0]), "Material/" + name + " 1");
    }
}

TEST(PieceFiles, TemplatesAreWhatTheToolWrites) {
    // Without an interpreter the test is skipped, not failed. The output is thrown away, so only
    // the exit status counts.
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    // The single quotes keep a source path with spaces together as one argument.
    const std::string command = "python3 '" BREVORA_SOURCE_DIR "/tools/make_pieces.py' --check";
    EXPECT_EQ(std::system(command.c_str()), 0) << "run python3 tools/make_pieces.py";
}

TEST(BlockPropLoad, PerTurnListsNeedFourNumbers) {
    // There is no fixture here, so the test itself turns the echo back on and unsubscribes the
    // handler, which refers to the local errors counter.
    engine::Log::SetEcho(false);
    int errors = 0;
    const int token = engine::Log::Subscribe([&](const engine::LogMessage& m) {
        if (m.level == engine::LogLevel::Error) ++errors;
    });
    BlockProp prop;
    prop.Load(nlohmann::json{{"rotateoffestY", {1.3, 1.8, 1.3, 1.8}}, {"rotateshade", {3, 2, 3, 2}}, {"centerpos", 4}});
    EXPECT_EQ(prop.rotateoffestY, (std::vector<float>{1.3f, 1.8f, 1.3f, 1.8f}));
    EXPECT_EQ(prop.centerpos, 4);
    EXPECT_EQ(errors, 0);
    prop.Load(nlohmann::json{{"rotateoffestY", {0.8, 2.3, 0.8}}, {"rotateshade", {1, "two", 3, 4}},
                             {"rotateshadeoffsetX", "wide"}, {"starpos", "none"}});
    // Four entries above are wrong but three errors are expected: the three lists are a short one,
    // one with a text inside and a plain string, while starpos only has the wrong type.
    EXPECT_EQ(errors, 3);
    EXPECT_EQ(prop.rotateoffestY, (std::vector<float>{1.3f, 1.8f, 1.3f, 1.8f})) << "bad lists keep the values";
    EXPECT_EQ(prop.rotateshade, (std::vector<int>{3, 2, 3, 2}));
    EXPECT_EQ(prop.rotateshadeoffsetX.size(), 4u);
    // The first Load gave no starpos, so -1 is the initial value, kept through both calls.
    EXPECT_EQ(prop.starpos, -1);
    engine::Log::Unsubscribe(token);
    engine::Log::SetEcho(true);

    BlockProp fresh;
    EXPECT_EQ(fresh.rotateoffestY.size(), 4u) << "every turn state has a value before any template";
    EXPECT_TRUE(fresh.isusable);
    EXPECT_EQ(fresh.currotateindex, 0);
}

TEST(GridLoad, ReadsCodeAndStar) {
    Grid cell;
    cell.Load(nlohmann::json{{"gridblockdata", 3}, {"isstar", true}});
    EXPECT_EQ(cell.gridblockdata, 3);
    EXPECT_TRUE(cell.isstar);
    cell.Load(nlohmann::json{{"gridblockdata", "x"}});
    // The wrong type leaves the 3 from the first Load in place, so a bad entry does not reset the
    // code to 0.
    EXPECT_EQ(cell.gridblockdata, 3);
}

}  // namespace
