#include "solver.h"

#include <algorithm>
#include <unordered_set>

namespace challenge {
namespace {

// A position packed for the memo: two bits per cell code, one bit per flower still on a block (a flag on
// an empty cell can never be gathered), then the used slots and the progress.
struct Key {
    std::array<std::uint64_t, 6> words{};
    std::uint64_t tail = 0;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const {
        std::uint64_t h = 0x9e3779b97f4a7c15ull ^ key.tail;
        for (const std::uint64_t w : key.words) h = (h ^ w) * 0x100000001b3ull + (h >> 29);
        return static_cast<std::size_t>(h);
    }
};

Key Pack(const Position& position) {
    Key key;
    for (int i = 0; i < kCells; ++i) {
        const int code = position.codes[i / rules::kSize][i % rules::kSize];
        const auto bits = static_cast<std::uint64_t>(code & 3);
        key.words[static_cast<std::size_t>(i / 32)] |= bits << (2 * (i % 32));
        if (code > 0 && position.flowers[static_cast<std::size_t>(i)])
            key.words[static_cast<std::size_t>(4 + i / 64)] |= 1ull << (i % 64);
    }
    key.tail = static_cast<std::uint64_t>(position.used) | (static_cast<std::uint64_t>(position.progress) << 8) |
               (static_cast<std::uint64_t>(position.goal) << 32);
    return key;
}

int Span(const Piece& piece, bool rows) {
    int low = 0, high = 0;
    for (const rules::CellOffset& o : piece.cells) {
        const int v = rows ? o.y : o.x;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return high - low + 1;
}

class Search {
public:
    Search(const Level& level, long long budget) : level_(level), budget_(budget) {
        for (const Piece& piece : level.tray) {
            const int lines = Span(piece, true) + Span(piece, false);
            // The most a placement can add to a clearing level's progress beyond what it adds to the goal.
            netGain_.push_back(lines * rules::kSize - static_cast<int>(piece.cells.size()));
        }
    }

    // A winning line within the pieces still allowed, or none.
    bool Find(const Position& position, int piecesLeft, std::vector<Move>& line) {
        if (piecesLeft == 0 || Hopeless(position)) return false;
        const Key key = Pack(position);
        if (lost_.contains(key)) return false;
        if (budget_ > 0 && nodes_ >= budget_) {
            exhausted_ = true;
            return false;
        }
        ++nodes_;

        struct Candidate {
            Move move;
            Position after;
            State state;
            int lines;
        };
        std::vector<Candidate> candidates;
        for (std::size_t slot = 0; slot < level_.tray.size(); ++slot) {
            if (position.used & (1u << slot) || SameAsEarlierUnused(position, slot)) continue;
            for (int row = 0; row < rules::kSize; ++row)
                for (int col = 0; col < rules::kSize; ++col) {
                    if (!Fits(position, level_.tray[slot], row, col)) continue;
                    Candidate c{{static_cast<int>(slot), row, col}, position, State::Playing, 0};
                    c.lines = Play(level_, c.after, c.move).lines;
                    c.state = Judge(level_, c.after);
                    if (c.state == State::Won) {
                        line.push_back(c.move);
                        return true;
                    }
                    if (c.state == State::Playing) candidates.push_back(std::move(c));
                }
        }
        // Clears first: a winning line is made of them, so it is usually met early.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.lines > b.lines; });
        for (const Candidate& c : candidates) {
            line.push_back(c.move);
            if (Find(c.after, piecesLeft - 1, line)) return true;
            line.pop_back();
            if (exhausted_) return false;
        }
        lost_.insert(key);
        return false;
    }

    void Forget() { lost_.clear(); }
    long long nodes() const { return nodes_; }
    bool exhausted() const { return exhausted_; }

private:
    // Two slots holding the same template lead to the same positions: only the first unused one is tried.
    bool SameAsEarlierUnused(const Position& position, std::size_t slot) const {
        for (std::size_t earlier = 0; earlier < slot; ++earlier)
            if (!(position.used & (1u << earlier)) && level_.tray[earlier].name == level_.tray[slot].name) return true;
        return false;
    }

    // No remaining pieces can reach the goal. Only placed cells fill a line, so a block whose row and
    // column both lack more empty cells than the remaining pieces have can never leave; and no placement
    // adds more to a clearing level's progress than the cells of its lines beyond its own.
    bool Hopeless(const Position& position) const {
        int cellsLeft = 0, gain = 0;
        for (std::size_t slot = 0; slot < level_.tray.size(); ++slot) {
            if (position.used & (1u << slot)) continue;
            cellsLeft += static_cast<int>(level_.tray[slot].cells.size());
            gain += netGain_[slot];
        }
        std::array<int, rules::kSize> emptyInRow{}, emptyInColumn{};
        for (int r = 0; r < rules::kSize; ++r)
            for (int c = 0; c < rules::kSize; ++c)
                if (position.codes[r][c] == 0) {
                    ++emptyInRow[static_cast<std::size_t>(r)];
                    ++emptyInColumn[static_cast<std::size_t>(c)];
                }
        int removable = 0, removableFlowers = 0;
        for (int r = 0; r < rules::kSize; ++r)
            for (int c = 0; c < rules::kSize; ++c) {
                if (position.codes[r][c] == 0) continue;
                const int fewest = std::min(emptyInRow[static_cast<std::size_t>(r)], emptyInColumn[static_cast<std::size_t>(c)]);
                if (fewest > cellsLeft) continue;
                ++removable;
                if (position.flowers[static_cast<std::size_t>(r * rules::kSize + c)]) ++removableFlowers;
            }
        const int need = position.goal - position.progress;
        if (level_.kind == Kind::Gather) return need > removableFlowers;
        // Cells still to be placed may leave too, which the goal has not counted yet.
        return need > std::min(gain, removable + cellsLeft);
    }

    const Level& level_;
    long long budget_;
    long long nodes_ = 0;
    bool exhausted_ = false;
    std::vector<int> netGain_;
    std::unordered_set<Key, KeyHash> lost_;
};

}  // namespace

Solution Solve(const Level& level, const SolveOptions& options) {
    Solution solution;
    const Position start = Start(level);
    if (Judge(level, start) == State::Won) {
        solution.winnable = true;
        return solution;
    }
    const int trayPieces = static_cast<int>(level.tray.size());
    Search search(level, options.nodeBudget);
    const int firstDepth = options.shortest ? 1 : trayPieces;
    for (int depth = firstDepth; depth <= trayPieces; ++depth) {
        search.Forget();
        std::vector<Move> line;
        if (search.Find(start, depth, line)) {
            solution.winnable = true;
            solution.moves = std::move(line);
            break;
        }
        if (search.exhausted()) break;
    }
    solution.nodes = search.nodes();
    solution.complete = solution.winnable || !search.exhausted();
    return solution;
}

std::optional<State> Replay(const Level& level, const std::vector<Move>& moves, Position* end) {
    Position position = Start(level);
    State state = State::Playing;
    for (const Move& move : moves) {
        const bool slotKnown = move.slot >= 0 && move.slot < static_cast<int>(level.tray.size());
        if (state != State::Playing || !slotKnown || (position.used & (1u << move.slot)) ||
            !Fits(position, level.tray[static_cast<std::size_t>(move.slot)], move.row, move.col))
            return std::nullopt;
        Play(level, position, move);
        state = Judge(level, position);
    }
    if (end) *end = position;
    return state;
}

Playout RandomPlayout(const Level& level, std::mt19937& random) {
    Position position = Start(level);
    Playout playout;
    for (;;) {
        const std::vector<Move> moves = LegalMoves(level, position);
        if (moves.empty()) return playout;
        std::uniform_int_distribution<std::size_t> pick(0, moves.size() - 1);
        Play(level, position, moves[pick(random)]);
        ++playout.pieces;
        const State state = Judge(level, position);
        if (state == State::Won) {
            playout.won = true;
            return playout;
        }
        if (state == State::Lost) return playout;
    }
}

}  // namespace challenge
