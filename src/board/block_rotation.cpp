// BlockControl: turning a piece with a tap, the coin charge for laying a turned piece, putting the
// pieces back when the rotate switch closes, and the hold-box drop test.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/seams.h"
#include "board/shade_control.h"
#include "board/ui_manager.h"
#include "modes/finger_control.h"
#include "modes/record.h"
#include "platform/prefs.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "services/telemetry/game_analytics.h"

using engine::GameObject;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Vector3;
using engine::Wait;

namespace {

// Icon holders are matched to a piece by distance: each sits over the middle of its slot's pieces.
constexpr float kIconReach = 1.0f;
// A drop over this area, below the board's bottom-right corner, parks the piece in the hold box.
constexpr float kBoxLeft = 2.85f, kBoxRight = 5.6f, kBoxBottom = -5.0f, kBoxTop = -2.0f;

// Rest heights are added to the parent's world height, so a slot or the hold box sets the floor. A
// piece without a parent falls back to its own height.
float ParentY(const GameObject* piece) {
    const engine::Transform* parent = piece->transform().parent();
    return parent ? parent->position().y : piece->transform().position().y;
}

float Zoom() { return Builder::Instance ? Builder::Instance->zoom : 1.0f; }

// The icon of the rotaterbuilder holder nearest the piece, within reach.
GameObject* IconNear(const GameObject* piece) {
    const Builder* builder = Builder::Instance;
    if (!builder || !builder->rotaterbuilder) return nullptr;
    const Vector3 at = piece->transform().position();
    const engine::Transform& holders = builder->rotaterbuilder->transform();
    // The first holder in child order within kIconReach wins, and its child 0 is the icon. A
    // holder without children is passed over.
    for (int i = 0; i < holders.childCount(); ++i) {
        engine::Transform* holder = holders.GetChild(i);
        if (Vector3::Distance(holder->position(), at) <= kIconReach && holder->childCount() > 0)
            return &holder->GetChild(0)->gameObject();
    }
    return nullptr;
}

// The angle is local, so the piece's own turn adds to it: with the piece at -90 and its cells at
// 90, the cells stand at 0 in the world.
void SetCellsLocalZ(GameObject* piece, float degrees) {
    engine::Transform* cells = BlockControl::CellsOf(piece);
    for (int i = 0; cells && i < cells->childCount(); ++i) cells->GetChild(i)->SetLocalEulerAngles({0, 0, degrees});
}

// Counts occupied slots, not pieces, and leaves the hold box out.
int TraySlotsHolding(const Builder& builder) {
    if (!builder.blockbuilder) return 0;
    int holding = 0;
    const engine::Transform& slots = builder.blockbuilder->transform();
    for (int i = 0; i < slots.childCount(); ++i) holding += slots.GetChild(i)->childCount() > 0 ? 1 : 0;
    return holding;
}

}  // namespace

// Gathers child 0 of each filled tray slot in slot order, then the hold box's piece, so the list
// may be empty or shorter than the tray.
std::vector<GameObject*> BlockControl::PiecesOnHand() const {
    std::vector<GameObject*> pieces;
    const Builder* builder = Builder::Instance;
    if (!builder) return pieces;
    if (builder->blockbuilder) {
        const engine::Transform& slots = builder->blockbuilder->transform();
        for (int i = 0; i < slots.childCount(); ++i)
            if (slots.GetChild(i)->childCount() > 0) pieces.push_back(&slots.GetChild(i)->GetChild(0)->gameObject());
    }
    if (builder->box && builder->box->transform().childCount() > 0)
        pieces.push_back(&builder->box->transform().GetChild(0)->gameObject());
    // Objects without a BlockProp are dropped here, which is why Restore uses the component
    // without a null test.
    std::erase_if(pieces, [](GameObject* piece) { return piece->GetComponent<BlockProp>() == nullptr; });
    return pieces;
}

// ---- May it turn, must it pay ----------------------------------------------------------------------

bool BlockControl::IsRotate(const GameObject* piece) const {
    const auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    return prop && prop->RotationCount() != 0;
}

bool BlockControl::IsDeductCoin(const GameObject* piece) const {
    const auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    return prop && rules::IsDeductCoin(prop->StarOnCentre(), prop->RepeatNumber(), prop->currotateindex);
}

// ---- Turning ------------------------------------------------------------------------------------

