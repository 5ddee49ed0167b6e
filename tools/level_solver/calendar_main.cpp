// brevora_level_calendar: writes the calendar level files, one board per day of the calendar's cycle.
// A calendar day is played with the endless rules to a score, so its board is a starting picture, not a
// puzzle: a shape (frame, bands, corners, diamond, cross, pillars, steps, rings, tiles) drawn with one of
// the board's symmetries, a few locks placed in mirrored pairs, and a few stars on filled cells for the
// star bar. A board is kept only when it leaves room to play: 30 to 60 % of the cells filled, no full
// row or column, and every piece template has a place on it, so whatever the first deal brings fits.
//
//     brevora_level_calendar [--assets DIR] [--out DIR] [--seed N] [--days N]   writes DIR/calendar
//     brevora_level_calendar --check                                            exit 1 when a file differs
//
// The output depends only on the seed, the day count and the piece templates.
#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "level_file.h"

namespace {

constexpr int kN = rules::kSize;
using Mask = std::array<std::array<bool, kN>, kN>;

class Random {
public:
    explicit Random(unsigned seed) : engine_(seed) {}
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(engine_) < p; }

private:
    std::mt19937 engine_;
};

// ---- shapes: each draws a mask already symmetric in some way ---------------------------------------

double Centre(int i) { return i - (kN - 1) / 2.0; }

Mask Draw(const std::function<bool(int, int)>& at) {
    Mask m{};
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) m[r][c] = at(r, c);
    return m;
}

// A ring at distance d from the edge, `width` thick, open in the middle of each side.
Mask Frame(Random& random) {
    const int d = random.Pick(0, 2);
    const int width = random.Pick(1, 2);
    const int gap = random.Pick(1, 2);
    return Draw([&](int r, int c) {
        const int ring = std::min({r, c, kN - 1 - r, kN - 1 - c});
        if (ring < d || ring >= d + width) return false;
        const bool midRow = std::abs(Centre(r)) < gap, midCol = std::abs(Centre(c)) < gap;
        return !(midRow || midCol);
    });
}

// Horizontal (or vertical) bands, each broken by a gap that moves from band to band.
Mask Bands(Random& random) {
    const bool across = random.Chance(0.5);
    const int first = random.Pick(0, 1);
    const int step = random.Pick(3, 4);
    const int thick = random.Pick(1, 2);
    const int gapWidth = random.Pick(2, 3);
    Mask m = Draw([&](int r, int c) {
        const int line = across ? r : c, along = across ? c : r;
        if (line < first || (line - first) % step >= thick) return false;
        const int band = (line - first) / step;
        const int gapAt = band % 2 == 0 ? 0 : kN - gapWidth;  // alternating ends, a zig-zag path
        return !(along >= gapAt && along < gapAt + gapWidth);
    });
    return m;
}

// Squares in the four corners, with a block in the middle sometimes.
Mask Corners(Random& random) {
    const int size = random.Pick(2, 4);
    const bool hollow = size > 2 && random.Chance(0.5);
    const int middle = random.Pick(0, 2);  // half-size of a middle block, 0 for none
    return Draw([&](int r, int c) {
        const int fr = std::min(r, kN - 1 - r), fc = std::min(c, kN - 1 - c);
        if (fr < size && fc < size) return !(hollow && fr == size - 1 && fc == size - 1);
        return middle > 0 && std::abs(Centre(r)) < middle && std::abs(Centre(c)) < middle;
    });
}

// A diamond outline around the centre, one or two cells thick.
Mask Diamond(Random& random) {
    const double radius = random.Pick(3, 5) + 0.0;
    const double thick = random.Pick(1, 2) + 0.0;
    const bool outside = random.Chance(0.4);  // fill the corners outside it instead
    return Draw([&](int r, int c) {
        const double d = std::abs(Centre(r)) + std::abs(Centre(c));
        return outside ? d > radius + 2.5 : d >= radius && d < radius + thick;
    });
}

// A plus through the centre with its arms cut short of the edges, and corner dots.
Mask Cross(Random& random) {
    const int arm = random.Pick(1, 2);  // half-width of the arms
    const int reach = random.Pick(3, 4);
    const bool dots = random.Chance(0.6);
    return Draw([&](int r, int c) {
        const double ar = std::abs(Centre(r)), ac = std::abs(Centre(c));
        const bool plus = (ar < arm && ac < reach) || (ac < arm && ar < reach);
        const bool dot = dots && ar > 3 && ac > 3;
        return plus || dot;
    });
}

