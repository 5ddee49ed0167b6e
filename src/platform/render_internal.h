#pragma once
// The renderer's parts, shared by its source files and by nothing else:
//   render_list.cpp      a frame as the SDL calls that draw it, and the primitives that record them
//   render_textures.cpp  the textures of sprites and text lines, kept while they are used
//   render_text.cpp      fonts, text widths, line breaking and the placing of lines in a rect
//   render_order.cpp     where registered objects stand in the scene's drawing order
//   render_world.cpp     the world pass: renderers seen through camera 0
//   render_ui.cpp        the canvas pass: images, texts, groups and masks
//   render.cpp           the window or memory drawn into, the frame, read back and screenshots
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/draw_registry.h"
#include "platform/math.h"
#include "platform/rect_transform.h"
#include "platform/render.h"
#include "platform/sdl_handles.h"

namespace engine {

class Canvas;
class Image;
struct Material;
class MeshRenderer;
class ParticleSystem;
class SpriteRenderer;
class Text;
struct Sprite;

namespace render {

// Alpha below which nothing is worth drawing.
inline constexpr float kInvisible = 0.002f;

Uint8 Channel(float value);
SDL_Color ToSdl(Color c);
Color Multiply(Color a, Color b);
Color WithAlpha(Color c, float alpha);

// A texture with its size; serial tells textures apart in a recorded frame, since a dropped texture's
// address can come back for another.
struct CachedTexture {
    sdl::Texture texture;
    int width = 0;
    int height = 0;
    std::uint64_t used = 0;  // the frame that last drew it
    std::uint64_t serial = 0;
};

// A frame as the SDL calls that draw it. The scene is recorded into a list every frame, and the list
// goes to SDL only when it differs from the one on screen: equal lists make equal pictures, so an idle
// screen costs a recording and no drawing, while anything that changes a single drawn pixel (a position,
// a colour, a text, a fill, a particle) changes the list.
class DrawList {
public:
    void Clear();

    // Corners are lower-left, upper-left, upper-right, lower-right of the object's own space, in output
    // pixels (y down). An upright quad becomes a rect, any other two triangles.
    void FillQuad(const SDL_FPoint c[4], Color color);
    // A convex outline filled from its centre.
    void FillFan(SDL_FPoint centre, const std::vector<SDL_FPoint>& ring, Color color);
    // uv: {u0, v0, u1, v1} of the texture (v down) for the left / top / right / bottom edges of the quad;
    // one colour per corner.
    void TexturedQuad(const CachedTexture& texture, const SDL_FPoint c[4], SDL_FRect uv, const Color colors[4]);
    // Triangles; indices count from the first of these vertices. A null texture fills with the colours.
    void Geometry(const CachedTexture* texture, const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices);
    // What is drawn next is cut to the rect; null: nothing is cut.
    void Clip(const SDL_Rect* rect);

    bool operator==(const DrawList& other) const;
    // Sends the calls to SDL, and ends with no clipping.
    void Play(SDL_Renderer* renderer) const;

private:
    void FillRect(const SDL_FRect& rect, SDL_Color color);
    void Copy(const CachedTexture& texture, SDL_Color tint, const SDL_Rect& source, const SDL_FRect& destination,
              SDL_RendererFlip flip);
    void Triangles(const CachedTexture* texture, const SDL_Vertex* vertices, int vertexCount, const int* indices,
                   int indexCount);

    enum class Kind { Fill, Geometry, Copy, Clip, Unclip };
    struct Command {
        Kind kind = Kind::Fill;
        SDL_Texture* texture = nullptr;
        std::uint64_t serial = 0;
        float x = 0, y = 0, w = 0, h = 0;    // the filled or destination rect
        int sx = 0, sy = 0, sw = 0, sh = 0;  // the source or clip rect
        Uint8 r = 0, g = 0, b = 0, a = 0;    // fill colour or tint
        int flip = 0;
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
        bool operator==(const Command&) const = default;
    };
    std::vector<Command> commands_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

// Textures of sprites (rasterised from their SVG at a few sizes) and of text lines (white glyphs, tinted
// when drawn), kept while frames use them.
class TextureCache {
public:
    // Drops every texture and makes the next ones with this renderer.
    void Reset(SDL_Renderer* renderer);
    // Counts the frame that the textures asked for from now on are used in.
    void BeginFrame() { ++frame_; }
    // Drops, now and then, the textures unused for a while (a changing score makes a new text every frame).
    void EndFrame();

    // The sprite rasterised for about this many pixels on its longer side; null (logged once) when it
    // cannot be loaded.
    const CachedTexture* SpriteTexture(const Sprite* sprite, float pixels);
    // One line of text in this font; null when it cannot be rendered.
    const CachedTexture* TextTexture(TTF_Font* font, int size, bool bold, const std::string& text);
    // What a painted picture is told apart by; its makers pack their look into the two words.
    struct PaintKey {
        std::uint64_t look = 0, more = 0;
        bool operator<(const PaintKey& o) const { return std::tie(look, more) < std::tie(o.look, o.more); }
    };
    // A picture of width x height pixels that paint fills (32-bit RGBA, rows top first), kept under key;
    // null when it cannot be made.
    const CachedTexture* PaintedTexture(PaintKey key, int width, int height,
                                        const std::function<void(std::uint32_t* pixels, int pitch)>& paint);

private:
    struct TextKey {
        int size;
        bool bold;
        std::string text;
        bool operator<(const TextKey& o) const { return std::tie(size, bold, text) < std::tie(o.size, o.bold, o.text); }
    };
    // Blends and scales smoothly; null when the surface is null or SDL cannot make the texture.
    CachedTexture Make(SDL_Surface* surface);

