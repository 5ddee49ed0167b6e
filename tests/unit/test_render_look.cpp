// How materials look: their styles as read from materials.json, the shaded tiles and panels the world
// pass draws from them, and the clear's breaking tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/world.h"
#include "test_support.h"

namespace engine {
namespace {

using test_support::LogCapture;
using test_support::TempFolder;

// Rounds to the nearest step instead of truncating, so a channel stored as 200 / 255.0f reads back
// as 200 even when the float product lands just below it.
int Byte(float channel) { return static_cast<int>(std::lround(channel * 255)); }

std::string Describe(Color c) {
    return "(" + std::to_string(Byte(c.r)) + ", " + std::to_string(Byte(c.g)) + ", " + std::to_string(Byte(c.b)) + ")";
}

// Plain unweighted sum that ignores alpha, running from 0 to 3 for channels in 0..1. kOrange gives
// (200 + 100 + 40) / 255, about 1.33.
float Brightness(Color c) { return c.r + c.g + c.b; }

// --- materials.json ---

class MaterialLookTest : public ::testing::Test {
protected:
    void Materials(const std::string& json) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the root is set and anything can read it.
        std::ofstream(folder_ / "materials.json") << json;
        Resources::SetRoot(folder_.path().string());
    }

private:
    World world_;  // reads its resources while the fixture lives
    TempFolder folder_;
};

TEST_F(MaterialLookTest, AMaterialNamesItsStyleGradientAndCorner) {
    LogCapture log;
    Materials(R"({
      "Body": {"color": "#d9771c", "style": "Tile"},
      "Top": {"color": "#ffae45", "style": "Face", "corner": 0.2},
      "Cell": {"color": "#17224f", "style": "Sunken"},
      "Board": {"color": "#0a1233", "style": "Panel", "bottom": "#000000"},
      "Sky": {"color": "#22347a", "bottom": "#070d2c"},
      "Plain": "#ff0000",
      "Odd": {"color": "#ffffff", "style": "Glossy"},
      "Sharp": {"color": "#ffffff", "style": "Rounded", "corner": 0.9}
    })");
    struct Case {
        const char* name;
        MaterialStyle style;
        bool gradient;
        float corner;
    };
    // Expected values after defaults: no style means Flat and no corner means 0.15. An unknown
    // style falls back to Flat, and Sharp's 0.9 falls back to 0.15 instead of being clamped to a
    // limit.
    const Case cases[] = {
        {"Body", MaterialStyle::Tile, false, 0.15f},   {"Top", MaterialStyle::Face, false, 0.2f},
        {"Cell", MaterialStyle::Sunken, false, 0.15f}, {"Board", MaterialStyle::Panel, true, 0.15f},
        {"Sky", MaterialStyle::Flat, true, 0.15f},     {"Plain", MaterialStyle::Flat, false, 0.15f},
        {"Odd", MaterialStyle::Flat, false, 0.15f},    {"Sharp", MaterialStyle::Rounded, false, 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Material* material = Resources::LoadMaterial(std::string("Material/") + c.name);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->style, c.style);
        EXPECT_EQ(material->gradient, c.gradient);
        EXPECT_FLOAT_EQ(material->corner, c.corner);
    }
    // The hex pairs 07, 0d and 2c are 7, 13 and 44. The comparison is exact, so the loader has to
    // arrive at the same floats as dividing by 255.
    EXPECT_EQ(Resources::LoadMaterial("Material/Sky")->bottom, (Color{7 / 255.0f, 13 / 255.0f, 44 / 255.0f, 1}));
    // The unknown style and the corner out of range are each one logged line; both materials still load.
    ASSERT_EQ(log.errors.size(), 2u);
    EXPECT_NE(log.errors[0].find("Odd"), std::string::npos) << log.errors[0];
    EXPECT_NE(log.errors[1].find("Sharp"), std::string::npos) << log.errors[1];
}

// --- drawn looks ---

// A 90 x 160 screen at 16 pixels per world unit; a look is one 5-unit square in the middle, x 5..85, y 40..120.
class ShadedLookTest : public ::testing::Test {
protected:
    // An orthographic size of 5 is half the view's height, so 10 units fill 160 pixels, which is
    // where 16 pixels per unit comes from. A failed assertion here keeps the test body from
    // running with a null renderer.
    void SetUp() override {
        renderer = Renderer2D::Offscreen(90, 160);
        ASSERT_NE(renderer, nullptr);
        GameObject* eye = world.CreateObject("Camera");
        eye->transform().SetLocalPosition({0, 0, -10});
        eye->AddComponent<Camera>()->orthographicSize = 5;
    }
    // The screen size is static state that outlives the fixture, so a fixed size is put back for
    // whichever test runs next in the process.
    void TearDown() override { Screen::SetSize(640, 1136); }

