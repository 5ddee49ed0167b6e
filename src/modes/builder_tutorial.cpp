// The tutorial: its two guided placements, their boards and pieces, the way from one to the next, and
// its end, which gives 10 coins and deals the first endless board.
#include <string>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/shade_control.h"
#include "modes/finger_control.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/setting.h"
#include "services/telemetry/game_analytics.h"

using engine::ChildAt;
using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Tween;
using engine::Vector3;

namespace {

constexpr int kTutorialSlot = 1;

GameObject* NamedChild(GameObject* object, const char* name) {
    engine::Transform* found = object ? object->transform().Find(name) : nullptr;
    return found ? &found->gameObject() : nullptr;
}
constexpr int kRewardCoins = 10;

// Sends an analytics item the first time only; its own key remembers that it went.
void SendOnce(RecordItem item, const char* key) {
    if (Prefs::GetInt(key) != 0) return;
    GameAnalytics::Instance().SendAnalyticsString(item, "");
    Prefs::SetInt(key, 1);
}

// What a tutorial cell holds: nothing, a block the player sees, or a block that only takes the place
// (it looks empty, so the piece fits in the open place alone).
enum class GuideCell { Empty, Visible, Blocking };

GuideCell Step0Cell(int row, int col) {
    if (row >= 3 && row <= 6 && col != 5) return GuideCell::Visible;
    if (col == 5 && (row == 2 || row == 7)) return GuideCell::Blocking;
    return GuideCell::Empty;
}

GuideCell Step1Cell(int row, int col) {
    const bool centreRow = row == 4 || row == 5;
    const bool centreCol = col == 4 || col == 5;
    if (centreRow != centreCol) return GuideCell::Visible;
    const bool cornerRow = row == 1 || row == 2 || row == 7 || row == 8;
    const bool cornerCol = col == 1 || col == 2 || col == 7 || col == 8;
    if (cornerRow && cornerCol) return GuideCell::Blocking;
    return GuideCell::Empty;
}

bool GiftPanelShown() {
    const Setting* setting = Setting::Instance;
    return setting && setting->getitemsBG && setting->getitemsBG->activeInHierarchy();
}

}  // namespace

// ---- the way through --------------------------------------------------------------------------------

void Builder::Guidance() {
    const int step = Prefs::GetInt("Guidance");
    if (step == 0 || step == 1) {
        SkipGuidanceInteractable(true);
        StartSequence(step == 0 ? Guidance0() : Guidance1());
        if (step == 0) SendOnce(RecordItem::GuideEnter1Player, "GuideEnter1Player");
        if (step == 1) SendOnce(RecordItem::GuideEnter2Player, "GuideEnter2Player");
        return;
    }
    // The end.
    if (skipGuidance) skipGuidance->SetActive(false);
    if (FingerControl* finger = FingerControl::Instance) {
        finger->FingerDisappear();
        finger->ShowHintText("");
    }
    if (engine::Material* boxLook = engine::Resources::LoadMaterial("Material/Box")) boxLook->color = guidanceBoxLook;
    Prefs::SetInt(scoretext, 0);
    if (score) score->text = "0";
    Normal();
    StoreGuidanceFinished();
}

void Builder::StoreGuidanceFinished() {
    Prefs::SetInt("Guidance", 3);
    Prefs::SetInt("GuideFinish", 1);
    SendOnce(RecordItem::GuideFinishPlayer, "GuideFinishPlayer");
}

engine::Sequence Builder::GuidancePlaced() {
    if (Prefs::GetInt("Guidance") == 1) {
        // The reward is stored in the same frame as the end, so a restart never finds one without the other.
        StoreGuidanceFinished();
        Prefs::SetInt("Coin", rules::SaturatingAdd(Prefs::GetInt("Coin"), kRewardCoins));
        if (coin) coin->text = std::to_string(Prefs::GetInt("Coin"));
        RotaterCoin();
    } else {
        Prefs::SetInt("Guidance", Prefs::GetInt("Guidance") + 1);
    }
    ResetGrid();
    if (FingerControl::Instance) FingerControl::Instance->ShowHintText("");
    co_await engine::Wait(1.0f);
    Guidance();
}

// ---- laying out a step ------------------------------------------------------------------------------

engine::Sequence Builder::Guidance0() { co_await GuidanceStep(0); }

engine::Sequence Builder::Guidance1() {
    co_await GuidanceStep(1);
    co_await engine::NextFrame{};
}