// Upright pillars two cells wide standing on both edges, the inner ones shorter or taller.
Mask Pillars(Random& random) {
    const int outer = random.Pick(2, 4);
    const int inner = std::clamp(outer + (random.Chance(0.5) ? 1 : -1), 1, 4);
    return Draw([&](int r, int c) {
        const int fromEdge = std::min(c, kN - 1 - c);
        if (fromEdge == 2) return false;
        const int h = fromEdge < 2 ? outer : inner;
        return r < h || r >= kN - h;
    });
}

// A staircase from one corner to the other, turned a half turn onto itself.
Mask Steps(Random& random) {
    const int thick = random.Pick(2, 3);
    const int offset = random.Pick(3, 5);
    return Draw([&](int r, int c) {
        const int d = (r / 2) * 2 - (c / 2) * 2;  // a diagonal in steps of two
        return std::abs(d - offset) < thick || std::abs(d + offset) < thick;
    });
}

// Two rings, one inside the other: the outer open in the middle of each side, the inner at its corners.
Mask Rings(Random& random) {
    const int outer = random.Pick(0, 1);
    const int inner = outer + random.Pick(2, 3);
    return Draw([&](int r, int c) {
        const int ring = std::min({r, c, kN - 1 - r, kN - 1 - c});
        if (ring != outer && ring != inner) return false;
        const double ar = std::abs(Centre(r)), ac = std::abs(Centre(c));
        if (ring == outer) return !(ar < 1 || ac < 1);
        return !(ar > 3.5 - inner && ac > 3.5 - inner);
    });
}

// Two-by-two tiles on a chequer of tiles, thinned from the centre.
Mask Tiles(Random& random) {
    const int parity = random.Pick(0, 1);
    const int hole = random.Pick(1, 2);
    return Draw([&](int r, int c) {
        if ((r / 2 + c / 2) % 2 != parity) return false;
        return std::abs(Centre(r)) > hole || std::abs(Centre(c)) > hole;
    });
}

using Shape = Mask (*)(Random&);
constexpr std::array<Shape, 9> kShapes = {Frame, Bands, Corners, Diamond, Cross, Pillars, Steps, Rings, Tiles};

// ---- the board ------------------------------------------------------------------------------------

struct Templates {
    std::vector<challenge::Piece> pieces;
};

int Filled(const Mask& m) {
    int n = 0;
    for (const auto& row : m) n += static_cast<int>(std::count(row.begin(), row.end(), true));
    return n;
}

bool FullLine(const Mask& m) {
    for (int i = 0; i < kN; ++i) {
        bool row = true, col = true;
        for (int j = 0; j < kN; ++j) {
            row = row && m[i][j];
            col = col && m[j][i];
        }
        if (row || col) return true;
    }
    return false;
}

bool Fits(const Mask& m, const challenge::Piece& piece) {
    for (int row = 0; row < kN; ++row)
        for (int col = 0; col < kN; ++col) {
            bool free = true;
            for (const rules::CellOffset& o : piece.cells) {
                const int r = row - o.y, c = col + o.x;
                free = free && r >= 0 && r < kN && c >= 0 && c < kN && !m[r][c];
            }
            if (free) return true;
        }
    return false;
}

// The images of a cell under the symmetries the shape has (left-right, top-bottom, half turn), itself
// included, so locks and stars keep the shape's symmetry.
std::vector<std::pair<int, int>> Group(const Mask& shape, int r, int c) {
    auto holds = [&](auto image) {
        for (int i = 0; i < kN; ++i)
            for (int j = 0; j < kN; ++j) {
                const auto [ii, jj] = image(i, j);
                if (shape[i][j] != shape[ii][jj]) return false;
            }
        return true;
    };
    using Image = std::function<std::pair<int, int>(int, int)>;
    const std::array<Image, 3> images = {[](int i, int j) { return std::pair{i, kN - 1 - j}; },
                                         [](int i, int j) { return std::pair{kN - 1 - i, j}; },
                                         [](int i, int j) { return std::pair{kN - 1 - i, kN - 1 - j}; }};
    std::set<std::pair<int, int>> cells = {{r, c}};
    for (const Image& image : images)
        if (holds(image)) {
            std::set<std::pair<int, int>> more = cells;
            for (const auto& [i, j] : cells) more.insert(image(i, j));
            cells = std::move(more);
        }
    return {cells.begin(), cells.end()};
}