    SDL_Renderer* renderer_ = nullptr;
    std::uint64_t frame_ = 0;
    std::uint64_t nextSerial_ = 1;
    std::map<std::pair<std::string, int>, CachedTexture> sprites_;
    std::set<std::string> badSprites_;
    std::map<TextKey, CachedTexture> texts_;
    std::map<PaintKey, CachedTexture> painted_;
};

// A text laid out in its rect: each line's texture and where it goes, in the text's own space.
struct TextBlock {
    struct Line {
        const CachedTexture* texture;
        Rect rect;
    };
    std::vector<Line> lines;
    float top = 0;     // of the first line
    float height = 0;  // from the top of the first line to the bottom of the last
};

// Fonts (DejaVu Sans for regular text, the display face for bold), text widths, and the breaking and placing of lines.
class TextLayout {
public:
    // Starts the text library; false (logged) when text cannot be drawn.
    bool Start();
    // Forgets the widths it keeps once there are very many.
    void Trim();

    // Lays the text out in rect r (its own space) for a font of fontPixels output pixels; false when there
    // is nothing to draw or no font.
    bool Lay(const Text& text, const Rect& r, float fontPixels, TextureCache& textures, TextBlock& block);

private:
    struct WidthKey {
        int size;
        bool bold;
        std::string text;
        bool operator<(const WidthKey& o) const { return std::tie(size, bold, text) < std::tie(o.size, o.bold, o.text); }
    };
    TTF_Font* Font(int size, bool bold);
    int Width(TTF_Font* font, int size, bool bold, const std::string& text);
    // Lines of a paragraph-broken, word-wrapped text; maxWidth in pixels of the font's size, 0 for no wrapping.
    std::vector<std::string> Lines(TTF_Font* font, int size, bool bold, const std::string& text, float maxWidth);

    sdl::TextLibrary library_;  // before the fonts, which close first
    std::map<std::pair<int, bool>, sdl::Font> fonts_;
    std::map<WidthKey, int> widths_;
    bool fontMissing_ = false;
    bool displayMissing_ = false;
};

// Where objects stand in the scene's drawing order (parents before children, earlier siblings before
// later ones), and the canvas each is on. Worked out for one frame at a time and only for the objects
// asked about and their ancestors.
class SceneOrder {
public:
    // Forgets the last frame's answers: the scene may have changed since.
    void Start(const DrawRegistry& registry);

    // A span of the frame's keys: the sibling indices from the root down to the object.
    struct Key {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Place {
        Key key;
        const Canvas* canvas = nullptr;  // the topmost canvas above the object or on it; null when none
    };
    const Place& PlaceOf(const GameObject& object) { return At(object).place; }
    // True when key a comes before key b in drawing order (a parent comes before its children).
    bool Before(Key a, Key b) const;

private:
    // Kept from frame to frame so that a frame makes no allocations; the stamps say which frame's they are.
    struct Node {
        std::uint64_t frame = 0;       // of place
        std::uint64_t indexFrame = 0;  // of siblingIndex
        int siblingIndex = -1;
        Place place;
    };
    // Siblings up to this many are searched rather than indexed.
    static constexpr std::size_t kSearchedSiblings = 24;
    Node& At(const GameObject& object);
    // The object's place among its parent's children (or its world's roots).
    int SiblingIndex(const GameObject& object, Node& node);