Sequence BlockControl::RotateCurBlock() {
    GameObject* piece = curblock;
    auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    // 1.
    if (!prop || !UIManager::SwitchOn() || !IsRotate(piece) || !rotating) co_return;
    // Both flags stay off until step 9. A second call during the turn ends at the guard above
    // because rotating is false, so currotateindex moves on by one state per finished turn.
    isuse = false;
    rotating = false;
    const float zoom = Zoom();
    // 2.
    const float before = prop->rotateoffestY[prop->currotateindex] * zoom;
    // Wraps 3 back to 0, which keeps the index inside the four entries of rotateoffestY. The old
    // height has to be read before this line.
    prop->currotateindex = (prop->currotateindex + 1) % 4;
    const int k = prop->currotateindex;
    const float after = prop->rotateoffestY[k] * zoom;
    // 3. A piece that sinks a long way would bounce through its slot's floor with the overshoot.
    const float restY = ParentY(piece) + after;
    Tween lift = Tween::MoveY(piece, restY, 0.3f);
    // Both heights are already scaled by the zoom: a drop from 0.5 to 0.0 exceeds 0.4 and keeps
    // the plain ease, while one from 0.3 to 0.0 gets the overshoot.
    if (!(before > after + 0.4f)) lift.SetEase(engine::Ease::OutBack);
    Tween turn = Tween::Rotate(piece, {0, 0, -90.0f * static_cast<float>(k)}, 0.2f);
    // Stores the height the lift will end at, not the one it has reached, because the tween is
    // still running.
    prop->initialpos.y = restY;
    // 4. The icon over the piece gives a little press.
    GameObject* icon = IconNear(piece);
    if (icon) Tween::Scale(icon, 0.8f, 0.1f);
    // 5.
    if (ShadeControl::Instance) ShadeControl::Instance->UnderShaderBuilder(piece, timer);
    co_await Wait(0.1f);
    // 6.
    if (icon) Tween::Scale(icon, 1.0f, 0.1f);
    co_await Wait(0.09f);
    // 7. The cells turn back against the piece, so a star on a cell stays upright.
    SetCellsLocalZ(piece, 90.0f * static_cast<float>(k));
    // The three waits add up to 0.21 s, just past the 0.2 s turn, while the 0.3 s lift is still
    // under way.
    co_await Wait(0.02f);
    // 8. Measured on the finished turn, not a frame short of it.
    turn.Kill(true);
    RelativePos(piece);
    DetectionRotation(piece);
    if (!prop->isusable) {
        if (FingerControl* finger = FingerControl::Instance) finger->PieceBack();
        Builder* builder = Builder::Instance;
        const bool inBox = builder && builder->box && piece->transform().parent() == &builder->box->transform();
        // The finger hint needs all of this at once: the endless game, a single filled tray slot,
        // an empty hold box, and a piece that did not come out of that box.
        if (builder && InEndlessMode() && TraySlotsHolding(*builder) == 1 && BoxProp::Instance && !BoxProp::Instance->isuse && !inBox)
            if (FingerControl::Instance) FingerControl::Instance->FingerMove(piece);
    }
    // 9.
    rotating = true;
    isuse = true;
}

// Measures the piece's cell offsets as it stands now, looks for places on the current board and
// stores the result in its BlockProp. The guide settings at the end are written only when a place
// was found.
void BlockControl::DetectionRotation(GameObject* piece) {
    auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    if (!prop || !Builder::Instance) return;
    prop->usablearea = 0;
    RelativePos(piece);
    rules::CellOffset last;
    const int places = rules::CountPlaces(Builder::Instance->Codes(), prop->vector2Ints, 2, &last);
    prop->usablearea = places;
    // A piece that fits nowhere keeps its former vec, so vec means something only while isusable
    // is true.
    if (places > 0) prop->vec = last;
    prop->isusable = places > 0;
    ColorChange(piece);
    if (places == 0) return;
    // The player has seen a turn free a piece: the rotation guide has done its work.
    if (Setting::Instance) Setting::Instance->topswitch = true;
    Prefs::SetInt("RotateRull", 1);
    Prefs::SetInt("RotateRulling", 0);
    Prefs::SetInt("UnMove", 0);
    Prefs::SetInt("UnClick", 0);
}

Sequence BlockControl::DetectionRotation_Wait(GameObject* piece) {
    if (!piece) co_return;
    // The id is taken before the wait because the piece may be destroyed during it. IsAlive must
    // be asked before the pointer is used again, and the order of the test below ensures that.
    const std::uint64_t id = piece->id();
    co_await Wait(0.3f);
    engine::World* world = gameObject().world();
    // Laid meanwhile, the piece rests in the recycle holder and has nothing left to fit.
    if (!world || !world->IsAlive(id) || !piece->activeInHierarchy()) co_return;
    DetectionRotation(piece);
}

// Tells whether one of the three other turn states would fit. The present state is not tested, so
// false does not mean that the piece has no place as it lies.
bool BlockControl::AllSides(GameObject* piece) {
    const auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    if (!prop || !Builder::Instance) return false;
    RelativePos(piece);
    // Works on a copy, so vector2Ints keeps the offsets of the real state. Each pass turns the
    // previous result once more: 90, 180, then 270 degrees.
    std::vector<rules::CellOffset> turned = prop->vector2Ints;
    for (int turn = 1; turn <= 3; ++turn) {
        for (rules::CellOffset& o : turned) o = rules::TurnClockwise(o);
        if (AfterChange(turned)) return true;
    }
    return false;
}

bool BlockControl::AfterChange(const std::vector<rules::CellOffset>& offsets) const {
    return Builder::Instance && rules::AfterChange(Builder::Instance->Codes(), offsets);
}

// ---- The coin charge ----------------------------------------------------------------------------

