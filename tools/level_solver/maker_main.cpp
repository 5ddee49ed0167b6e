// brevora_level_maker: writes the challenge level files. A board is built backwards from its end: each
// step takes back one placement and the lines it cleared (every cell of such a line gains the code it
// lost, a crossing may gain a lock), so the steps read forwards are a winning line by construction.
// Steps come in pairs mirrored by the board's symmetry, so boards come out as shapes (bands, crosses,
// frames) rather than noise. Many candidates are made per level; the solver checks each, random play-outs
// measure how forgiving it is, and the pick for a hard level is a tight one with locks, for an easy one a
// forgiving one. A few boards are drawn by hand below; the maker checks those the same way.
//
//     brevora_level_maker [--assets DIR] [--out DIR] [--seed N]      writes DIR/common and DIR/flower
//     brevora_level_maker --check                                     exit 1 when a file on disk differs
//
// The output depends only on the seed and the piece templates.
#include <algorithm>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>

#include "level_file.h"
#include "solver.h"

namespace {

using challenge::Kind;
using rules::Board;
using rules::CellOffset;

constexpr int kN = rules::kSize;

enum class Symmetry { Mirror, Flip, Turn };  // left-right, top-bottom, half turn

rules::BoardCell Image(Symmetry s, rules::BoardCell c) {
    switch (s) {
        case Symmetry::Mirror: return {c.row, kN - 1 - c.col};
        case Symmetry::Flip: return {kN - 1 - c.row, c.col};
        case Symmetry::Turn: return {kN - 1 - c.row, kN - 1 - c.col};
    }
    return c;
}

struct Placement {
    int piece = 1;  // template number
    int row = 0;
    int col = 0;
};

struct Templates {
    std::map<int, challenge::Piece> pieces;

    const std::vector<CellOffset>& Cells(int id) const { return pieces.at(id).cells; }

    std::vector<rules::BoardCell> Covered(const Placement& p) const {
        std::vector<rules::BoardCell> cells;
        for (const CellOffset& o : Cells(p.piece)) cells.push_back({p.row - o.y, p.col + o.x});
        return cells;
    }