    const DrawRegistry* registry_ = nullptr;
    std::uint64_t frame_ = 0;
    std::size_t placed_ = 0;  // nodes placed this frame
    std::unordered_map<const GameObject*, Node> nodes_;
    std::vector<int> keys_;
};

// What the passes of one frame record into and read from.
struct Recording {
    DrawList& list;
    TextureCache& textures;
    TextLayout& text;
    SceneOrder& order;
    const DrawRegistry& registry;
    Viewport viewport;
};

// Projection of world points through camera 0 into output pixels.
struct WorldView {
    bool valid = false;
    float centerX = 0, centerY = 0, pixelsPerUnit = 1, halfWidth = 0, halfHeight = 0;
    SDL_FPoint operator()(Vector3 p) const {
        return {halfWidth + (p.x - centerX) * pixelsPerUnit, halfHeight - (p.y - centerY) * pixelsPerUnit};
    }
};

// Every active mesh renderer, sprite renderer and particle system that is not on a canvas and whose
// layer some enabled camera draws, through camera 0's orthographic projection: ordered by the lowest
// depth of the cameras that draw its layer, then farther first (world z descending: the camera looks
// along +z), then hierarchy order.
class WorldPass {
public:
    // Sets camera 0's projection for the frame, then records the pass.
    void Record(const World& world, Recording& recording);
    // One world renderer at alpha (a canvas group's), through the frame's projection; nothing without camera 0.
    void Draw(const DrawItem& item, float alpha, Recording& recording);

private:
    // The frame a mesh is shaded in: the quarter turn of its own axes nearest the screen's, so the light
    // stays at the top-left of the screen while the shapes turn with the object. Lengths are local units.
    struct LitFrame {
        Vector2 up{0, 1}, right{1, 0};  // local directions
        float halfWidth = 0.5f, halfHeight = 0.5f;  // along right and up
        float pixelsRight = 1, pixelsUp = 1;        // output pixels per local unit along each
        // The object's local x-y plane in output pixels: its origin and where one unit along x and y goes.
        SDL_FPoint origin{}, unitX{}, unitY{};
        SDL_FPoint Map(float u, float v) const {
            const float x = right.x * u + up.x * v, y = right.y * u + up.y * v;
            return {origin.x + unitX.x * x + unitY.x * y, origin.y + unitX.y * x + unitY.y * y};
        }
    };
    // A box of the lit frame (u along right, v along up) with elliptic corners ru x rv.
    struct LitBox {
        float u0, v0, u1, v1;
    };
    void SetView(const World& world, const Viewport& viewport);
    void SquareCorners(const Transform& t, Vector2 size, SDL_FPoint c[4]) const;
    LitFrame FrameOf(const Transform& t, Vector2 size) const;
    // A rounded box filled with a vertical gradient from top to bottom; radius in output pixels.
    void FillRounded(const LitFrame& frame, LitBox box, float radius, Color top, Color bottom, Recording& recording);
    // A shaded style, painted once per material look and size into a texture laid on the lit frame.
    void DrawShaded(const LitFrame& frame, const Material& material, float alpha, Recording& recording);
    void DrawIcon(const Transform& t, const Material& material, const SDL_FPoint c[4], float alpha, Recording& recording);
    void DrawMesh(const MeshRenderer& mesh, float alpha, Recording& recording);
    void DrawSprite(const SpriteRenderer& sprite, float alpha, Recording& recording);
    void DrawParticles(const ParticleSystem& system, float alpha, Recording& recording);
    // A white rounded square of this many pixels, tinted per particle.
    const CachedTexture* RoundedPiece(int pixels, Recording& recording);

    struct Entry {
        float depth;
        float z;
        SceneOrder::Key key;
        std::size_t index;  // among the object's registered items
        DrawItem item;
    };
    WorldView view_;
    std::vector<Entry> entries_;
    std::set<std::string> missingIcons_;
    std::vector<SDL_Vertex> fanVertices_;  // kept from shape to shape, so drawing allocates nothing
    std::vector<int> fanIndices_;
};

// The canvases, by sortingOrder then hierarchy order, each drawn in hierarchy order (parents under
// children, earlier siblings under later ones) with its canvas groups' alpha and its masks' clipping;
// world renderers on a canvas are drawn in that order too, so effects can sit over panels.
class UiPass {
public:
    void Record(const World& world, Recording& recording, WorldPass& worldPass);

private:
    // How one object on the canvas being drawn is drawn; kept from frame to frame, like SceneOrder's nodes.
    struct State {
        std::uint64_t frame = 0;
        bool hidden = false;          // neither it nor anything below it is drawn
        bool childrenHidden = false;  // a mask cuts everything below it away
        bool ownGraphic = true;       // a mask may hide its own image and text
        float alpha = 1;
        CanvasPlacement placement;
        bool clipped = false;         // its own drawing is cut to clip
        SDL_Rect clip{};
        bool childrenClipped = false;  // what is below it is cut to childClip
        SDL_Rect childClip{};
    };
    struct Entry {
        SceneOrder::Key key;
        std::size_t index;  // among the object's registered items
        DrawItem item;
    };
    const State& StateOf(const GameObject& object, const Canvas& canvas, Recording& recording);
    void SetClip(const State& state, Recording& recording);

    SDL_FPoint CanvasPixel(Vector2 p, const Viewport& viewport) const;
    void PlacedCorners(const CanvasPlacement& placement, const Rect& r, const Viewport& viewport, SDL_FPoint c[4]) const;
    void DrawImage(const Image& image, const CanvasPlacement& placement, float alpha, Recording& recording);
    void DrawRadial(const CachedTexture* texture, const CanvasPlacement& placement, const Rect& r, float fill,
                    int origin, bool clockwise, Color color, Recording& recording);
    void DrawText(const Text& text, const CanvasPlacement& placement, float alpha, Recording& recording);

    std::uint64_t frame_ = 0;
    float canvasScale_ = 1;  // output pixels per canvas unit of the canvas being drawn
    bool clipping_ = false;  // the clip the list cuts to now
    SDL_Rect clip_{};
    std::unordered_map<const GameObject*, State> states_;
    std::unordered_map<const Canvas*, std::vector<Entry>> entries_;
    TextBlock block_;
};

}  // namespace render
}  // namespace engine