// Locks in mirrored groups on filled cells, some of them double; stars on other filled cells.
challenge::Record Dress(const Mask& shape, int levelId, Random& random) {
    challenge::Record record;
    record.levelId = levelId;
    std::vector<std::pair<int, int>> filled;
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) {
            record.codes[r][c] = shape[r][c] ? 1 : 0;
            if (shape[r][c]) filled.push_back({r, c});
        }
    std::shuffle(filled.begin(), filled.end(), std::mt19937(static_cast<unsigned>(random.Pick(0, 1 << 30))));
    Mask used{};
    auto take = [&](std::size_t& next) {
        for (; next < filled.size(); ++next) {
            const auto group = Group(shape, filled[next].first, filled[next].second);
            if (std::any_of(group.begin(), group.end(), [&](const auto& cell) { return used[cell.first][cell.second]; }))
                continue;
            for (const auto& [r, c] : group) used[r][c] = true;
            ++next;
            return group;
        }
        return std::vector<std::pair<int, int>>{};
    };
    std::size_t next = 0;
    const int lockGroups = random.Pick(1, 3);
    for (int g = 0; g < lockGroups; ++g) {
        const int code = random.Chance(0.3) ? 3 : 2;
        for (const auto& [r, c] : take(next)) record.codes[r][c] = code;
    }
    const int starGroups = random.Pick(1, 2);
    for (int g = 0; g < starGroups; ++g)
        for (const auto& [r, c] : take(next)) record.flowers[static_cast<std::size_t>(r * kN + c)] = true;
    return record;
}

std::string BoardKey(const Mask& m) {
    std::string key;
    for (const auto& row : m)
        for (bool b : row) key += b ? '1' : '0';
    return key;
}

std::optional<challenge::Record> MakeDay(int levelId, const Templates& templates, Random& random,
                                         std::set<std::string>& seen) {
    const Shape shape = kShapes[static_cast<std::size_t>(levelId - 1) % kShapes.size()];
    for (int attempt = 0; attempt < 500; ++attempt) {
        const Mask mask = shape(random);
        const int filled = Filled(mask);
        if (filled < 30 || filled > 60 || FullLine(mask)) continue;
        if (!std::all_of(templates.pieces.begin(), templates.pieces.end(),
                         [&](const challenge::Piece& p) { return Fits(mask, p); }))
            continue;
        // A shape seen on an earlier day is drawn again with other parameters while there are tries left.
        if (!seen.insert(BoardKey(mask)).second && attempt < 400) continue;
        return Dress(mask, levelId, random);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path assets = BREVORA_ASSETS_DIR;
    std::optional<std::filesystem::path> out;
    unsigned seed = 1231;
    int days = 31;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check") check = true;
        else if (arg == "--assets" && i + 1 < argc) assets = argv[++i];
        else if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else if (arg == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::stoul(argv[++i]));
        else if (arg == "--days" && i + 1 < argc) days = std::stoi(argv[++i]);
        else {
            std::cerr << "usage: brevora_level_calendar [--assets DIR] [--out DIR] [--seed N] [--days N] [--check]\n";
            return 2;
        }
    }
    if (days < 1) {
        std::cerr << "--days must be at least 1\n";
        return 2;
    }
    if (!out) out = assets / "levels";
    std::string error;
    std::optional<std::vector<challenge::Piece>> pieces = challenge::ReadTemplates(assets, &error);
    if (!pieces) {
        std::cerr << error << "\n";
        return 2;
    }
    Templates templates;
    templates.pieces = std::move(*pieces);
    Random random(seed);
    std::set<std::string> seen;
    const std::filesystem::path folder = *out / "calendar";
    int status = 0;
    for (int id = 1; id <= days; ++id) {
        const std::optional<challenge::Record> record = MakeDay(id, templates, random, seen);
        if (!record) {
            std::cerr << "calendar " << id << ": no board leaves room to play\n";
            status = 1;
            continue;
        }
        const std::filesystem::path file = folder / (std::to_string(id) + ".json");
        const std::string text = challenge::RecordText(*record);
        if (!challenge::WriteOrCheck(file, text, check)) status = 1;
        else if (!check) std::cout << "calendar/" << id << " written\n" << std::flush;
    }
    return status;
}