    // The one look on the screen: the last one goes.
    GameObject* Look(MaterialStyle style, Color color, float turn = 0) {
        // Destroyed at once because no test here steps the world between looks; the old square
        // must be gone before the next draw.
        if (look) DestroyImmediate(look);
        Material& material = materials.emplace_back();
        material.name = "look";
        material.color = color;
        material.style = style;
        GameObject* object = world.CreateObject("look");
        object->transform().SetLocalScale({5, 5, 1});
        object->transform().SetLocalRotation(Quaternion::Euler({0, 0, turn}));
        object->AddComponent<MeshRenderer>()->material = &material;
        return look = object;
    }
    // Draws the whole world again on each call, so a change to a material or object shows in the
    // very next read. Rows count from the top: y 41 is near the square's upper edge and y 118 near
    // its lower one.
    Color Pixel(int x, int y) {
        renderer->Draw(world);
        return renderer->ReadFrame().At(x, y);
    }

    std::unique_ptr<Renderer2D> renderer;
    World world;
    GameObject* look = nullptr;
    // A deque because emplace_back leaves earlier elements where they are; the mesh renderers hold
    // plain pointers to these materials.
    std::deque<Material> materials;
};

constexpr Color kOrange{200 / 255.0f, 100 / 255.0f, 40 / 255.0f, 1};

// Same hue: the channels keep their proportions within a few percent.
void ExpectSameHue(Color a, Color b) {
    // Dividing by red cancels a common shading factor: kOrange gives 0.5 and 0.2 however dark it
    // is drawn. Red must not be zero in either colour.
    EXPECT_NEAR(a.g / a.r, b.g / b.r, 0.06) << Describe(a) << " vs " << Describe(b);
    EXPECT_NEAR(a.b / a.r, b.b / b.r, 0.06) << Describe(a) << " vs " << Describe(b);
}

TEST_F(ShadedLookTest, ATileIsRoundedWithADarkerLowerEdgeOfItsOwnHueWhicheverWayItIsTurned) {
    // Quarter turns leave the square covering the same pixels, so the same points can be read each
    // time. The dark edge must stay at the bottom of the screen and not turn with the object.
    for (const float turn : {0.0f, 90.0f, 180.0f, 270.0f}) {
        SCOPED_TRACE("turned " + std::to_string(static_cast<int>(turn)));
        Look(MaterialStyle::Tile, kOrange, turn);
        const Color middle = Pixel(45, 75);
        // Three pixels inside the lower edge at y 120.
        const Color lowerEdge = Pixel(45, 117);
        EXPECT_NEAR(Byte(middle.r), 200, 16) << Describe(middle);
        EXPECT_LT(Brightness(lowerEdge), 0.85f * Brightness(middle)) << Describe(lowerEdge) << " under " << Describe(middle);
        ExpectSameHue(lowerEdge, middle);
        // The corners are cut round: the pixel just inside the square's corner is the background.
        EXPECT_EQ(Pixel(6, 41), Pixel(0, 0)) << Describe(Pixel(6, 41));
        EXPECT_EQ(Pixel(84, 119), Pixel(0, 0)) << Describe(Pixel(84, 119));
    }
}

