// Text layout: fonts, widths, breaking a text into lines and placing the lines in the text's rect.
#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/render_internal.h"
#include "platform/ui.h"

namespace engine::render {
namespace {

// Body text is DejaVu Sans; bold text (numbers, titles, combo words) is the rounded display face,
// or DejaVu Sans Bold where that is not installed.
constexpr const char* kFontRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFontDisplay = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf";
constexpr const char* kFontBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Widths kept before the whole table is forgotten.
constexpr std::size_t kMostWidths = 4096;

// Small text is rendered at its exact size (hinting matters there), large text in steps of 4 pixels.
int FontBucket(float pixels) {
    // Rounded first, then stepped: above 48 the size goes to the nearest multiple of 4, so 49
    // becomes 48 and 50 becomes 52. The clamp keeps tiny or huge requests within 4 to 256.
    int size = static_cast<int>(std::lround(pixels));
    if (size > 48) size = (size + 2) / 4 * 4;
    return std::clamp(size, 4, 256);
}

// Byte count of a UTF-8 character, read from its first byte. A stray continuation byte counts as
// 1, so a loop stepping by this value moves on even through malformed text.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

// On failure the program can go on without text: Font then returns null and Lay returns false.
bool TextLayout::Start() {
    if (library_.Start()) return true;
    Log::Error(std::string("text rendering unavailable: ") + TTF_GetError());
    return false;
}

// Width does not check the limit itself, so the table can pass it between two calls of this.
void TextLayout::Trim() {
    if (widths_.size() > kMostWidths) widths_.clear();
}

// Bold falls back from the display face to DejaVu Bold and then to the regular face. The result is
// stored under the size and weight asked for, so a fallback is found directly next time. A total
// failure is not stored: the files are tried again on the next call, but the log gets one error.
TTF_Font* TextLayout::Font(int size, bool bold) {
    if (!library_.started()) return nullptr;
    auto key = std::make_pair(size, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
    sdl::Font font{TTF_OpenFont(bold ? kFontDisplay : kFontRegular, size)};
    if (!font && bold) {
        if (!displayMissing_)
            Log::Warning(std::string("display face missing (fonts-quicksand), bold text in DejaVu: ") + TTF_GetError());
        displayMissing_ = true;
        font.reset(TTF_OpenFont(kFontBold, size));
    }
    if (!font && bold) font.reset(TTF_OpenFont(kFontRegular, size));
    if (!font) {
        if (!fontMissing_) Log::Error(std::string("font missing (fonts-dejavu-core): ") + TTF_GetError());
        fontMissing_ = true;
        return nullptr;
    }
    // The map owns the font; the caller borrows the pointer.
    return (fonts_[key] = std::move(font)).get();
}

int TextLayout::Width(TTF_Font* font, int size, bool bold, const std::string& text) {
    WidthKey key{size, bold, text};
    if (auto it = widths_.find(key); it != widths_.end()) return it->second;
    int width = 0, height = 0;
    // A failed measurement is stored as 0 as well, so the same string is not measured again until
    // the table is trimmed.
    if (TTF_SizeUTF8(font, text.c_str(), &width, &height) != 0) width = 0;
    widths_[std::move(key)] = width;
    return width;
}

// Here maxWidth is in pixels of the rendered font, and 0 or less turns wrapping off. The loop
// condition includes the end of the text, so an empty text gives one empty line and "a\n" gives
// two.
std::vector<std::string> TextLayout::Lines(TTF_Font* font, int size, bool bold, const std::string& text, float maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string paragraph = text.substr(start, end - start);
        start = end + 1;
        if (maxWidth <= 0 || static_cast<float>(Width(font, size, bold, paragraph)) <= maxWidth) {
            lines.push_back(paragraph);
            continue;
        }
        std::string line;
        std::size_t at = 0;
        while (at < paragraph.size()) {
            std::size_t wordEnd = paragraph.find(' ', at);
            if (wordEnd == std::string::npos) wordEnd = paragraph.size();
            const std::string word = paragraph.substr(at, wordEnd - at);
            at = wordEnd + 1;
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (static_cast<float>(Width(font, size, bold, candidate)) <= maxWidth) {
                line = candidate;
                continue;
            }
            // The word did not fit behind the line, so the line is closed and the word is rebuilt
            // below character by character. A word that fits by itself comes out whole, and later
            // words may still join it.
            if (!line.empty()) lines.push_back(line);
            line.clear();
            // A word longer than the whole width breaks between characters.
            for (std::size_t i = 0; i < word.size();) {
                const std::size_t length = SequenceLength(static_cast<unsigned char>(word[i]));
                const std::string piece = word.substr(i, length);
                i += length;
                // The check for an empty line lets a single character wider than the limit stand
                // alone instead of pushing empty lines.
                if (!line.empty() && static_cast<float>(Width(font, size, bold, line + piece)) > maxWidth) {
                    lines.push_back(line);
                    line.clear();
                }
                line += piece;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

bool TextLayout::Lay(const Text& text, const Rect& r, float fontPixels, TextureCache& textures, TextBlock& block) {
    block.lines.clear();
    const int size = FontBucket(fontPixels);
    TTF_Font* font = Font(size, text.bold);
    // At font size 20 shown 50 pixels high, the bucket is 52 and a unit is 20/52, so rounding the
    // size does not change how large the text appears.
    if (!font) return false;
    // Local units of the text's own space per pixel of the font size it is rendered at.
    const float unit = static_cast<float>(text.fontSize) / static_cast<float>(size);
    const float maxWidth = text.wrap && r.width > 0 ? r.width / unit : 0;
    const std::vector<std::string> lines = Lines(font, size, text.bold, text.text, maxWidth);
    const float lineHeight = static_cast<float>(TTF_FontLineSkip(font)) * unit * text.lineSpacing;
    const float fontHeight = static_cast<float>(TTF_FontHeight(font)) * unit;
    // Lines returns at least one line, so the subtraction cannot wrap below zero.
    block.height = lineHeight * static_cast<float>(lines.size() - 1) + fontHeight;
    // The alignment values run row by row, three to a row: 5 gives row 1 and column 2, which is
    // middle right.
    const int anchor = static_cast<int>(text.alignment);
    const int row = anchor / 3, column = anchor % 3;
    block.top = row == 0 ? r.yMax() : row == 1 ? r.center().y + block.height * 0.5f : r.y + block.height;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // An empty line draws nothing but keeps its height, since the position comes from the
        // index.
        if (lines[i].empty()) continue;
        const CachedTexture* texture = textures.TextTexture(font, size, text.bold, lines[i]);
        if (!texture) continue;
        const float width = static_cast<float>(Width(font, size, text.bold, lines[i])) * unit;
        const float x = column == 0 ? r.x : column == 1 ? r.center().x - width * 0.5f : r.xMax() - width;
        const float lineTop = block.top - lineHeight * static_cast<float>(i);
        const float height = static_cast<float>(texture->height) * unit;
        // The block borrows textures owned by the cache, so it should be laid again for each
        // drawing and not kept across frames.
        block.lines.push_back({texture, {x, lineTop - height, static_cast<float>(texture->width) * unit, height}});
    }
    return true;
}

}  // namespace engine::render