engine::Sequence Builder::GuidanceStep(int step) {
    guidancelaying = true;
    BlockControl* control = BlockControl::Instance;
    // 1. No pick while the step is laid out; the tray and its shadows wait out to the left.
    if (control) control->isuse = false;
    PutTrayOut();
    if (GameObject* boxShadow = step == 0 ? NamedChild(ChildAt(block_shade, 1), "box") : nullptr) {
        boxShadow->SetActive(true);
        if (box) boxShadow->transform().SetPosition(box->transform().position());
    }
    // 2. The board.
    LayOutGuidanceBoard(step);
    // 3. The piece, resting over the middle slot.
    GameObject* slot = ChildAt(blockbuilder, kTutorialSlot);
    if (slot) {
        slot->SetActive(true);
        while (slot->transform().childCount() > 0) Recycle(&slot->transform().GetChild(0)->gameObject());
    }
    GameObject* piece = slot ? Creation(step == 0 ? "14" : "12") : nullptr;
    BlockProp* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    if (!prop) {
        Log::Error("Builder: the tutorial's piece cannot be laid out; the tutorial ends here");
        guidancelaying = false;
        StoreGuidanceFinished();
        Guidance();
        co_return;
    }
    prop->isstar = false;
    if (prop->starpos != -1) {
        if (GameObject* cells = ChildAt(piece, 0)) SetLook(ChildAt(cells, prop->starpos), looks_.underBlock);
        prop->starpos = -1;
    }
    RestInSlot(piece, slot);
    const std::uint64_t pieceId = piece->id();
    // 4. The slide-in.
    std::vector<Tween> slides = SlideTrayIn();
    co_await engine::Wait(0.3f);
    for (Tween& slide : slides) slide.Kill(true);
    // Skipped while it slid in: the endless game has taken the board.
    if (Prefs::GetInt("Guidance") != step) {
        guidancelaying = false;
        co_return;
    }
    engine::World* world = gameObject().world();
    GameObject* resting = world && world->IsAlive(pieceId) ? world->FindById(pieceId) : nullptr;
    if (BlockProp* restingProp = resting ? resting->GetComponent<BlockProp>() : nullptr)
        restingProp->initialpos = resting->transform().position();
    // The second stage. A panel opened over the step (the daily gift of a first start) keeps the board
    // from taking picks and gives back the input it found: the step goes on once it has closed, without
    // making the world busy while the player looks at it.
    if (!GiftPanelShown()) {
        GuidanceStepReady();
        co_return;
    }
    const engine::SequenceHandle waiting = StartSequence(GuidanceAfterPanel());
    if (world && waiting) world->sequences().SetBackground(waiting);
}

engine::Sequence Builder::GuidanceAfterPanel() {
    const int step = Prefs::GetInt("Guidance");
    // Looked at after the frame's sequences, so the step is ready in the frame the panel goes.
    while (GiftPanelShown()) co_await engine::EndOfFrame{};
    if (Prefs::GetInt("Guidance") == step) GuidanceStepReady();
    else guidancelaying = false;
}

void Builder::GuidanceStepReady() {
    if (FingerControl* finger = FingerControl::Instance) {
        finger->ShowHintText(Prefs::GetInt("Guidance") == 0 ? "Drag the bar into the gap" : "Fill four lines at once!");
        finger->FingerGuidance0();
    }
    if (BlockControl* control = BlockControl::Instance) {
        control->isuse = true;
        control->DetectionResidue();
    }
    guidancelaying = false;
}

void Builder::LayOutGuidanceBoard(int step) {
    for (int r = 0; r < kSize; ++r)
        for (int c = 0; c < kSize; ++c) {
            const GuideCell kind = step == 0 ? Step0Cell(r, c) : Step1Cell(r, c);
            Grid* grid = gridstate[r][c];
            GameObject* cell = Cell(r, c);
            if (!grid || !cell) continue;
            grid->gridblockdata = kind == GuideCell::Empty ? 0 : 1;
            grid->isstar = false;
            if (GameObject* marker = ChildAt(cell, 0)) marker->SetActive(false);
            if (GameObject* visual = ChildAt(cell, 1)) {
                visual->SetActive(kind == GuideCell::Visible);
                SetLook(ChildAt(visual, 0), looks_.underBlock);
            }
            ShowLock(cell, 1);
        }
}

// ---- the skip button --------------------------------------------------------------------------------

void Builder::SkipGuidanceInteractable(bool interactable) {
    if (!skipGuidance) return;
    if (GameObject* button = ChildAt(skipGuidance, 0))
        if (auto* control = button->GetComponent<engine::Button>()) control->interactable = interactable;
}

void Builder::WireSkipGuidance() {
    GameObject* button = ChildAt(skipGuidance, 0);
    auto* control = button ? button->GetComponent<engine::Button>() : nullptr;
    if (!control) {
        if (skipGuidance) Log::Warning("Builder: the skip button '" + skipGuidance->name() + "' has no Button; the tutorial cannot be skipped");
        return;
    }
    control->onClick.AddListener([] {
        if (Setting::Instance) {
            Setting::Instance->SkipGuidance();
        } else {
            Log::Error("Builder: no Setting in the scene; the tutorial cannot be skipped");
        }
    });
}
