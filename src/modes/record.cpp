// The snapshot writer: the board cell by cell, then the tray slot by slot and the hold box.
#include "modes/calendar.h"
#include "modes/record.h"

#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "board/block_prop.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/seams.h"
#include "platform/log.h"
#include "platform/prefs.h"

using engine::GameObject;
using engine::Prefs;

namespace {

// Modes whose board is kept in the store; in any other mode both writers return before touching a
// key.
bool Saved(Mode mode) { return mode == Mode::Normal || mode == Mode::Calendar; }

// The piece resting in a tray slot or the hold box, or null.
const GameObject* PieceIn(const GameObject* holder) {
    // Only the first child is looked at; a null holder and a childless one both count as empty.
    if (!holder || holder->transform().childCount() == 0) return nullptr;
    const GameObject* piece = &holder->transform().GetChild(0)->gameObject();
    // A child without BlockProp counts as no piece, so callers use the BlockProp of a returned
    // piece without a null check.
    return piece->GetComponent<BlockProp>() ? piece : nullptr;
}

}  // namespace

SnapshotKeys SnapshotKeys::ForMode(Mode mode) {
    return mode == Mode::Calendar ? ForDay(Calendar::PlayedDay()) : ForEndless();
}

// The order is fixed: cells row by row, each block key followed by its star key, then three keys
// per slot, then the four hold box keys. Stored copies in this order into an ordered object, so
// its output keeps it.
std::vector<std::string> SnapshotKeys::All(int slots) const {
    std::vector<std::string> keys;
    for (int r = 0; r < rules::kSize; ++r)
        for (int c = 0; c < rules::kSize; ++c) {
            keys.push_back(Grid(r, c));
            keys.push_back(GridStar(r, c));
        }
    for (int k = 0; k < slots; ++k) {
        keys.push_back(UnderBlock(k));
        keys.push_back(UnderBlockState(k));
        keys.push_back(UnderBlockStarPos(k));
    }
    // Elements of an initializer list are const, so the loop takes each as its own copy and moves
    // that copy on.
    for (std::string key : {Box(), BoxBlockState(), BoxState(), BoxStarPos()}) keys.push_back(std::move(key));
    return keys;
}

void Record::Awake() {
    Instance = this;
    recordall_ = [this] {
        GridRecord();
        UnderBlockRecord();
    };
}

void Record::OnDestroy() {
    // Only the registered instance clears the pointer: if a newer Record has already woken,
    // destroying the older one leaves the newer in place.
    if (Instance == this) Instance = nullptr;
}

void Record::recordall() {
    // The tutorial's boards are laid out for its lessons, not played: no game to bring back.
    if (engine::Prefs::GetInt("Guidance") != 3) return;
    if (Instance && Instance->recordall_) {
        Instance->recordall_();
        return;
    }
    // A scene without the writer plays on, but nothing it does survives a restart.
    static bool reported = false;
    // The flag lasts for the whole process, so repeated calls log this once.
    if (!reported) engine::Log::Warning("Record: the scene has no Record; the board is not saved");
    reported = true;
}

void Record::GridRecord() {
    const Builder* builder = Builder::Instance;
    if (!builder || !Saved(builder->mode)) return;
    const bool calendar = builder->mode == Mode::Calendar;
    const SnapshotKeys keys = SnapshotKeys::ForMode(builder->mode);
    for (int r = 0; r < rules::kSize; ++r)
        for (int c = 0; c < rules::kSize; ++c) {
            const Grid* cell = builder->gridstate[r][c];
            // A missing cell is skipped, so whatever the store held for it stays.
            if (!cell) continue;
            const int code = cell->gridblockdata;
            // Endless boards have no locks: only a plain block is kept. A calendar day keeps its locks.
            if (calendar) {
                Prefs::SetInt(keys.Grid(r, c), code);
                // A star counts only on an occupied cell: with code 0 the star key becomes 0 even
                // if isstar is still set.
                Prefs::SetInt(keys.GridStar(r, c), code != 0 && cell->isstar ? 1 : 0);
            } else {
                // Any code other than 1 is stored as 0, and its star with it: a starred cell of
                // code 2 gives 0 and 0.
                Prefs::SetInt(keys.Grid(r, c), code == 1 ? 1 : 0);
                Prefs::SetInt(keys.GridStar(r, c), code == 1 && cell->isstar ? 1 : 0);
            }
        }
}

void Record::UnderBlockRecord() {
    const Builder* builder = Builder::Instance;
    if (!builder || !Saved(builder->mode)) return;
    const SnapshotKeys keys = SnapshotKeys::ForMode(builder->mode);
    if (builder->blockbuilder) {
        const engine::Transform& slots = builder->blockbuilder->transform();
        for (int k = 0; k < slots.childCount(); ++k) {
            // The slot number is the child's position under blockbuilder, so reordering those
            // children would change which key each piece is saved under.
            const GameObject* piece = PieceIn(&slots.GetChild(k)->gameObject());
            if (!piece) {
                // An emptied slot keeps its other keys: the name alone says it is empty.
                Prefs::SetString(keys.UnderBlock(k), "0");
                continue;
            }
            const BlockProp* prop = piece->GetComponent<BlockProp>();
            Prefs::SetString(keys.UnderBlock(k), PieceName(*piece));
            Prefs::SetInt(keys.UnderBlockState(k), prop->isusable ? 1 : 0);
            Prefs::SetInt(keys.UnderBlockStarPos(k), prop->starpos);
        }
    }
    const GameObject* held = PieceIn(builder->box);
    if (!held) {
        Prefs::SetString(keys.Box(), "0");
        // As with an emptied slot, the other three box keys keep their old values; they mean
        // something only while the name is not "0".
        return;
    }
    const BlockProp* prop = held->GetComponent<BlockProp>();
    // builder->box is not null here, because PieceIn found a piece in it.
    const BoxProp* boxProp = builder->box->GetComponent<BoxProp>();
    Prefs::SetString(keys.Box(), PieceName(*held));
    Prefs::SetInt(keys.BoxBlockState(), prop->isusable ? 1 : 0);
    Prefs::SetInt(keys.BoxState(), boxProp && boxProp->isuse ? 1 : 0);
    Prefs::SetInt(keys.BoxStarPos(), prop->starpos);
}

std::string Record::PieceName(const GameObject& piece) {
    static constexpr std::string_view kClone = "(Clone)";
    std::string name = piece.name();
    // Each pass searches again from the start, so repeated suffixes all go: "A(Clone)(Clone)"
    // becomes "A".
    for (auto at = name.find(kClone); at != std::string::npos; at = name.find(kClone)) name.erase(at, kClone.size());
    return name;
}

nlohmann::ordered_json Record::Stored(const SnapshotKeys& keys) {
    nlohmann::ordered_json stored = nlohmann::ordered_json::object();
    for (const std::string& key : keys.All(kMaxSlots)) {
        const auto value = Prefs::GetValue(key);
        // A key that was never written is left out, which keeps it distinct from one stored as 0.
        if (!value) continue;
        // The visitor receives the value in its stored type, so numbers stay numbers and strings
        // stay strings in the JSON.
        std::visit([&](const auto& v) { stored[key] = v; }, *value);
    }
    return stored;
}
