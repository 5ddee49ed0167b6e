// Builder: resuming a saved board. The endless game and each calendar day rebuild their board, tray and
// hold box from the snapshot Record wrote, slide the tray in and give the pieces back after 0.3 s. An
// endless game that had ended starts afresh instead.
#include <cctype>
#include <string>
#include <vector>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/seams.h"
#include "board/shade_control.h"
#include "modes/calendar.h"
#include "modes/record.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"

using engine::ChildAt;
using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Tween;
using engine::Vector3;

namespace {

constexpr int kEndlessSlots = 3;
constexpr float kSlideTime = 0.3f;

// Saved names are template numbers; anything else did not come from the game and is no resource path.
bool PieceNumber(const std::string& name) {
    if (name.empty() || name.size() > 4 || name[0] == '0') return false;
    for (const char ch : name)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

BlockProp* PropOf(GameObject* piece) { return piece ? piece->GetComponent<BlockProp>() : nullptr; }

std::string CellName(int row, int col) {
    std::string name = "(";
    name.append(std::to_string(row)).append(", ").append(std::to_string(col)).append(")");
    return name;
}

}  // namespace

// --- the two resumes ---

engine::Sequence Builder::MistakeFirst() {
    if (Prefs::GetInt("CurState") == 2) {
        NewGameInPlaceOfResume();
        co_return;
    }
    std::vector<Tween> slides = LayOutSnapshot(SnapshotKeys::ForEndless(), false);
    co_await engine::Wait(kSlideTime);
    FinishResume(slides);
}

engine::Sequence Builder::CalendarMistakeFirst() {
    std::vector<Tween> slides = LayOutSnapshot(SnapshotKeys::ForDay(Calendar::PlayedDay()), true);
    co_await engine::Wait(kSlideTime);
    FinishResume(slides);
}

void Builder::NewGameInPlaceOfResume() {
    const int stored = Prefs::GetInt("Score");
    if (stored > Prefs::GetInt("BestScore")) Prefs::SetInt("BestScore", stored);
    Prefs::SetInt("Score", 0);
    if (score) score->text = std::to_string(ScoreValue());
    if (bestscore) bestscore->text = std::to_string(Prefs::GetInt("BestScore"));
    BlockBuilder();
    Prefs::SetInt("Reel", rules::SaturatingAdd(Prefs::GetInt("Reel"), 1));
    for (const char* key : {"ClickBoom", "CurState", "Level2", "Level3", "Level4", "Probability", "Afresh", "LevelDifficulty"})
        Prefs::SetInt(key, 0);
    if (BlockControl::Instance) BlockControl::Instance->DetectionResidue();
}

// --- the first step ---

std::vector<Tween> Builder::LayOutSnapshot(const SnapshotKeys& keys, bool calendar) {
    // The board.
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) {
            Grid* grid = gridstate[r][c];
            GameObject* cell = Cell(r, c);
            if (!grid || !cell) continue;
            int code = Prefs::GetInt(keys.Grid(r, c));
            if (calendar && (code < 0 || code > 3)) {
                Log::Warning("Builder: saved cell " + CellName(r, c) + " has code " + std::to_string(code) + "; it stays empty");
                code = 0;
            }
            const bool filled = calendar ? code != 0 : code == 1;
            if (!filled) {
                // The block visual stays as it is: a resume starts from a board whose visuals are hidden.
                grid->gridblockdata = 0;
                grid->isstar = false;
                continue;
            }
            grid->gridblockdata = code;
            GameObject* visual = ChildAt(cell, 1);
            if (visual) visual->SetActive(true);
            grid->isstar = Prefs::GetInt(keys.GridStar(r, c)) == 1;
            SetLook(ChildAt(visual, 0), grid->isstar ? looks_.star : looks_.underBlock);
            if (calendar) ShowLock(cell, code);
        }

    // The tray.
    BlockControl* control = BlockControl::Instance;
    std::vector<GameObject*> resumed;
    for (int k = 0; k < kEndlessSlots; ++k) {
        GameObject* slot = ChildAt(blockbuilder, k);
        // Missing keys read as empty slots.
        const std::string name = Prefs::GetString(keys.UnderBlock(k), "0");
        if (name == "0" || !slot) continue;
        GameObject* piece = ResumePiece(name, slot);
        BlockProp* prop = PropOf(piece);
        if (!prop) continue;
        const Vector3 at = slot->transform().position();
        piece->transform().SetPosition({at.x, at.y + prop->rotateoffestY[0] * zoom, at.z});
        prop->isusable = Prefs::GetInt(keys.UnderBlockState(k)) == 1;
        prop->starpos = Prefs::GetInt(keys.UnderBlockStarPos(k));
        if (control) control->ColorChange(piece);
        blocks.push_back(piece);
        resumed.push_back(piece);
    }