    // The placement covering the image of p's cells, if some template has that shape.
    std::optional<Placement> ImageOf(const Placement& p, Symmetry s) const {
        std::vector<rules::BoardCell> target;
        for (const rules::BoardCell c : Covered(p)) target.push_back(Image(s, c));
        auto byReading = [](rules::BoardCell a, rules::BoardCell b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
        std::sort(target.begin(), target.end(), byReading);
        for (const auto& [id, piece] : pieces) {
            if (piece.cells.size() != target.size()) continue;
            // Put the template's first cell in reading order on the target's first, then compare.
            std::vector<rules::BoardCell> own;
            for (const CellOffset& o : piece.cells) own.push_back({-o.y, o.x});
            std::sort(own.begin(), own.end(), byReading);
            const int dr = target[0].row - own[0].row;
            const int dc = target[0].col - own[0].col;
            bool same = true;
            for (std::size_t i = 0; i < own.size() && same; ++i)
                same = own[i].row + dr == target[i].row && own[i].col + dc == target[i].col;
            if (same) return Placement{id, dr, dc};
        }
        return std::nullopt;
    }
};

bool Inside(rules::BoardCell c) { return c.row >= 0 && c.row < kN && c.col >= 0 && c.col < kN; }

// Lays the piece and clears its lines, as a placement does.
void PlaceAndClear(Board& board, const std::vector<rules::BoardCell>& cells) {
    std::vector<CellOffset> covered;
    for (const rules::BoardCell c : cells) {
        board[c.row][c.col] = 1;
        covered.push_back({c.col, c.row});
    }
    rules::ApplyClear(board, rules::FindFullLines(board, covered, false));
}

bool HasFullLine(const Board& board) {
    for (int i = 0; i < kN; ++i)
        if (rules::RowFull(board, i) || rules::ColumnFull(board, i)) return true;
    return false;
}

bool Symmetric(const Board& board, Symmetry s) {
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) {
            const rules::BoardCell i = Image(s, {r, c});
            if (board[r][c] != board[i.row][i.col]) return false;
        }
    return true;
}

// Takes back one placement whose clear left `after`: the cleared lines are the rows in rowMask and the
// columns in columnMask. A crossing cell that ended empty was a block or a lock (lockAt decides).
std::optional<Board> Unplay(const Board& after, const std::vector<rules::BoardCell>& cells, unsigned rowMask,
                            unsigned columnMask, const std::function<bool(rules::BoardCell)>& lockAt) {
    Board before = after;
    auto inLines = [&](rules::BoardCell c) { return ((rowMask >> c.row) & 1u) || ((columnMask >> c.col) & 1u); };
    for (const rules::BoardCell c : cells) {
        if (!Inside(c)) return std::nullopt;
        // A placed cell on a cleared line is gone afterwards; one off the lines stays a block.
        if (after[c.row][c.col] != (inLines(c) ? 0 : 1)) return std::nullopt;
        before[c.row][c.col] = 0;
    }
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) {
            if (std::find(cells.begin(), cells.end(), rules::BoardCell{r, c}) != cells.end()) continue;
            const int hits = static_cast<int>((rowMask >> r) & 1u) + static_cast<int>((columnMask >> c) & 1u);
            if (hits == 0) continue;
            const int a = after[r][c];
            if (hits == 1) {
                if (a > 2) return std::nullopt;
                before[r][c] = a + 1;
            } else if (a == 0) {
                before[r][c] = lockAt({r, c}) ? 2 : 1;
            } else if (a == 1) {
                before[r][c] = 3;
            } else {
                return std::nullopt;
            }
        }
    Board check = before;
    PlaceAndClear(check, cells);
    if (check != after) return std::nullopt;
    return before;
}

struct Design {
    Board board{};
    std::vector<Placement> line;  // forward order
    std::array<bool, challenge::kCells> flowers{};
    std::vector<int> spares;
};

// What one level is to be: its kind, identifier, difficulty and the shape its steps follow.
struct Plan {
    Kind kind = Kind::Clear;
    int levelId = 0;
    bool easy = false;
    int divide = 0;
    int steps = 3;          // placements of the built line
    Symmetry symmetry = Symmetry::Mirror;
};

class Maker {
public:
    Maker(Templates templates, unsigned seed) : t_(std::move(templates)), random_(seed) {}

    std::optional<challenge::Level> MakeLevel(const Plan& plan, challenge::Record& record);

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    std::optional<Design> Build(const Plan& plan);
    // One step back from `after`, the placement found at random; nullopt when this try found none.
    std::optional<std::pair<Board, Placement>> StepBack(const Board& after, const Plan& plan, unsigned lockSeed,
                                                        std::optional<Placement> forced, unsigned* rows,
                                                        unsigned* columns);
    void ChooseFlowers(const Plan& plan, Design& design);
    void Decorate(const Plan& plan, Design& design);
    challenge::Level ToLevel(const Plan& plan, const Design& design, std::vector<std::string>& names, int& target);

    Templates t_;
    std::mt19937 random_;
    std::set<std::string> seen_;
};

int PieceFor(std::mt19937& random, bool easy) {
    // Pieces that make shapes readable on a board; the single cell and the domino are kept for easy trays.
    static const std::vector<int> hard = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22,
                                          23, 24, 26, 27, 28, 29, 30, 31, 32};
    static const std::vector<int> gentle = {2, 3, 4, 5, 12, 13, 14, 10, 11, 23, 24, 6, 7, 8, 9};
    const std::vector<int>& pool = easy ? gentle : hard;
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
}