Sequence BlockControl::ReduceCoin() {
    GameObject* piece = adsorbblock;
    Builder* builder = Builder::Instance;
    // 1.
    if (!piece || !builder || !IsRotate(piece)) co_return;
    // 2.
    if (IsDeductCoin(piece)) {
        // Never below nothing, whatever opened the switch.
        const int coins = std::max(0, Prefs::GetInt("Coin") - 1);
        Prefs::SetInt("Coin", coins);
        if (builder->coin) builder->coin->text = std::to_string(coins);
        builder->RotaterCoin();
        GameAnalytics::Instance().SendAnalyticsString(RecordItem::UseRotateNum, "");
    }
    // 3. The last coin is spent: the switch closes by itself.
    if (Prefs::GetInt("Coin") != 0) co_return;
    // The zero test stands outside the charge, so an empty balance closes the switch even when
    // this piece cost nothing.
    UIManager* ui = UIManager::Instance;
    isuse = false;
    if (ui) ui->rotatorswitch = false;
    // Restore runs alongside this sequence. Its tweens last 0.3 s, the same time that
    // DetectionRotation_Wait and the wait below let pass before the fits are judged.
    StartSequence(Restore());
    if (ui) ui->HideIcons();
    for (GameObject* onHand : PiecesOnHand())
        if (!builder->box || onHand->transform().parent() != &builder->box->transform())
            StartSequence(DetectionRotation_Wait(onHand));
    co_await Wait(0.3f);
    DetectionResidue();
    if (InEndlessMode()) Record::recordall();
    if (ui) co_await ui->TurnPattern(UIManager::kUnUseState);
    // Input stays off through the wait and the pattern change. The early returns above leave isuse
    // as it was.
    isuse = true;
}

// ---- Restoring ----------------------------------------------------------------------------------

void BlockControl::IsSameInitial(GameObject* piece) {
    auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    if (!prop) return;
    const int repeat = prop->RepeatNumber();
    const int k = prop->currotateindex;
    float rotation = 0;
    if (repeat == 2 && k == 2) {
        rotation = 0;
    } else if (repeat == 2 && k == 3) {
        rotation = -90;
    } else if (repeat == 4 && k >= 1 && k <= 3) {
        rotation = 0;
    } else {
        return;
    }
    prop->currotateindex = 0;
    piece->transform().SetEulerAngles({0, 0, rotation});
    engine::Transform* cells = CellsOf(piece);
    // These are world angles, unlike in SetCellsLocalZ: the cells get the same angle as the piece
    // and so turn along with it afterwards.
    for (int i = 0; cells && i < cells->childCount(); ++i) cells->GetChild(i)->SetEulerAngles({0, 0, rotation});
}

Sequence BlockControl::Restore() {
    Builder* builder = Builder::Instance;
    if (!builder) co_return;
    // 1.
    if (UIManager::Instance) UIManager::Instance->RotateTextShowMode(false);
    // 2.
    const float zoom = builder->zoom;
    std::vector<Tween> turns;
    for (GameObject* piece : PiecesOnHand()) {
        auto* prop = piece->GetComponent<BlockProp>();
        // A turn or a return still under way lands first, so the snap below is not undone by it.
        Tween::Kill(piece, true);
        IsSameInitial(piece);
        // IsSameInitial returns early for states without an equal look, so the index is reset here
        // for those too.
        prop->currotateindex = 0;
        const float restY = ParentY(piece) + prop->rotateoffestY[0] * zoom;
        Tween::MoveY(piece, restY, 0.3f);
        turns.push_back(Tween::Rotate(piece, {0, 0, 0}, 0.3f));
        prop->initialpos.y = restY;
        if (ShadeControl::Instance) ShadeControl::Instance->UnderShaderBuilder(piece, 0.3f);
    }
    // 3.
    curblockstate = BlockState::Move;
    lastMousePosition = Vector3::zero();
    // 4.
    co_await Wait(0.3f);
    for (Tween& turn : turns) turn.Kill(true);
    // The pieces are gathered anew because the tray may have changed during the wait. With the
    // turns landed at 0, a local angle of 0 leaves the cells upright.
    for (GameObject* piece : PiecesOnHand()) SetCellsLocalZ(piece, 0);
    DetectionResidue();
    if (Builder::Instance && Builder::Instance->mode == Mode::Normal) Record::recordall();
}

// ---- The hold box -------------------------------------------------------------------------------

void BlockControl::SaveBox() {
    if (!InEndlessMode() || !BoxProp::Instance || BoxProp::Instance->isuse) return;
    engine::Transform* cells = CellsOf(curblock);
    if (!cells) return;
    for (int i = 0; i < cells->childCount(); ++i) {
        const Vector3 p = cells->GetChild(i)->position();
        // One cell centre inside the area is enough, and the edges do not count: (3.0, -3.0) is
        // in, (2.85, -3.0) is out. Only curblockstate changes here; the piece is not moved.
        if (p.x > kBoxLeft && p.x < kBoxRight && p.y > kBoxBottom && p.y < kBoxTop) {
            curblockstate = BlockState::SaveBox;
            return;
        }
    }
}