    // The hold box.
    GameObject* held = nullptr;
    const std::string boxName = Prefs::GetString(keys.Box(), "0");
    if (boxName != "0" && box) {
        held = ResumePiece(boxName, box);
        if (BlockProp* prop = PropOf(held)) {
            const Vector3 at = box->transform().position();
            held->transform().SetPosition({at.x, at.y + prop->rotateoffestY[0] * zoom, at.z});
            prop->isusable = Prefs::GetInt(keys.BoxBlockState()) == 1;
            if (auto* boxProp = box->GetComponent<BoxProp>()) boxProp->isuse = Prefs::GetInt(keys.BoxState()) == 1;
            prop->starpos = Prefs::GetInt(keys.BoxStarPos());
            if (control) control->ColorChange(held);
            held->transform().SetLocalScale({zoom, zoom, zoom});
            if (ShadeControl::Instance) ShadeControl::Instance->UnderShadeBuilder(held);
            prop->initialpos = held->transform().position();
        }
    }

    // The stars of the pieces, grey on a piece that fits nowhere.
    auto restoreStar = [this](GameObject* piece, const std::string& key) {
        BlockProp* prop = PropOf(piece);
        engine::Transform* cells = BlockControl::CellsOf(piece);
        const int starpos = Prefs::GetInt(key);
        if (!prop || !cells || starpos == -1) return;
        if (starpos < 0 || starpos >= cells->childCount()) {
            Log::Warning("Builder: saved piece '" + piece->name() + "' has no cell " + std::to_string(starpos) + " for its star");
            prop->starpos = -1;
            return;
        }
        prop->isstar = true;
        SetLook(&cells->GetChild(starpos)->gameObject(), prop->isusable ? looks_.star : looks_.starGray);
    };
    for (int k = 0; k < kEndlessSlots; ++k) {
        GameObject* slot = ChildAt(blockbuilder, k);
        if (slot && slot->transform().childCount() > 0)
            restoreStar(&slot->transform().GetChild(0)->gameObject(), keys.UnderBlockStarPos(k));
    }
    if (held) restoreStar(held, keys.BoxStarPos());

    // No picks until the tray has slid in.
    if (control) control->isuse = false;

    for (int k = 0; k < kEndlessSlots; ++k) {
        if (GameObject* slot = ChildAt(blockbuilder, k)) slot->SetActive(true);
        if (GameObject* holder = ChildAt(shadebuilder, k)) holder->SetActive(true);
    }
    PutTrayOut();
    for (GameObject* piece : resumed) {
        piece->transform().SetLocalScale({zoom, zoom, zoom});
        if (ShadeControl::Instance) ShadeControl::Instance->UnderShadeBuilder(piece);
    }
    return SlideTrayIn();
}

GameObject* Builder::ResumePiece(const std::string& name, GameObject* parent) {
    const GameObject* templ = PieceNumber(name) ? Block(name) : nullptr;
    if (!templ || !templ->GetComponent<BlockProp>()) {
        Log::Warning("Builder: the saved piece '" + name + "' is no piece template; its place stays empty");
        return nullptr;
    }
    GameObject* piece = engine::Instantiate(*templ, &parent->transform());
    piece->SetActive(true);
    return piece;
}

// --- the second step ---

void Builder::FinishResume(std::vector<Tween>& slides) {
    // The slide ends in this frame, but tweens advance after sequences: land it now, so the resting
    // places stored below are where the pieces stay.
    for (Tween& slide : slides) slide.Kill(true);
    bool trayEmpty = true;
    for (int k = 0; k < kEndlessSlots; ++k) {
        GameObject* slot = ChildAt(blockbuilder, k);
        if (!slot || slot->transform().childCount() == 0) continue;
        GameObject* piece = &slot->transform().GetChild(0)->gameObject();
        if (BlockProp* prop = PropOf(piece)) prop->initialpos = piece->transform().position();
        trayEmpty = false;
    }
    BlockControl* control = BlockControl::Instance;
    if (control) control->isuse = true;
    // A game stopped between the placement that emptied the tray and the refill that follows it saved
    // an empty tray; nothing would ever deal into it, so the resume deals.
    if (trayEmpty) {
        BlockBuilder();
        return;
    }
    if (control) control->DetectionResidue();
}