std::optional<std::pair<Board, Placement>> Maker::StepBack(const Board& after, const Plan& plan, unsigned lockSeed,
                                                           std::optional<Placement> forced, unsigned* rows,
                                                           unsigned* columns) {
    const Placement p = forced ? *forced : Placement{PieceFor(random_, plan.easy), Pick(0, kN - 1), Pick(0, kN - 1)};
    const std::vector<rules::BoardCell> cells = t_.Covered(p);
    for (const rules::BoardCell c : cells)
        if (!Inside(c) || after[c.row][c.col] > 1) return std::nullopt;
    unsigned pieceRows = 0, pieceColumns = 0;
    for (const rules::BoardCell c : cells) {
        pieceRows |= 1u << c.row;
        pieceColumns |= 1u << c.col;
    }
    auto lockAt = [&](rules::BoardCell c) {
        // The same answer for a cell and its images, so a symmetric pair of steps stays symmetric.
        const rules::BoardCell i = Image(plan.symmetry, c);
        const int a = std::min(c.row * kN + c.col, i.row * kN + i.col);
        return ((static_cast<unsigned>(a) * 2654435761u ^ lockSeed) >> 7) % 8 == 0;
    };
    if (forced) {
        if (auto before = Unplay(after, cells, *rows, *columns, lockAt)) return std::make_pair(*before, p);
        return std::nullopt;
    }
    // Every choice of lines through the piece that leaves what `after` shows.
    std::vector<std::pair<unsigned, unsigned>> choices;
    const unsigned bits = pieceRows | (pieceColumns << kN);
    for (unsigned sub = bits;; sub = (sub - 1) & bits) {
        if (sub != 0) {
            const unsigned r = sub & ((1u << kN) - 1), c = sub >> kN;
            bool ok = true;
            for (const rules::BoardCell cell : cells) {
                const bool on = ((r >> cell.row) & 1u) || ((c >> cell.col) & 1u);
                ok = ok && after[cell.row][cell.col] == (on ? 0 : 1);
            }
            if (ok) choices.emplace_back(r, c);
        }
        if (sub == 0) break;
    }
    if (choices.empty()) return std::nullopt;
    const auto [r, c] = choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random_)];
    const std::optional<Board> before = Unplay(after, cells, r, c, lockAt);
    if (!before) return std::nullopt;
    *rows = r;
    *columns = c;
    return std::make_pair(*before, p);
}

unsigned ImageLines(unsigned mask, bool rowsMask, Symmetry s) {
    unsigned out = 0;
    for (int i = 0; i < kN; ++i) {
        if (!((mask >> i) & 1u)) continue;
        const rules::BoardCell c = Image(s, rowsMask ? rules::BoardCell{i, 0} : rules::BoardCell{0, i});
        out |= 1u << (rowsMask ? c.row : c.col);
    }
    return out;
}

std::optional<Design> Maker::Build(const Plan& plan) {
    Board board{};
    std::vector<Placement> backwards;
    const unsigned lockSeed = static_cast<unsigned>(random_());
    for (int tries = 0; tries < 400 && static_cast<int>(backwards.size()) < plan.steps; ++tries) {
        unsigned rows = 0, columns = 0;
        auto first = StepBack(board, plan, lockSeed, std::nullopt, &rows, &columns);
        if (!first) continue;
        std::vector<Placement> round{first->second};
        Board before = first->first;
        const std::optional<Placement> image = t_.ImageOf(first->second, plan.symmetry);
        if (!image) continue;
        auto sameCells = [&](const Placement& a, const Placement& b) {
            auto x = t_.Covered(a), y = t_.Covered(b);
            auto less = [](rules::BoardCell p, rules::BoardCell q) { return p.row != q.row ? p.row < q.row : p.col < q.col; };
            std::sort(x.begin(), x.end(), less);
            std::sort(y.begin(), y.end(), less);
            return x == y;
        };
        if (!sameCells(*image, first->second)) {
            unsigned imageRows = ImageLines(rows, true, plan.symmetry);
            unsigned imageColumns = ImageLines(columns, false, plan.symmetry);
            auto second = StepBack(before, plan, lockSeed, image, &imageRows, &imageColumns);
            if (!second) continue;
            round.push_back(second->second);
            before = second->first;
        }
        if (static_cast<int>(backwards.size() + round.size()) > plan.steps) continue;
        if (!Symmetric(before, plan.symmetry) || HasFullLine(before)) continue;
        board = before;
        backwards.insert(backwards.end(), round.begin(), round.end());
    }
    if (static_cast<int>(backwards.size()) != plan.steps) return std::nullopt;
    Design design;
    design.board = board;
    design.line.assign(backwards.rbegin(), backwards.rend());
    return design;
}