TEST_F(ShadedLookTest, EachStyleShadesItsOwnPartLighterOrDarkerThanItsMiddle) {
    struct Case {
        const char* name;
        MaterialStyle style;
        int x, y;      // the part
        bool lighter;  // than the middle (45, 85)
    };
    // The square's top row is y 40 and its left column x 5, so the face's highlights are sampled 8
    // pixels in, the sunken shadow 3 pixels in and the panel's rim on the very first row.
    const Case cases[] = {
        {"a face's highlight along its top", MaterialStyle::Face, 40, 48, true},
        {"a face's highlight down its left", MaterialStyle::Face, 13, 70, true},
        {"a face lighter at its top than its foot", MaterialStyle::Face, 60, 58, true},
        {"a sunken cell's shadow under its upper lip", MaterialStyle::Sunken, 45, 43, false},
        {"a panel's rim light", MaterialStyle::Panel, 45, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Look(c.style, kOrange);
        const Color middle = Pixel(45, 85);
        const Color part = Pixel(c.x, c.y);
        if (c.lighter)
            EXPECT_GT(Brightness(part), Brightness(middle) + 0.06f) << Describe(part) << " vs " << Describe(middle);
        else
            EXPECT_LT(Brightness(part), Brightness(middle) - 0.06f) << Describe(part) << " vs " << Describe(middle);
    }
}

TEST_F(ShadedLookTest, AGradientRunsFromTheColourAtTheTopToTheBottomColour) {
    GameObject* sky = Look(MaterialStyle::Flat, {1, 0, 0, 1});
    // This is the same object that Look stored in materials, so editing it here changes the next
    // draw.
    Material* material = sky->GetComponent<MeshRenderer>()->material;
    material->gradient = true;
    material->bottom = {0, 0, 1, 1};
    // Sampled just inside each end: a linear blend over 80 rows is about 98% of the end colour
    // there, so the 0.9 limits leave some slack.
    const Color top = Pixel(45, 41), bottom = Pixel(45, 118);
    EXPECT_GT(top.r, 0.9f) << Describe(top);
    EXPECT_GT(bottom.b, 0.9f) << Describe(bottom);
    // Flat keeps the square's corners.
    EXPECT_GT(Pixel(5, 40).r, 0.9f) << Describe(Pixel(5, 40));
}

// --- particles that leave the game's random source alone ---

TEST(ParticleLook, ASeededBurstDrawsNothingFromTheGamesRandomSourceAndAnUnseededOneDoes) {
    World world;
    // Reseeding first means the returned draw equals the untouched one only if the burst consumed
    // nothing in between. A burst seed of 0 counts as unseeded.
    const auto nextDrawAfterBurst = [&world](std::uint32_t seed) {
        Random::Seed(77);
        auto* burst = world.CreateObject("burst")->AddComponent<ParticleSystem>();
        burst->Stop(true);
        burst->burstCount = 6;
        burst->speedSpread = 0.5f;
        burst->randomSeed = seed;
        burst->Play();
        return Random::Next();
    };
    Random::Seed(77);
    const std::uint32_t untouched = Random::Next();
    EXPECT_EQ(nextDrawAfterBurst(9), untouched);
    EXPECT_NE(nextDrawAfterBurst(0), untouched);
}

TEST(ParticleLook, APieceShrinksAndFadesOverItsLifeWhenAskedTo) {
    World world;
    auto* system = world.CreateObject("pieces")->AddComponent<ParticleSystem>();
    // A fraction of the piece's own size, not a size in units. At half its life the piece is at
    // 0.75 of 2, which is 1.5, and its alpha is half of 0.8, which is 0.4.
    system->endSize = 0.5f;
    system->fadeOut = true;
    Particle piece;
    piece.size = 2;
    piece.color = {1, 0.5f, 0, 0.8f};
    piece.lifetime = 1;
    piece.age = 0.5f;
    EXPECT_FLOAT_EQ(system->SizeOf(piece), 1.5f);
    EXPECT_FLOAT_EQ(system->ColorOf(piece).a, 0.4f);
    EXPECT_FLOAT_EQ(system->ColorOf(piece).r, 1);
    system->endSize = 1;
    system->fadeOut = false;
    EXPECT_FLOAT_EQ(system->SizeOf(piece), 2);
    EXPECT_FLOAT_EQ(system->ColorOf(piece).a, 0.8f);
}

TEST(ParticleLook, ABrokenTileFlashesThrowsPiecesOfItsColourDownwardsAndRemovesItself) {
    World world;
    // Notes the first number after seed 5, then seeds again so the burst starts from the same
    // point. The last check draws that number again, so a draw taken during the steps would show
    // up too.
    Random::Seed(5);
    const std::uint32_t untouched = Random::Next();
    Random::Seed(5);
    const Color orange{1, 0.6f, 0.2f, 1};
    GameObject* burst = BreakTile(world, {2, 3, 0}, 1, orange, nullptr, 10, 1234);
    ASSERT_NE(burst, nullptr);
    // Kept because the burst deletes itself later; after that its pointer must not be used, while
    // the id can still be asked about.
    const std::uint64_t id = burst->id();
    EXPECT_EQ(burst->layer(), 10);
    auto* pieces = burst->GetComponent<ParticleSystem>();
    ASSERT_NE(pieces, nullptr);
    // Without this, the colour loop below would pass on an empty list.
    ASSERT_FALSE(pieces->particles().empty());
    for (const Particle& piece : pieces->particles()) EXPECT_EQ(piece.color, orange);
    const auto* flash = burst->transform().GetChild(0)->gameObject().GetComponent<SpriteRenderer>();
    ASSERT_NE(flash, nullptr);
    EXPECT_GT(Brightness(flash->color), Brightness(orange)) << "the flash is brighter than the tile";
    // Twelve steps make 0.2 seconds, with the flash and the pieces still in place to be read.
    for (int i = 0; i < 12; ++i) world.Step(1.0 / 60);
    float lowest = 3;
    for (const Particle& piece : pieces->particles()) lowest = std::min(lowest, piece.position.y);
    EXPECT_LT(flash->color.a, 0.7f) << "the flash fades";
    for (int i = 0; i < 12; ++i) world.Step(1.0 / 60);
    // Starts at the burst's own height, as lowest did. If the pieces were already gone it would
    // stay at 3 and the comparison would fail, so this also shows they last 0.4 seconds.
    float lowestLater = 3;
    for (const Particle& piece : pieces->particles()) lowestLater = std::min(lowestLater, piece.position.y);
    EXPECT_LT(lowestLater, lowest) << "the pieces fall";
    // Allows 30 more steps, so the burst must be gone within 54 steps, or 0.9 seconds, of
    // breaking.
    for (int i = 0; i < 30 && world.IsAlive(id); ++i) world.Step(1.0 / 60);
    EXPECT_FALSE(world.IsAlive(id));
    EXPECT_EQ(Random::Next(), untouched) << "the burst took nothing from the game's random source";
}

}  // namespace
}  // namespace engine
