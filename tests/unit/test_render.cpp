/*
 * Draws small scenes with the 2D renderer and compares the resulting pixels with the colours the
 * scene should give. Most tests use a fixture that holds a 90 by 160 offscreen renderer, a world
 * and a camera; a test adds blocks or canvas images, draws, then samples points chosen from the
 * scale of 16 pixels per world unit or about 0.14 pixels per canvas unit. Colours are compared
 * with a tolerance, and anything not close to the clear colour counts as drawn. The screen size
 * and the resource root are shared by the whole process, so tests that change them put them back.
 * The first tests check the registry of drawable components and the letterbox arithmetic without
 * drawing.
 */
#include "platform/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <string>

#include "platform/camera.h"
#include "platform/draw_registry.h"
#include "platform/effects.h"
#include "platform/offscreen.h"
#include "platform/random.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "test_support.h"

namespace engine {
namespace {

using test_support::LogCapture;
using test_support::ScopedEnv;
using test_support::TempFolder;

// Scales the 0 to 1 channels to 0 to 255 and compares them one by one, so 0.5 becomes 128 and
// passes for 122 to 134 at the default tolerance. Alpha is not compared.
bool Near(Color c, int r, int g, int b, int tolerance = 6) {
    auto close = [&](float channel, int want) { return std::abs(static_cast<int>(std::lround(channel * 255)) - want) <= tolerance; };
    return close(c.r, r) && close(c.g, g) && close(c.b, b);
}

// Gives the colour in the same 0 to 255 scale the expectations use, so a failure message can be
// read against them directly.
std::string Describe(Color c) {
    return "(" + std::to_string(std::lround(c.r * 255)) + ", " + std::to_string(std::lround(c.g * 255)) + ", " +
           std::to_string(std::lround(c.b * 255)) + ")";
}

// Taken from the renderer's own constant, so the expectations follow when the background colour is
// changed.
const int kBgR = static_cast<int>(std::lround(Renderer2D::kBackground.r * 255));
const int kBgG = static_cast<int>(std::lround(Renderer2D::kBackground.g * 255));
const int kBgB = static_cast<int>(std::lround(Renderer2D::kBackground.b * 255));

// The tolerance is tighter than the default of Near, so that faint ink over the background still
// counts as drawn.
bool IsBackground(Color c) { return Near(c, kBgR, kBgG, kBgB, 2); }

// The folders are made first because an output stream does not create them. The stream is a
// temporary, so the file is flushed and closed before the function returns and can be read at
// once.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// The kinds an object has registered, in order: "Mesh Image Text | group".
std::string Registered(const World& world, const GameObject& object) {
    // A world may not have a registry yet; that reads the same as an object with nothing
    // registered.
    const DrawRegistry* registry = world.FindSystem<DrawRegistry>();
    if (!registry) return "";
    std::string out;
    const DrawnObject* entry = registry->Find(object);
    // Indexed by the numeric value of an item's kind, so the names must stay in the order of that
    // enumeration, and a new kind needs a name here.
    static const char* const kNames[] = {"Mesh", "Sprite", "Particles", "Image", "Text"};
    if (entry)
        for (const DrawItem& item : entry->items) out += std::string(out.empty() ? "" : " ") + kNames[static_cast<int>(item.kind)];
    // Canvases are looked up apart from the object's entry, so this comes before the return for a
    // missing entry. An object with only a canvas gives " | canvas".
    if (registry->CanvasOn(object)) out += " | canvas";
    if (!entry) return out;
    if (!entry->groups.empty()) out += " | group";
    // Both sorts of mask share one word, so a test cannot tell from this string which of them is
    // registered.
    if (!entry->masks.empty() || !entry->rectMasks.empty()) out += " | mask";
    return out;
}

TEST(DrawRegistry, ComponentsJoinTheirWorldWhenTheyWakeAndLeaveWhenDestroyed) {
    World world;
    GameObject* object = world.CreateObject("panel");
    object->SetActive(false);  // woken all the same: it may be shown later
    object->AddComponent<RectTransform>();
    auto* mesh = object->AddComponent<MeshRenderer>();
    object->AddComponent<CanvasGroup>();
    object->AddComponent<Image>();
    object->AddComponent<Text>();
    // The group was added between the mesh and the image but is listed apart, after the drawn
    // items.
    EXPECT_EQ(Registered(world, *object), "Mesh Image Text | group");
    object->RemoveComponent(mesh);
    EXPECT_EQ(Registered(world, *object), "Image Text | group");

    // A template is drawn only through its copies, each of which joins with its own components.
    GameObject prefab("prefab");
    // This object is built on its own rather than through a world, which is what makes it a
    // template here.
    prefab.AddComponent<SpriteRenderer>();
    prefab.AddComponent<RectMask2D>();
    GameObject* copy = Instantiate(prefab);
    EXPECT_EQ(Registered(world, prefab), "");
    EXPECT_EQ(Registered(world, *copy), "Sprite | mask");
    // Comparing addresses shows that the copy's item refers to the copy's own component and not to
    // the template's.
    EXPECT_EQ(&world.FindSystem<DrawRegistry>()->Find(*copy)->items[0].As<SpriteRenderer>(),
              copy->GetComponent<SpriteRenderer>());

    // A second world keeps its own registry.
    {
        World other;
        GameObject* canvas = other.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<ParticleSystem>();
        // The canvas was added before the particles; it still comes last because it is not one of
        // the entry's items.
        EXPECT_EQ(Registered(other, *canvas), "Particles | canvas");
        canvas->RemoveComponent(canvas->GetComponent<Canvas>());
        EXPECT_EQ(Registered(other, *canvas), "Particles");
        // The two are the panel and the copy in the first world; the canvas object of the other
        // world must not be counted here.
        EXPECT_EQ(world.FindSystem<DrawRegistry>()->objects().size(), 2u);
    }

    // Removal has to be immediate, since the registry is examined on the next lines without a step
    // of the world in between.
    DestroyImmediate(object);
    DestroyImmediate(copy);
    EXPECT_TRUE(world.FindSystem<DrawRegistry>()->objects().empty()) << "destroyed objects leave nothing behind";
}

// Checks the fitting as plain arithmetic: the size of a window goes in, and the centred rectangle
// for the game comes out.
TEST(Letterbox, TheGameScreenIsTheLargestAllowedShapeThatFits) {
    struct Case {
        int width, height;
        Viewport expected;
    };
    // The widest allowed shape is 640:1136 and the tallest is 9:21; a window between them is used
    // whole. For 1920x1080 the width is 1080 * 640 / 1136 = 608, and the bars are (1920 - 608) / 2
    // = 656 wide. For 900x3000 the height is 900 * 21 / 9 = 2100, which leaves 450 above and
    // below. An empty window must give an empty rectangle.
    const Case cases[] = {
        {90, 160, {0, 0, 90, 160}},
        {640, 1136, {0, 0, 640, 1136}},      // the reference shape itself
        {1080, 1920, {0, 0, 1080, 1920}},    // 9:16
        {900, 2100, {0, 0, 900, 2100}},      // 9:21
        {1080, 2000, {0, 0, 1080, 2000}},    // in between: the window's own shape
        {1920, 1080, {656, 0, 608, 1080}},   // landscape: bars at the sides
        {1000, 1000, {218, 0, 563, 1000}},
        {900, 3000, {0, 450, 900, 2100}},    // taller than 9:21: bars above and below
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Renderer2D::ComputeViewport(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

// Gives each test a fresh renderer and world with one camera looking at the origin. World blocks
// are placed in units of 16 pixels around the centre pixel (45, 80); canvas objects are sized in
// reference units.
class RenderTest : public ::testing::Test {
public:
    void SetUp() override {
        renderer = Renderer2D::Offscreen(90, 160);
        // A fatal failure here makes the framework skip the test body, so tests can use the
        // renderer without checking it.
        ASSERT_NE(renderer, nullptr);
        GameObject* eye = world.CreateObject("Camera");
        // The camera stands at z -10, so a block with a smaller z is nearer to it and one with a
        // larger z is farther away.
        eye->transform().SetLocalPosition({0, 0, -10});
        camera = eye->AddComponent<Camera>();
        camera->orthographicSize = 5;  // 16 pixels per world unit on a 160-pixel screen
    }
    // The renderer set the shared screen size to its own 90x160; later tests expect the reference
    // size again.
    void TearDown() override { Screen::SetSize(640, 1136); }

    // The mesh renderers are given a pointer to the stored material, so its address must hold for
    // the whole test.
    Material* NewMaterial(Color color, std::string icon = "") {
        materials.push_back({"test", color, std::move(icon)});
        return &materials.back();
    }
    // The size comes from the object's scale: the default of 2 units covers 32 pixels, 16 on
    // either side of the position. Under a scaled parent the two scales multiply.
    GameObject* Block(const std::string& name, Color color, Vector3 position, float scale = 2, Transform* parent = nullptr) {
        GameObject* object = world.CreateObject(name, parent);
        object->transform().SetLocalPosition(position);
        object->transform().SetLocalScale({scale, scale, 1});
        object->AddComponent<MeshRenderer>()->material = NewMaterial(color);
        return object;
    }
    // Draws before reading, so a change to the scene made just before the call is seen. Pixel rows
    // count from the top of the frame.
    Color Pixel(int x, int y) {
        renderer->Draw(world);
        return renderer->ReadFrame().At(x, y);
    }

    // Also remembers the canvas in the fixture. Calling it again replaces that pointer but leaves
    // the earlier canvas in the world.
    GameObject* MakeCanvas() {
        GameObject* root = world.CreateObject("Canvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
        return root;
    }
    // Sizes are in canvas units of about 90 / 640 pixels: 100 units are 14 pixels and 200 are 28.
    // With its anchors and position untouched, the rect is centred on its parent.
    GameObject* UiImage(Transform* parent, const std::string& name, Vector2 size, Color color = Color::white()) {
        GameObject* object = world.CreateObject(name, parent);
        object->AddComponent<RectTransform>()->sizeDelta = size;
        object->AddComponent<Image>()->color = color;
        return object;
    }

    // Members are destroyed in reverse order, so the world with its objects goes before the
    // renderer that drew them.
    std::unique_ptr<Renderer2D> renderer;
    World world;
    // This pointer and the canvas below do not own anything; the components belong to objects in
    // the world and end with them.
    Camera* camera = nullptr;
    Canvas* canvas = nullptr;
    // A deque keeps the addresses of its elements when more are pushed to the end, which the
    // pointers held by the mesh renderers rely on; a vector could move them.
    std::deque<Material> materials;
};

TEST_F(RenderTest, RendererOwnsTheScreenSizeAndMapsWindowPixels) {
    EXPECT_EQ(Screen::width(), 90);
    EXPECT_EQ(Screen::height(), 160);
    renderer->SetWindowSize(200, 160);
    // 160 pixels of height allow a game 90 wide, so the bars are (200 - 90) / 2 = 55 pixels each.
    EXPECT_EQ(renderer->viewport(), (Viewport{55, 0, 90, 160}));
    // Window rows count down from the top and screen positions count up from the bottom, so the
    // top edge of the window maps to y 160. The left bar is subtracted from x.
    EXPECT_EQ(renderer->WindowToScreen(55, 0), (Vector2{0, 160}));
    EXPECT_EQ(renderer->WindowToScreen(100, 80), (Vector2{45, 80}));
    EXPECT_LT(renderer->WindowToScreen(10, 10).x, 0) << "the bars are outside the game screen";
    Block("red", {1, 0, 0, 1}, {0, 0, 0});
    renderer->Draw(world);
    // The output is the whole window with its bars, unlike ReadFrame, which gives the game screen
    // alone.
    const FramePixels output = renderer->ReadOutput();
    ASSERT_EQ(output.width, 200);
    EXPECT_TRUE(Near(output.At(10, 80), 0, 0, 0, 0)) << "bars are black";
    // Column 100 is the bar of 55 plus the centre column 45.
    EXPECT_TRUE(Near(output.At(100, 80), 255, 0, 0)) << Describe(output.At(100, 80));
    // Column 60 is only 5 pixels inside the game screen: past the bar but clear of the block, so
    // it must show the clear colour and not the black of the bars.
    EXPECT_TRUE(IsBackground(output.At(60, 5)));
}

TEST_F(RenderTest, ABlockIsASquareAroundItsPositionThroughCameraZero) {
    Block("red", {1, 0, 0, 1}, {0, 0, 0});
    EXPECT_TRUE(Near(Pixel(45, 80), 255, 0, 0)) << Describe(Pixel(45, 80));
    EXPECT_TRUE(Near(Pixel(45 + 14, 80), 255, 0, 0));  // 2 units wide: 16 pixels either side
    EXPECT_TRUE(IsBackground(Pixel(45 + 18, 80)));
    EXPECT_TRUE(IsBackground(Pixel(0, 0))) << Describe(Pixel(0, 0));

    // Moving camera 0 moves the whole world.
    camera->transform().SetLocalPosition({2, 0, -10});
    // Moving the camera 2 units right shifts the picture 2 * 16 = 32 pixels left, so the block
    // leaves the centre and is found at column 13.
    EXPECT_TRUE(IsBackground(Pixel(45, 80)));
    EXPECT_TRUE(Near(Pixel(45 - 32, 80), 255, 0, 0));
    camera->transform().SetLocalPosition({0, 0, -10});

    // Turned 45 degrees, its corner reaches past the upright square's edge.
    world.Find("red")->transform().SetLocalEulerAngles({0, 0, 45});
    // Half the diagonal is 16 * 1.414, about 22.6 pixels, so 20 pixels along the axis is inside
    // the tip. The point 14 right and 14 up was inside the upright square but is now outside, as
    // 14 + 14 exceeds 22.6.
    EXPECT_TRUE(Near(Pixel(45 + 20, 80), 255, 0, 0));
    EXPECT_TRUE(IsBackground(Pixel(45 + 14, 80 - 14)));
}

// Red and blue blocks share one place, so the colour of the centre pixel tells which was drawn
// last. Each case changes one thing about them before the drawing.
TEST_F(RenderTest, WorldItemsOrderByCameraDepthThenDistanceThenHierarchy) {
    struct Case {
        const char* label;
        std::function<void(RenderTest&)> setup;
        int r, g, b;  // at the centre
    };
    const Case cases[] = {
        {"nearer is on top", [](RenderTest& t) { t.world.Find("blue")->transform().SetLocalPosition({0, 0, -1}); }, 0, 0, 255},
        {"farther is below", [](RenderTest& t) { t.world.Find("blue")->transform().SetLocalPosition({0, 0, 1}); }, 255, 0, 0},
        {"same distance: the later object", [](RenderTest&) {}, 0, 0, 255},
        {"inactive objects are not drawn", [](RenderTest& t) { t.world.Find("blue")->SetActive(false); }, 255, 0, 0},
        {"disabled renderers are not drawn",
         [](RenderTest& t) { t.world.Find("blue")->GetComponent<MeshRenderer>()->enabled = false; }, 255, 0, 0},
        {"a layer no camera draws is not drawn",
         [](RenderTest& t) {
             // Clears one bit of the mask, so this camera draws every layer except 4, and no other
             // camera takes that layer up.
             t.camera->cullingMask = ~(1 << 4);
             t.world.Find("blue")->SetLayer(4);
         },
         255, 0, 0},
        {"a deeper camera's layer draws later though farther",
         [](RenderTest& t) {
             // The layers are split: the first camera draws all but layer 3, and the second draws
             // only layer 3. Blue at z 5 lies behind red at z 0, so it can only win through the
             // greater depth of its camera.
             t.camera->cullingMask = ~(1 << 3);
             GameObject* second = t.world.CreateObject("Second");
             auto* overlay = second->AddComponent<Camera>();
             overlay->cullingMask = 1 << 3;
             overlay->depth = 1;
             GameObject* blue = t.world.Find("blue");
             blue->SetLayer(3);
             blue->transform().SetLocalPosition({0, 0, 5});
         },
         0, 0, 255},
    };
    for (const Case& c : cases) {
        // The cases share one world, so what the last one left is removed by name first. The
        // second camera has to go too, or it would draw in later cases.
        for (const char* name : {"red", "blue", "Second"})
            if (GameObject* old = world.Find(name)) DestroyImmediate(old);
        // All bits set means every layer; this undoes the masks that some cases set.
        camera->cullingMask = -1;
        // Red is made before blue, so blue is the later object, which decides the case with equal
        // distances.
        Block("red", {1, 0, 0, 1}, {0, 0, 0});
        Block("blue", {0, 0, 1, 1}, {0, 0, 0});
        c.setup(*this);
        EXPECT_TRUE(Near(Pixel(45, 80), c.r, c.g, c.b)) << c.label << ": " << Describe(Pixel(45, 80));
    }
}

TEST_F(RenderTest, AMaterialIconIsDrawnOverItsBlock) {
    LogCapture log;
    TempFolder assets;
    // The icon name used below, "UI/Star", resolves to this file: under the resource root, in its
    // sprites folder, with the svg ending.
    WriteFile(assets / "sprites/UI/Star.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#00ff00"/></svg>)");
    // The root is shared by the process, so it is kept here and restored at the end of the test.
    const std::string oldRoot = Resources::Root();
    Resources::SetRoot(assets.path().string());
    GameObject* block = Block("star", {1, 0, 0, 1}, {0, 0, 0});
    block->GetComponent<MeshRenderer>()->sharedMaterial->icon = "UI/Star";
    EXPECT_TRUE(Near(Pixel(45, 80), 0, 255, 0)) << Describe(Pixel(45, 80));
    // The block reaches 16 pixels from its centre, so 15 is still on the block but beyond the edge
    // of the icon.
    EXPECT_TRUE(Near(Pixel(45 + 15, 80), 255, 0, 0)) << "the icon keeps a margin";
    // A missing icon is reported once and the block still draws.
    block->GetComponent<MeshRenderer>()->material->icon = "UI/Missing";
    EXPECT_TRUE(Near(Pixel(45, 80), 255, 0, 0));
    // Asks for the same missing icon again; a second report would raise the error count checked
    // next.
    Pixel(45, 80);
    EXPECT_EQ(log.errors.size(), 1u);
    Resources::SetRoot(oldRoot);
}

// One image covers the whole screen and is filled in different ways; a sample in the middle of
// each quarter shows which parts are covered.
TEST_F(RenderTest, FilledImagesCoverTheirShareOfTheRect) {
    GameObject* root = MakeCanvas();
    GameObject* object = UiImage(&root->transform(), "fill", {0, 0});
    auto* rect = object->rectTransform();
    // Anchors at opposite corners together with a size delta of zero stretch the rect over the
    // whole canvas.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    Image* image = object->GetComponent<Image>();
    image->type = Image::Type::Filled;
    using M = Image::FillMethod;
    struct Case {
        const char* label;
        M method;
        int origin;
        bool clockwise;
        float amount;
        bool topLeft, topRight, bottomLeft, bottomRight;
    };
    // The origin's meaning depends on the method: 0 is left for horizontal and bottom for vertical
    // and radial fills, while radial 2 is the top and 3 the left. Three quarters clockwise from
    // the left sweep past the top and the right to the bottom, so only the bottom left quarter
    // stays empty.
    const Case cases[] = {
        {"horizontal from the left", M::Horizontal, 0, true, 0.5f, true, false, true, false},
        {"horizontal from the right", M::Horizontal, 1, true, 0.5f, false, true, false, true},
        {"vertical from the bottom", M::Vertical, 0, true, 0.5f, false, false, true, true},
        {"vertical from the top", M::Vertical, 1, true, 0.5f, true, true, false, false},
        {"radial quarter from the top, clockwise", M::Radial360, 2, true, 0.25f, false, true, false, false},
        {"radial quarter from the top, counter-clockwise", M::Radial360, 2, false, 0.25f, true, false, false, false},
        {"radial half from the bottom, clockwise", M::Radial360, 0, true, 0.5f, true, false, true, false},
        {"radial three quarters from the left, clockwise", M::Radial360, 3, true, 0.75f, true, true, false, true},
        {"nothing", M::Horizontal, 0, true, 0, false, false, false, false},
        {"everything", M::Radial360, 0, true, 1, true, true, true, true},
    };
    for (const Case& c : cases) {
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        image->fillAmount = c.amount;
        // One drawing serves all four samples, so the frame is read once and not through Pixel.
        renderer->Draw(world);
        const FramePixels frame = renderer->ReadFrame();
        const bool seen[4] = {!IsBackground(frame.At(22, 40)), !IsBackground(frame.At(67, 40)),
                              !IsBackground(frame.At(22, 120)), !IsBackground(frame.At(67, 120))};
        EXPECT_EQ(seen[0], c.topLeft) << c.label;
        EXPECT_EQ(seen[1], c.topRight) << c.label;
        EXPECT_EQ(seen[2], c.bottomLeft) << c.label;
        EXPECT_EQ(seen[3], c.bottomRight) << c.label;
    }
    // A simple image ignores the fill amount.
    image->type = Image::Type::Simple;
    // The fill was last radial, clockwise from the bottom, and a tenth of it would lie in the
    // bottom left. White near the bottom right corner therefore shows that the amount has no
    // effect.
    image->fillAmount = 0.1f;
    EXPECT_TRUE(Near(Pixel(80, 150), 255, 255, 255));
}

TEST_F(RenderTest, TheCanvasDrawsOverTheWorldWithGroupsMasksAndSprites) {
    // A scale of 4 makes the block 64 pixels wide, so it shows on both sides of the 14-pixel panel
    // placed over it.
    Block("red", {1, 0, 0, 1}, {0, 0, 0}, 4);
    GameObject* root = MakeCanvas();
    GameObject* panel = UiImage(&root->transform(), "panel", {100, 100}, {0, 0, 1, 1});
    EXPECT_TRUE(Near(Pixel(45, 80), 0, 0, 255)) << "UI over the world";
    EXPECT_TRUE(Near(Pixel(45 + 10, 80), 255, 0, 0)) << "100 units are 14 pixels: the block shows beside";

    // Half-transparent group over the background.
    panel->GetComponent<Image>()->color = Color::white();
    panel->AddComponent<CanvasGroup>()->alpha = 0.5f;
    DestroyImmediate(world.Find("red"));
    // With alpha 0.5 each channel is the mean of white and the background. The red block was
    // removed first, because it would otherwise be the colour mixed in.
    EXPECT_TRUE(Near(Pixel(45, 80), (255 + kBgR) / 2, (255 + kBgG) / 2, (255 + kBgB) / 2, 3)) << Describe(Pixel(45, 80));
    panel->GetComponent<CanvasGroup>()->alpha = 0;
    EXPECT_TRUE(IsBackground(Pixel(45, 80)));
    DestroyImmediate(panel);

    // A mask cuts its children to its rect.
    GameObject* mask = world.CreateObject("mask", &root->transform());
    // 200 units are 28 pixels, so the mask ends 14 pixels from the centre. The 600-unit child
    // would reach 42 pixels, so background at 20 pixels means it was cut, both sideways and
    // upwards.
    mask->AddComponent<RectTransform>()->sizeDelta = {200, 200};
    mask->AddComponent<RectMask2D>();
    UiImage(&mask->transform(), "spill", {600, 600});
    EXPECT_TRUE(Near(Pixel(45, 80), 255, 255, 255));
    EXPECT_TRUE(IsBackground(Pixel(45 + 20, 80)));
    EXPECT_TRUE(IsBackground(Pixel(45, 80 - 20)));
    DestroyImmediate(mask);

    // A sprite is its SVG drawn into the rect; its transparent parts show what is below.
    TempFolder assets;
    WriteFile(assets / "dot.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                  R"(<circle cx="50" cy="50" r="40" fill="#ff0000"/></svg>)");
    Sprite dot{"UI/Dot", (assets / "dot.svg").string()};
    // The rect is 56 pixels wide and the circle's radius is 40 percent of that, about 22. The
    // point 26 left and 26 up is inside the rect but about 37 from the centre, so it falls on the
    // transparent corner.
    GameObject* sprite = UiImage(&root->transform(), "dot", {400, 400});
    sprite->GetComponent<Image>()->sprite = &dot;
    EXPECT_TRUE(Near(Pixel(45, 80), 255, 0, 0)) << Describe(Pixel(45, 80));
    EXPECT_TRUE(IsBackground(Pixel(45 - 26, 80 - 26)));
    // A tinted, pressed-looking image multiplies colour and tint.
    sprite->GetComponent<Image>()->tintColor = {0.5f, 0.5f, 0.5f, 1};
    // The image's colour is white, so the red of the sprite is scaled by the tint alone: 255 * 0.5
    // rounds to 128.
    EXPECT_TRUE(Near(Pixel(45, 80), 128, 0, 0)) << Describe(Pixel(45, 80));
}

// What is drawn over what follows the scene as it is at the time of drawing: moved siblings, new
// parents and the switches on masks, groups and canvases, not the order things were made in.
TEST_F(RenderTest, DrawingOrderFollowsTheSceneAsItIsNow) {
    struct Case {
        const char* label;
        std::function<void(RenderTest&, Transform& canvas)> setup;
        int r, g, b;  // at the centre
        // A second sample that tells wide objects from narrow ones: 200 canvas units reach 14
        // pixels from the centre and cover it, while 50 units reach only 3.5 and leave it to
        // whatever lies around them.
        bool edgeShown = false;  // something other than background 10 pixels left of the centre
    };
    // The setups below capture these by reference, so they must outlive the loop that runs the
    // cases.
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1}, green{0, 1, 0, 1};
    const Case cases[] = {
        {"world: a later block made the first sibling is drawn first",
         [&](RenderTest& t, Transform&) {
             t.Block("red", red, {0, 0, 0});
             // Both blocks are roots at the same distance. Blue is made last but moved to the
             // front of the roots, so red is now the later one and covers it.
             t.Block("blue", blue, {0, 0, 0})->transform().SetAsFirstSibling();
         },
         255, 0, 0, true},
        {"world: a block moved under a later root is drawn after that root",
         [&](RenderTest& t, Transform&) {
             GameObject* first = t.world.CreateObject("first");
             GameObject* moved = t.Block("green", green, {0, 0, 0}, 2, &first->transform());
             GameObject* later = t.Block("red", red, {0, 0, 0});
             moved->transform().SetParent(&later->transform(), false);
             // The new parent is itself scaled by 2, so a local scale of 1 keeps the block 2 units
             // wide. It is drawn after its parent and covers it.
             moved->transform().SetLocalScale({1, 1, 1});
         },
         0, 255, 0, true},
        {"world: a block under a switched-off canvas is not drawn",
         [&](RenderTest& t, Transform&) {
             GameObject* off = t.world.CreateObject("off");
             // The block is no canvas graphic, yet the disabled canvas on its parent must hide it
             // as well.
             off->AddComponent<Canvas>()->enabled = false;
             t.Block("red", red, {0, 0, 0}, 2, &off->transform());
         },
         kBgR, kBgG, kBgB},
        {"canvas: an image made the first sibling goes under the others",
         [&](RenderTest& t, Transform& canvas) {
             t.UiImage(&canvas, "red", {200, 200}, red);
             t.UiImage(&canvas, "blue", {200, 200}, blue)->transform().SetAsFirstSibling();
         },
         255, 0, 0, true},
        {"canvas: a canvas sorted lower is drawn under, though made later",
         [&](RenderTest& t, Transform& canvas) {
             t.UiImage(&canvas, "red", {200, 200}, red);
             GameObject* lower = t.world.CreateObject("lower");
             lower->AddComponent<RectTransform>();
             // Made later, this canvas would cover the fixture's canvas at an equal order; -1 puts
             // it below.
             lower->AddComponent<Canvas>()->sortingOrder = -1;
             t.UiImage(&lower->transform(), "blue", {200, 200}, blue);
         },
         255, 0, 0, true},
        {"canvas: a group that ignores its parents keeps its own alpha",
         [&](RenderTest& t, Transform& canvas) {
             GameObject* faded = t.UiImage(&canvas, "faded", {200, 200}, {0, 0, 0, 0});
             // The parent image is fully transparent, so only its group could affect the child. If
             // the 0.3 reached the child, the centre would be a mix with the background and not
             // full red.
             faded->AddComponent<CanvasGroup>()->alpha = 0.3f;
             GameObject* own = t.UiImage(&faded->transform(), "own", {50, 50}, red);
             own->AddComponent<CanvasGroup>()->ignoreParentGroups = true;
         },
         255, 0, 0},
        {"canvas: a mask hiding its own graphic still shows its children",
         [&](RenderTest& t, Transform& canvas) {
             GameObject* mask = t.UiImage(&canvas, "mask", {200, 200}, red);
             // The mask's red would reach the sample 10 pixels left of the centre and the small
             // child does not, so background there shows that the mask's own graphic is hidden.
             mask->AddComponent<Mask>()->showMaskGraphic = false;
             t.UiImage(&mask->transform(), "child", {50, 50}, blue);
         },
         0, 0, 255},
        {"canvas: a mask moved over a child cuts it",
         [&](RenderTest& t, Transform& canvas) {
             GameObject* mask = t.world.CreateObject("mask", &canvas);
             // 20 units are about 3 pixels, so the mask covers the centre sample but not the one
             // 10 pixels to the left, which the 400-unit image would fill if it were not cut.
             mask->AddComponent<RectTransform>()->sizeDelta = {20, 20};
             mask->AddComponent<RectMask2D>();
             GameObject* wide = t.UiImage(&canvas, "wide", {400, 400}, blue);
             wide->transform().SetParent(&mask->transform(), false);
         },
         0, 0, 255},
        {"canvas: a switched-off nested canvas hides what is on it",
         [&](RenderTest& t, Transform& canvas) {
             GameObject* nested = t.UiImage(&canvas, "nested", {200, 200}, red);
             // The canvas sits on the same object as the red image, so that image has to vanish
             // together with the child.
             nested->AddComponent<Canvas>()->enabled = false;
             t.UiImage(&nested->transform(), "child", {50, 50}, blue);
         },
         kBgR, kBgG, kBgB},
        {"canvas: a block on a canvas is drawn in the canvas's order, over earlier images",
         [&](RenderTest& t, Transform& canvas) {
             t.UiImage(&canvas, "red", {400, 400}, red);
             // On a canvas the scale counts in canvas units: 60 are about 8 pixels. The block
             // covers the centre, and the red image below still shows 10 pixels to the left.
             t.Block("blue", blue, {0, 0, 0}, 1, &canvas)->transform().SetLocalScale({60, 60, 1});
         },
         0, 0, 255, true},
        {"canvas: an image's component removed at run time is no longer drawn",
         [&](RenderTest& t, Transform& canvas) {
             t.UiImage(&canvas, "red", {200, 200}, red);
             GameObject* top = t.UiImage(&canvas, "blue", {200, 200}, blue);
             // The object stays in the scene; only its image goes, so what was below it comes into
             // view.
             top->RemoveComponent(top->GetComponent<Image>());
         },
         255, 0, 0, true},
    };
    for (const Case& c : cases) {
        // Walks backwards because destroying a root shortens the list. The index is tested before
        // it is decremented, so the unsigned value stops at zero without wrapping. The camera is
        // kept for the next case.
        for (std::size_t i = world.roots().size(); i-- > 0;)
            if (world.roots()[i].get() != &camera->gameObject()) DestroyImmediate(world.roots()[i].get());
        // Every case starts with an empty canvas, made before its other objects; the world cases
        // simply leave it empty.
        c.setup(*this, MakeCanvas()->transform());
        renderer->Draw(world);
        const FramePixels frame = renderer->ReadFrame();
        EXPECT_TRUE(Near(frame.At(45, 80), c.r, c.g, c.b)) << c.label << ": " << Describe(frame.At(45, 80));
        EXPECT_EQ(!IsBackground(frame.At(35, 80)), c.edgeShown) << c.label << ": " << Describe(frame.At(35, 80));
    }
}

// A renderer draws the world it is given with that world's cameras, canvases and screen, even while a
// newer world is the current one.
TEST_F(RenderTest, AWorldIsDrawnWithItsOwnCamerasAndCanvasesWhileAnotherIsCurrent) {
    Block("red", {1, 0, 0, 1}, {0, 0, 0}, 4);
    GameObject* root = MakeCanvas();
    UiImage(&root->transform(), "blue", {50, 50}, {0, 0, 1, 1});
    // Creating a second world makes it the current one, which a renderer relying on the current
    // world would then use by mistake.
    World other;
    GameObject* otherEye = other.CreateObject("Camera");
    // Seen through this camera, the red block would be 30 * 16 = 480 pixels off to the left,
    // outside the frame.
    otherEye->transform().SetLocalPosition({30, 0, -10});
    otherEye->AddComponent<Camera>()->orthographicSize = 5;
    // The green block stands at the origin of its own world, so it would show up at the centre if
    // the wrong world's objects were drawn.
    other.CreateObject("green")->AddComponent<MeshRenderer>()->material = NewMaterial({0, 1, 0, 1});
    renderer->Draw(world);
    const FramePixels frame = renderer->ReadFrame();
    EXPECT_TRUE(Near(frame.At(45, 80), 0, 0, 255)) << "the canvas image: " << Describe(frame.At(45, 80));
    // 20 pixels right is past the image, which reaches 3.5, and still on the block, which reaches
    // 32.
    EXPECT_TRUE(Near(frame.At(45 + 20, 80), 255, 0, 0)) << "the block: " << Describe(frame.At(45 + 20, 80));
    EXPECT_EQ(World::Current(), &other) << "the newer world is current again after the drawing";
}

// The bounds of every pixel that is not background.
struct Ink {
    // The starting bounds are inside out, so the first pixel found sets all four. The edges are
    // inclusive, and a frame without ink keeps a count of 0 and a right edge below the left one.
    int count = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

Ink InkOf(const FramePixels& frame) {
    Ink ink;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (!IsBackground(frame.At(x, y))) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

TEST_F(RenderTest, TextDrawsInsideItsRectWrapsOutlinesAndShades) {
    GameObject* root = MakeCanvas();
    GameObject* label = world.CreateObject("label", &root->transform());
    label->AddComponent<RectTransform>()->sizeDelta = {600, 400};  // 84 x 56 pixels around the centre
    Text* text = label->AddComponent<Text>();
    text->text = "88";
    text->fontSize = 200;
    renderer->Draw(world);
    Ink ink = InkOf(renderer->ReadFrame());
    // The bounds checks below would pass for a speck of ink, so this makes sure that glyphs were
    // really drawn.
    EXPECT_GT(ink.count, 40);
    EXPECT_GE(ink.left, 45 - 42);
    EXPECT_LE(ink.right, 45 + 42);
    EXPECT_GE(ink.top, 80 - 28);
    EXPECT_LE(ink.bottom, 80 + 28);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 45, 3) << "centred";

    // Upper-left alignment moves the ink to the rect's corner.
    text->alignment = TextAnchor::UpperLeft;
    renderer->Draw(world);
    const Ink corner = InkOf(renderer->ReadFrame());
    // The comparison is relative to the centred text, so the test does not depend on the exact
    // shape of the glyphs.
    EXPECT_LT(corner.left, ink.left);
    EXPECT_LT(corner.top, ink.top);
    text->alignment = TextAnchor::MiddleCenter;

    // Too long for one line: it wraps into a taller block.
    text->text = "888 888";
    text->fontSize = 160;
    // The same text is first measured on one line, to have something to compare the wrapped block
    // with.
    text->wrap = false;
    renderer->Draw(world);
    const Ink oneLine = InkOf(renderer->ReadFrame());
    text->wrap = true;
    renderer->Draw(world);
    const Ink wrapped = InkOf(renderer->ReadFrame());
    // Two lines must be more than one and a half times as tall as one, which leaves room for the
    // font's line spacing; the narrower width below shows that the line was really split.
    EXPECT_GT(wrapped.bottom - wrapped.top, (oneLine.bottom - oneLine.top) * 3 / 2);
    EXPECT_LT(wrapped.right - wrapped.left, oneLine.right - oneLine.left);

    // The outline draws the text again around itself in the outline colour.
    text->text = "8";
    text->color = {1, 0, 0, 1};
    renderer->Draw(world);
    const Ink plain = InkOf(renderer->ReadFrame());
    text->outline.enabled = true;
    text->outline.color = {0, 1, 0, 1};
    // The distance is in canvas units: 20 are about 3 pixels, enough to widen the ink measurably.
    text->outline.distance = {20, -20};
    renderer->Draw(world);
    const FramePixels outlined = renderer->ReadFrame();
    const Ink withOutline = InkOf(outlined);
    EXPECT_GT(withOutline.right - withOutline.left, plain.right - plain.left);
    int green = 0;
    // The tolerance of 40 also accepts outline pixels slightly blended with their surroundings,
    // since a thin outline at this size has few pure ones.
    for (int y = 0; y < outlined.height; ++y)
        for (int x = 0; x < outlined.width; ++x)
            if (Near(outlined.At(x, y), 0, 255, 0, 40)) ++green;
    EXPECT_GT(green, 5);
    // Switched off so that the outline's green does not mix into the gradient read next.
    text->outline.enabled = false;

    // A vertical gradient runs from the top colour to the bottom colour.
    text->text = "\xE2\x96\x88";  // a full block glyph
    text->fontSize = 300;
    text->color = Color::white();
    text->gradient = {true, {1, 0, 0, 1}, {0, 0, 1, 1}};
    renderer->Draw(world);
    const FramePixels shaded = renderer->ReadFrame();
    const Ink block = InkOf(shaded);
    // This must stop the test when there is no ink: the bounds would then be inside out and the
    // samples below would lie outside the frame.
    ASSERT_GT(block.bottom - block.top, 10);
    // The samples are taken 2 pixels inside the edges, where the glyph is not blended with the
    // background.
    const Color upper = shaded.At((block.left + block.right) / 2, block.top + 2);
    const Color lower = shaded.At((block.left + block.right) / 2, block.bottom - 2);
    EXPECT_GT(upper.r, upper.b) << Describe(upper);
    EXPECT_GT(lower.b, lower.r) << Describe(lower);
}

TEST_F(RenderTest, ScreenshotsArePngsOfTheGameScreen) {
    TempFolder folder;
    Block("red", {1, 0, 0, 1}, {0, 0, 0});
    // The window is wider than the game, so there are bars that the picture must leave out.
    renderer->SetWindowSize(200, 160);
    renderer->Draw(world);
    const auto file = folder / "shot.png";
    ASSERT_TRUE(renderer->Screenshot(file.string()));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header fields read below end at byte 24, so a shorter file must stop the test here.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    // Reads four bytes with the highest first, as PNG stores numbers: 0, 0, 0, 90 gives 90. The
    // casts keep bytes above 127 from turning negative where char is signed.
    auto word = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    // A PNG starts with 8 signature bytes, then the length and the name of its first chunk with 4
    // bytes each, so the width is at byte 16 and the height at 20.
    EXPECT_EQ(word(16), 90) << "the game screen, without the bars";
    EXPECT_EQ(word(20), 160);
    // No partial file may remain beside the finished picture.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));
    LogCapture log;
    // The folder does not exist, so saving has to fail with a result of false and a logged error.
    // The log is captured only from here on, so earlier messages cannot satisfy the check.
    EXPECT_FALSE(renderer->Screenshot((folder / "missing/dir/shot.png").string()));
    EXPECT_FALSE(log.errors.empty());
}

TEST_F(RenderTest, HeadlessScreenshotsLeaveTheGameScreenAlone) {
    TempFolder folder;
    // Set to something other than the fixture's 90x160 and the 300x300 of the picture, so a size
    // left over from either would be noticed.
    Screen::SetSize(640, 1136);
    EXPECT_TRUE(SaveOffscreenScreenshot(world, (folder / "a.png").string(), 300, 300));
    EXPECT_EQ(Screen::width(), 640);
    EXPECT_EQ(Screen::height(), 1136);
    EXPECT_TRUE(std::filesystem::exists(folder / "a.png"));
}

// A renderer shows a frame again only when it would look different, and then exactly as a renderer that
// has never drawn before shows it.
TEST_F(RenderTest, AFrameIsDrawnAgainOnlyWhenSomethingOnScreenChanges) {
    TempFolder assets;
    WriteFile(assets / "dot.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                                  R"(<circle cx="50" cy="50" r="40" fill="#ff0000"/></svg>)");
    WriteFile(assets / "box.svg",
              R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#00ff00"/></svg>)");
    Sprite dot{"UI/Dot", (assets / "dot.svg").string()};
    Sprite box{"UI/Box", (assets / "box.svg").string()};
    GameObject* parent = Block("parent", {1, 0, 0, 1}, {-1, 2, 0});
    GameObject* child = Block("child", {0, 1, 0, 1}, {1, -1, 0}, 0.5f, &parent->transform());
    GameObject* star = world.CreateObject("star");
    star->transform().SetLocalPosition({1, -3, 0});
    auto* sprite = star->AddComponent<SpriteRenderer>();
    sprite->sprite = &dot;
    sprite->size = {2, 2};
    GameObject* root = MakeCanvas();
    GameObject* bar = UiImage(&root->transform(), "bar", {300, 100}, {0, 0, 1, 1});
    bar->rectTransform()->SetAnchoredPosition({0, -300});
    Image* image = bar->GetComponent<Image>();
    image->type = Image::Type::Filled;
    image->fillMethod = Image::FillMethod::Horizontal;
    image->fillAmount = 0.5f;
    GameObject* label = world.CreateObject("label", &root->transform());
    label->AddComponent<RectTransform>()->sizeDelta = {600, 200};
    Text* text = label->AddComponent<Text>();
    text->text = "12";
    text->fontSize = 120;
    auto* group = root->AddComponent<CanvasGroup>();
    // Shared with the case that widens the window, so that the fresh renderer made in the loop
    // gets the same output size.
    int outputWidth = 90;

    struct Case {
        const char* label;
        std::function<void()> change;
        bool drawn;
    };
    // The cases build on each other: a change stays in force for those after it. The object is
    // hidden before it is shown again, and the particles appear before they move and die, so the
    // order matters and a new case has to allow for the state it finds.
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"a block moved", [&] { parent->transform().SetLocalPosition({-1, 1.5f, 0}); }, true},
        {"a block turned", [&] { parent->transform().SetLocalEulerAngles({0, 0, 30}); }, true},
        {"a child moved with nothing but itself", [&] { child->transform().SetLocalPosition({0, -1, 0}); }, true},
        {"a material's colour", [&] { parent->GetComponent<MeshRenderer>()->material->color = {1, 1, 0, 1}; }, true},
        {"another material", [&] { parent->GetComponent<MeshRenderer>()->material = NewMaterial({0, 1, 1, 1}); }, true},
        {"a sprite renderer's colour", [&] { sprite->color = {0.5f, 0.5f, 1, 1}; }, true},
        {"a sprite renderer's sprite", [&] { sprite->sprite = &box; }, true},
        {"a text", [&] { text->text = "13"; }, true},
        {"a text's colour", [&] { text->color = {1, 0, 1, 1}; }, true},
        {"a text's size", [&] { text->fontSize = 100; }, true},
        {"an image's colour", [&] { image->color = {1, 0.5f, 0, 1}; }, true},
        {"an image's fill", [&] { image->fillAmount = 0.75f; }, true},
        {"an image's sprite", [&] { image->sprite = &dot; }, true},
        {"an image moved", [&] { bar->rectTransform()->SetAnchoredPosition({20, -300}); }, true},
        {"an image resized", [&] { bar->rectTransform()->sizeDelta = {200, 120}; }, true},
        {"a group's alpha", [&] { group->alpha = 0.5f; }, true},
        {"an object hidden", [&] { parent->SetActive(false); }, true},
        {"an object shown again", [&] { parent->SetActive(true); }, true},
        {"a renderer disabled", [&] { sprite->enabled = false; }, true},
        {"the camera moved", [&] { camera->transform().SetLocalPosition({0.5f, 0, -10}); }, true},
        {"the clear colour", [&] { renderer->clearColor = {0.1f, 0.1f, 0.1f, 1}; }, true},
        {"particles appear",
         [&] {
             GameObject* burst = world.CreateObject("burst");
             auto* particles = burst->AddComponent<ParticleSystem>();
             // Stopped while it is being set up, so the burst starts from Play with the values
             // given here.
             particles->Stop(true);
             particles->burstCount = 12;
             particles->startLifetime = 2;
             particles->startSize = 0.4f;
             particles->startSpeed = 3;
             particles->startColor = {1, 1, 1, 1};
             // A fixed seed makes the burst the same in every run.
             Random::Seed(11);
             particles->Play();
             world.Step(1.0 / 60);
         },
         true},
        {"live particles move", [&] { world.Step(1.0 / 60); }, true},
        {"the last particle died", [&] { world.Step(3); }, true},
        {"a wider output, the same game screen", [&] { renderer->SetWindowSize(outputWidth = 120, 160); }, true},
        {"asked to draw again", [&] { renderer->Invalidate(); }, true},
    };
    // Draw returns whether it really drew. The first call has to, and it gives the first case a
    // picture that is up to date.
    ASSERT_TRUE(renderer->Draw(world)) << "the first frame";
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(renderer->Draw(world), c.drawn) << c.label;
        // Read before the second call to Draw, so that it is the picture this change produced.
        const FramePixels shown = renderer->ReadOutput();
        EXPECT_FALSE(renderer->Draw(world)) << c.label << ": drawn once";
        auto fresh = Renderer2D::Offscreen(outputWidth, 160);
        ASSERT_NE(fresh, nullptr);
        // The clear colour belongs to the renderer and not to the world, so a new renderer has to
        // be given it for a fair comparison.
        fresh->clearColor = renderer->clearColor;
        ASSERT_TRUE(fresh->Draw(world));
        // Every byte of the output must match, without tolerance, since both renderers draw the
        // same scene. The check is on a plain bool, so a failure prints the case's label and not
        // the two pixel buffers.
        EXPECT_TRUE(shown.rgba == fresh->ReadOutput().rgba) << c.label << ": the picture on screen is out of date";
    }
}

TEST(RenderWindow, DrawsThroughTheOffscreenVideoDriver) {
    // SDL reads these settings when its video and renderer start, so they have to be in place
    // before the window is opened.
    ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
    // Software all the way: the GPU drivers an accelerated renderer (or an accelerated window
    // framebuffer) loads keep allocations past exit, which the leak checker reports.
    ScopedEnv software("SDL_RENDER_DRIVER", "software");
    ScopedEnv framebuffer("SDL_FRAMEBUFFER_ACCELERATION", "0");
    LogCapture log;
    auto renderer = Renderer2D::OpenWindow("test", 90, 160, true);
    // Not every SDL build has the offscreen driver; without it the test is skipped and does not
    // count as a failure.
    if (!renderer) GTEST_SKIP() << "no offscreen video driver in this SDL build";
    World world;
    GameObject* eye = world.CreateObject("Camera");
    eye->transform().SetLocalPosition({0, 0, -10});
    eye->AddComponent<Camera>()->orthographicSize = 5;
    GameObject* block = world.CreateObject("red");
    // The same scale and camera size as in the fixture, so the block again covers 16 pixels either
    // side of the centre.
    block->transform().SetLocalScale({2, 2, 1});
    Material red{"red", {1, 0, 0, 1}, ""};
    block->AddComponent<MeshRenderer>()->material = &red;
    renderer->Draw(world);
    const FramePixels frame = renderer->ReadFrame();
    ASSERT_EQ(frame.width, 90);
    EXPECT_TRUE(Near(frame.At(45, 80), 255, 0, 0)) << Describe(frame.At(45, 80));
    EXPECT_TRUE(IsBackground(frame.At(2, 2)));
    // The window is closed while the driver settings are still in force. This test does not use
    // the fixture, so it has to restore the shared screen size itself.
    renderer.reset();
    Screen::SetSize(640, 1136);
}

}  // namespace
}  // namespace engine