// Flowers sit on blocks the line removes, in whole orbits of the symmetry; a hard level prefers locked
// blocks, which need more than one clear.
void Maker::ChooseFlowers(const Plan& plan, Design& design) {
    Board board = design.board;
    std::array<bool, challenge::kCells> removed{};
    for (const Placement& p : design.line) {
        const Board before = board;
        PlaceAndClear(board, t_.Covered(p));
        for (int r = 0; r < kN; ++r)
            for (int c = 0; c < kN; ++c)
                if (before[r][c] > 0 && board[r][c] == 0 && design.board[r][c] > 0) removed[static_cast<std::size_t>(r * kN + c)] = true;
    }
    // Keep only cells never filled by a placement before their removal: those are the level's own blocks.
    const double chance = plan.easy ? 0.35 : 0.3;
    for (int r = 0; r < kN; ++r)
        for (int c = 0; c < kN; ++c) {
            const rules::BoardCell i = Image(plan.symmetry, {r, c});
            if (i.row * kN + i.col < r * kN + c) continue;
            if (!removed[static_cast<std::size_t>(r * kN + c)] || !removed[static_cast<std::size_t>(i.row * kN + i.col)]) continue;
            const bool locked = design.board[r][c] > 1;
            if (!Chance(locked && !plan.easy ? 0.7 : chance)) continue;
            design.flowers[static_cast<std::size_t>(r * kN + c)] = true;
            design.flowers[static_cast<std::size_t>(i.row * kN + i.col)] = true;
        }
}

// A flower board keeps blocks the line never clears: small boxes and bars in symmetric pairs, off every
// cleared line and every placed cell, so the line stays the same; some are locked.
void Maker::Decorate(const Plan& plan, Design& design) {
    unsigned clearedRows = 0, clearedColumns = 0, coveredCells[kN] = {};
    Board board = design.board;
    for (const Placement& p : design.line) {
        std::vector<CellOffset> covered;
        for (const rules::BoardCell c : t_.Covered(p)) {
            board[c.row][c.col] = 1;
            covered.push_back({c.col, c.row});
            coveredCells[c.row] |= 1u << c.col;
        }
        const rules::FullLines lines = rules::FindFullLines(board, covered, false);
        for (const int r : lines.rows()) clearedRows |= 1u << r;
        for (const int c : lines.columns()) clearedColumns |= 1u << c;
        rules::ApplyClear(board, lines);
    }
    auto free = [&](rules::BoardCell x) {
        return Inside(x) && !((clearedRows >> x.row) & 1u) && !((clearedColumns >> x.col) & 1u) &&
               !((coveredCells[x.row] >> x.col) & 1u) && design.board[x.row][x.col] == 0;
    };
    // A box, a bar across or a bar down, as cells from its top-left.
    static const std::vector<std::vector<rules::BoardCell>> kShapes = {
        {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {{0, 0}, {0, 1}}, {{0, 0}, {1, 0}}, {{0, 0}, {0, 1}, {0, 2}}};
    const int pieces = plan.easy ? Pick(0, 1) : Pick(1, 3);
    for (int tries = 0, placed = 0; tries < 60 && placed < pieces; ++tries) {
        const auto& shape = kShapes[static_cast<std::size_t>(Pick(0, static_cast<int>(kShapes.size()) - 1))];
        const rules::BoardCell at{Pick(0, kN - 1), Pick(0, kN - 1)};
        std::vector<rules::BoardCell> cells;
        for (const rules::BoardCell d : shape) {
            const rules::BoardCell c{at.row + d.row, at.col + d.col};
            cells.push_back(c);
            cells.push_back(Image(plan.symmetry, c));
        }
        if (!std::all_of(cells.begin(), cells.end(), free)) continue;
        const int code = Chance(plan.easy ? 0.15 : 0.5) ? 2 : 1;
        for (const rules::BoardCell c : cells) design.board[c.row][c.col] = code;
        ++placed;
    }
}

challenge::Level Maker::ToLevel(const Plan& plan, const Design& design, std::vector<std::string>& names, int& target) {
    challenge::Level level;
    level.levelId = plan.levelId;
    level.kind = plan.kind;
    level.divide = plan.divide;
    level.codes = design.board;
    level.flowers = design.flowers;
    std::vector<int> tray;
    for (const Placement& p : design.line) tray.push_back(p.piece);
    tray.insert(tray.end(), design.spares.begin(), design.spares.end());
    std::shuffle(tray.begin(), tray.end(), random_);
    names.clear();
    for (const int id : tray) {
        names.push_back(std::to_string(id));
        level.tray.push_back(t_.pieces.at(id));
    }
    if (plan.kind == Kind::Clear) {
        target = challenge::FilledCells(design.board);
    } else {
        const int flowers = static_cast<int>(std::count(design.flowers.begin(), design.flowers.end(), true));
        // An easy level forgives one flower, as long as a single piece cannot gather the rest.
        target = flowers;
        if (plan.easy) {
            level.target = flowers - 1;
            const challenge::Solution quickest = challenge::Solve(level, {true, 200'000});
            if (quickest.winnable && quickest.moves.size() >= 2) target = flowers - 1;
        }
    }
    level.target = target;
    return level;
}

double WinShare(const challenge::Level& level, int playouts, unsigned seed) {
    std::mt19937 random(seed);
    int wins = 0;
    for (int i = 0; i < playouts; ++i) wins += challenge::RandomPlayout(level, random).won ? 1 : 0;
    return static_cast<double>(wins) / playouts;
}

std::string BoardKey(const Board& board, const std::array<bool, challenge::kCells>& flowers) {
    std::string key;
    for (const auto& row : board)
        for (const int code : row) key += static_cast<char>('0' + code);
    for (const bool f : flowers) key += f ? '1' : '0';
    return key;
}

std::optional<challenge::Level> Maker::MakeLevel(const Plan& plan, challenge::Record& record) {
    struct Candidate {
        challenge::Level level;
        std::vector<std::string> names;
        int target = 0;
        double share = 0;
        double score = 0;
    };
    std::vector<Candidate> candidates;
    for (int attempt = 0; attempt < 20000 && candidates.size() < (plan.easy ? 60u : 24u); ++attempt) {
        std::optional<Design> design = Build(plan);
        if (!design) continue;
        const int filled = challenge::FilledCells(design->board);
        if (filled < (plan.easy ? 10 : 14) || filled > 60) continue;
        if (plan.kind == Kind::Gather) {
            Decorate(plan, *design);
            ChooseFlowers(plan, *design);
            const int flowers = static_cast<int>(std::count(design->flowers.begin(), design->flowers.end(), true));
            if (flowers < (plan.easy ? 4 : 5) || flowers > 14) continue;
        }
        for (int i = static_cast<int>(design->line.size()); i < 3 + plan.divide; ++i)
            design->spares.push_back(plan.easy ? std::vector<int>{1, 2, 3, 1}[static_cast<std::size_t>(Pick(0, 3))]
                                               : PieceFor(random_, false));
        if (HasFullLine(design->board)) continue;
        Candidate c;
        c.level = ToLevel(plan, *design, c.names, c.target);
        if (!seen_.insert(BoardKey(c.level.codes, c.level.flowers)).second) continue;
        const challenge::Solution solution = challenge::Solve(c.level, {true, 2'000'000});
        // No level is won by one piece; a hard one needs at least three.
        if (!solution.winnable || solution.moves.size() < (plan.easy ? 2u : 3u)) continue;
        const int locks = challenge::Locks(c.level.codes);
        // Locks where they make the order matter, not a board of them.
        if (plan.easy ? locks > 2 : locks < 2 || locks > 12 + 4 * plan.divide) continue;
        c.share = WinShare(c.level, 1500, 7u + static_cast<unsigned>(plan.levelId));
        // Hard: tight (few random wins) and locked; easy: forgiving and open.
        c.score = plan.easy ? c.share - 0.01 * locks : -c.share + 0.002 * locks;
        candidates.push_back(std::move(c));
    }
    if (candidates.empty()) return std::nullopt;
    const auto best = std::max_element(candidates.begin(), candidates.end(),
                                       [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
    record.levelId = plan.levelId;
    record.divide = plan.divide;
    record.target = best->target;
    record.underblocks = best->names;
    record.codes = best->level.codes;
    record.flowers = best->level.flowers;
    return best->level;
}

std::vector<Plan> Plans() {
    std::vector<Plan> plans;
    const Symmetry cycle[] = {Symmetry::Mirror, Symmetry::Turn, Symmetry::Mirror, Symmetry::Flip};
    for (int id = 0; id < 30; ++id) {
        const int divide = id < 8 ? 0 : id < 20 ? 1 : 2;
        plans.push_back({Kind::Clear, id, false, divide, 3 + divide, cycle[id % 4]});
    }
    for (int id = 102; id <= 108; ++id) plans.push_back({Kind::Clear, id, true, id % 2, 2, cycle[id % 4]});
    for (int id = 0; id < 14; ++id) {
        const int divide = id < 4 ? 0 : id < 9 ? 1 : 2;
        plans.push_back({Kind::Gather, id, false, divide, 3 + divide, cycle[(id + 1) % 4]});
    }
    for (int id = 101; id <= 107; ++id) plans.push_back({Kind::Gather, id, true, id % 2, 2 + id % 2, cycle[id % 4]});
    return plans;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path assets = BREVORA_ASSETS_DIR;
    std::optional<std::filesystem::path> out;
    unsigned seed = 2026;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--check") check = true;
        else if (arg == "--assets" && i + 1 < argc) assets = argv[++i];
        else if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else if (arg == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::stoul(argv[++i]));
        else {
            std::cerr << "usage: brevora_level_maker [--assets DIR] [--out DIR] [--seed N] [--check]\n";
            return 2;
        }
    }
    if (!out) out = assets / "levels";
    std::string error;
    std::optional<std::vector<challenge::Piece>> pieces = challenge::ReadTemplates(assets, &error);
    if (!pieces) {
        std::cerr << error << "\n";
        return 2;
    }
    Templates templates;
    for (int id = 1; id <= challenge::kTemplates; ++id) templates.pieces.emplace(id, std::move((*pieces)[id - 1]));
    Maker maker(std::move(templates), seed);
    int status = 0;
    for (const Plan& plan : Plans()) {
        challenge::Record record;
        if (!maker.MakeLevel(plan, record)) {
            std::cerr << (plan.kind == Kind::Clear ? "common " : "flower ") << plan.levelId << ": no candidate\n";
            status = 1;
            continue;
        }
        const std::filesystem::path folder = *out / (plan.kind == Kind::Clear ? "common" : "flower");
        const std::filesystem::path file = folder / (std::to_string(plan.levelId) + ".json");
        const std::string text = challenge::RecordText(record);
        if (!challenge::WriteOrCheck(file, text, check)) status = 1;
        else if (!check) std::cout << folder.filename().string() << "/" << plan.levelId << " written\n" << std::flush;
    }
    return status;
}
