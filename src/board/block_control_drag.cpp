// BlockControl: the pick, the drag with its projection and preview, the release and the placement.
#include <cmath>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/seams.h"
#include "board/shade_control.h"
#include "board/ui_manager.h"
#include "framework/util/nuvel_util.h"
#include "modes/finger_control.h"
#include "modes/record.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/render_components.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "services/telemetry/game_analytics.h"

using engine::GameObject;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Vector3;
using engine::Wait;

namespace {

// The light tap of a pick and of a finished placement, silenced by the vibration switch ("Shake" 1).
void SelectionTap() {
    if (Prefs::GetInt("Shake") == 0) nuvel::NuvelUtil::Instance().TapEngineSelection();
}

int CellCount(GameObject* piece) {
    engine::Transform* cells = BlockControl::CellsOf(piece);
    return cells ? cells->childCount() : 0;
}

// Cell 0 is the anchor that all offsets count from. A piece without cells falls back to its root,
// so callers still get a position.
Vector3 AnchorPosition(GameObject* piece) {
    engine::Transform* cells = BlockControl::CellsOf(piece);
    if (!cells || cells->childCount() == 0) return piece->transform().position();
    return cells->GetChild(0)->position();
}

// Planar: the board is the z = 0 plane and a lifted piece may sit at another depth. A few world units
// at most, so the plain root needs none of hypot's care against overflow (which costs a drag frame a
// quarter of its time).
float PlanarDistance(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

bool TutorialFinished() { return Prefs::GetInt("Guidance") == 3; }

// A missing tray counts as not empty, so the callers start no deal without one. Only the first
// three slots are looked at.
bool TraySlotsEmpty(const Builder& builder) {
    if (!builder.blockbuilder) return false;
    const engine::Transform& slots = builder.blockbuilder->transform();
    for (int i = 0; i < 3 && i < slots.childCount(); ++i)
        if (slots.GetChild(i)->childCount() > 0) return false;
    return true;
}

// The rotate icon of the slot (or hold box) the piece rests in: child 0 of the holder named like it.
GameObject* SlotIcon(const Builder& builder, const GameObject* piece) {
    if (!builder.rotaterbuilder || !piece || !piece->transform().parent()) return nullptr;
    const std::string& slot = piece->transform().parent()->gameObject().name();
    const engine::Transform& holders = builder.rotaterbuilder->transform();
    for (int i = 0; i < holders.childCount(); ++i) {
        engine::Transform* holder = holders.GetChild(i);
        if (holder->gameObject().name() == slot && holder->childCount() > 0) return &holder->GetChild(0)->gameObject();
    }
    return nullptr;
}

}  // namespace

// ---- Input ---------------------------------------------------------------------------------------

void BlockControl::Update() {
    using engine::Input;
    if (!Builder::Instance) return;
    HideUnusedHints();
    if (Input::GetMouseButtonDown(0)) {
        // A press that starts on a button belongs to the interface, also for its whole length.
        pressOnUi_ = engine::UiInput::PointerOverUi();
        if (!pressOnUi_) LaunchTheRays();
    }
    // EventSelect keeps curblock set during its waits, so without the repetition test a new touch
    // could drag a piece that is still on its way back.
    if (Input::GetMouseButton(0) && curblock && !repetition) {
        // With the switch off a pick goes straight to Move. With it on, the press begins as Rotate
        // and stays a possible tap until Timer turns it into a drag.
        if (!UIManager::SwitchOn() || curblockstate == BlockState::Move) {
            MoveCurBlock();
        } else if (curblockstate == BlockState::Rotate) {
            IsOver();
            Timer();
        }
    }
    if (Input::GetMouseButtonUp(0)) {
        // Both flags make something happen once per drag: soleprojection shows the markers of a
        // single place, offestswitch plays the pick sound and gives the first lift. The release
        // arms them again for the next drag.
        soleprojection = true;
        offestswitch = true;
        StartSequence(EventSelect());
    }
}

void BlockControl::LaunchTheRays() {
    // isuse is false from a pick until its release has finished, so a second piece cannot be taken
    // while the first is still moving.
    if (!isuse || !rotating || rull || Prefs::GetInt("UnClick") != 0) return;
    if (!cam) return;
    const auto hit = engine::Physics::Raycast(cam->ScreenPointToRay(engine::Input::mousePosition()));
    if (!hit || !hit->collider) return;
    GameObject& hitObject = hit->collider->gameObject();
    if (hitObject.CompareTag("ClickArea") && isoperation && hitObject.transform().childCount() > 0 &&
        hitObject.transform().GetChild(0)->gameObject().GetComponent<BlockProp>()) {
        curblock = &hitObject.transform().GetChild(0)->gameObject();
        // The release clears curblock while Adsorb still runs, so the placement works from this
        // second reference.
        adsorbblock = curblock;
        if (UIManager::SwitchOn()) {
            curblockstate = BlockState::Rotate;
            // Zero means no previous frame. A position left from an earlier touch would count as
            // finger travel and end the tap at once.
            lastMousePosition = Vector3::zero();
            isoveroffest = Vector3::zero();
        } else {
            curblockstate = BlockState::Move;
            StartDrag(0);
        }
        if (FingerControl* finger = FingerControl::Instance) finger->PiecePicked();
        isuse = false;
    } else if (hitObject.CompareTag("Boom")) {
        BoomPress(*hit);
    }
}

void BlockControl::StartDrag(float raise) {
    GameObject* piece = curblock;
    auto* prop = piece->GetComponent<BlockProp>();
    SetPieceLayer(piece, kHeldLayer);
    if (ShadeControl::Instance) ShadeControl::Instance->SelfShadeBuilder(piece);
    // A tween still running on the piece would go on moving or scaling it against the finger, so
    // it ends before the new position is set.
    Tween::Kill(piece);
    // The drag starts from the stored resting place, not from where the piece happens to be, so a
    // pick during a tween adds no drift.
    const Vector3 rest = prop ? prop->initialpos : piece->transform().position();
    piece->transform().SetPosition(rest + Vector3(0, raise, 0));
    Tween::Scale(piece, 1.0f, 0.1f);
    SelectionTap();
}

// Adds up the signed finger travel of the press. More than 0.1 sideways or upwards pushes timer
// past timerend (0.3 becomes 1.3), and Timer, called right after, starts the drag in the same
// frame. Travel there and back cancels out: 0.08 right and then 0.08 left leaves 0.
void BlockControl::IsOver() {
    const Vector3 finger = cam->ScreenToWorldPoint(engine::Input::mousePosition());
    if (!(lastMousePosition == Vector3::zero())) isoveroffest += finger - lastMousePosition;
    lastMousePosition = finger;
    // A downward slide stays a press: the player is only settling the finger.
    if (std::fabs(isoveroffest.x) > 0.1f || isoveroffest.y > 0.1f) timer = timerend + 1;
}

// Only a piece that can turn has to be held for timerend seconds; for the others IsRotate is false
// and the drag starts on the first call.
void BlockControl::Timer() {
    if (timer < timerend && IsRotate(curblock)) {
        timer += engine::Time::deltaTime();
        return;
    }
    // The state stays Rotate here, so however long the press lasts, its release still counts as a
    // tap.
    if (Prefs::GetInt("UnMove") == 1) return;
    curblockstate = BlockState::Move;
    StartDrag(0.2f * onceoffsetY);
}

// Runs each frame of a drag. Its result is projection, which EventSelect reads at the release:
// filled means lay the piece, empty means it goes elsewhere.
void BlockControl::MoveCurBlock() {
    GameObject* piece = curblock;
    auto* prop = piece->GetComponent<BlockProp>();
    if (!prop || !cam) return;
    engine::Transform& t = piece->transform();
    // 1. Follow the finger.
    const Vector3 finger = cam->ScreenToWorldPoint(engine::Input::mousePosition());
    // Moves by the finger's change, so the piece keeps its distance to the finger. After a press
    // in Rotate, lastMousePosition comes from IsOver and the movement carries on without a jump.
    if (!(lastMousePosition == Vector3::zero())) t.SetPosition(t.position() + (finger - lastMousePosition) * adaptive);
    lastMousePosition = finger;
    // 2. Lift the piece clear of the finger in the first frames.
    if (offesttime < offsettotaltime) {
        if (offestswitch) {
            AudioManager::PlaySFX("block_pick");
            if (InEndlessMode())
                if (GameObject* icon = SlotIcon(*Builder::Instance, piece)) icon->SetActive(false);
            offestswitch = false;
            t.SetPosition(t.position() + Vector3(0, onceoffsetY, 0));
        }
        // offestY is added once per frame while offesttime is below offsettotaltime. With frames
        // of 0.02 s the test sees 0, 0.02 and 0.04, so three frames lift the piece. These frames
        // also centre its x on the finger.
        offesttime += engine::Time::deltaTime();
        Vector3 p = t.position();
        p.x = finger.x;
        p.y += offestY;
        t.SetPosition(p);
    }
    // 3. Where it would land.
    if (prop->usablearea == 1) {
        // With a single possible place the markers are shown once and stay on for the whole drag,
        // instead of following the piece as those of Projection do.
        if (soleprojection) {
            soleprojection = false;
            SoleProjection();
            recentlydis = HalfDiagonal();
        }
        projection.clear();
        // vec is that single place. The piece is laid only if its anchor is within half a cell
        // diagonal of it; otherwise projection stays empty and the release does not lay it.
        if (AnchorDistance(piece, prop->vec) < recentlydis) projection = PlaceCells(prop->vec, prop->vector2Ints);
    } else {
        Projection();
    }
    // 4.
    PreviewRemove();
}

// ---- Projection ----------------------------------------------------------------------------------

float BlockControl::HalfDiagonal() const {
    // Half the diagonal is the distance from a cell's centre to its corner, so an anchor anywhere
    // over a cell is in reach of it. With cells 1 unit apart it is about 0.707, which is also the
    // fallback value.
    const Builder& builder = *Builder::Instance;
    GameObject* a = builder.Cell(0, 0);
    GameObject* b = builder.Cell(1, 1);
    if (!a || !b) return std::sqrt(2.0f) / 2;
    return PlanarDistance(a->transform().position(), b->transform().position()) / 2;
}

float BlockControl::AnchorDistance(GameObject* piece, rules::CellOffset cell) const {
    // A CellOffset holds the column in x and the row in y, while Cell takes the row first.
    GameObject* boardCell = Builder::Instance->Cell(cell.y, cell.x);
    // Far beyond any snapping distance, so a cell that does not exist is not chosen.
    if (!boardCell) return 1e9f;
    return PlanarDistance(AnchorPosition(piece), boardCell->transform().position());
}

std::vector<rules::CellOffset> BlockControl::PlaceCells(rules::CellOffset anchor,
                                                        const std::vector<rules::CellOffset>& offsets) {
    std::vector<rules::CellOffset> cells;
    cells.reserve(offsets.size());
    // y is subtracted because a positive offset lowers the row index: anchor (3, 5) with offset
    // (1, 2) gives column 4, row 3. The order of the offsets must be kept, as Adsorb matches the
    // index with starpos.
    for (const rules::CellOffset& o : offsets) cells.push_back({anchor.x + o.x, anchor.y - o.y});
    return cells;
}

void BlockControl::ShowMarkers(const std::vector<rules::CellOffset>& cells, bool shown) {
    for (const rules::CellOffset& c : cells) {
        GameObject* cell = Builder::Instance->Cell(c.y, c.x);
        // Child 0 of a board cell is its landing marker.
        if (cell && cell->transform().childCount() > 0) cell->transform().GetChild(0)->gameObject().SetActive(shown);
    }
}

// Finds the distance from the anchor to the nearest empty cell, capped at half a diagonal. With a
// cap of 0.707 and empty cells at 0.3 and 0.8 the result is 0.3. If no empty cell is nearer than
// the cap, the cap itself remains and Projection normally finds nothing.
void BlockControl::RecentlyDis() {
    recentlydis = HalfDiagonal();
    const rules::Board codes = Builder::Instance->Codes();
    for (int r = 0; r < rules::kSize; ++r)
        for (int c = 0; c < rules::kSize; ++c) {
            if (codes[r][c] != 0) continue;
            const float d = AnchorDistance(curblock, {c, r});
            if (d < recentlydis) recentlydis = d;
        }
}

void BlockControl::Projection() {
    // 1.
    if (!projection.empty()) RemoveProjection();
    // Cleared only after RemoveProjection, which needs the old cells to know which markers to
    // hide.
    projection.clear();
    jumpout = false;
    // 2.
    RecentlyDis();
    // 3. The first empty cell at the snapping distance decides, whether the piece fits there or not.
    const auto* prop = curblock->GetComponent<BlockProp>();
    const rules::Board codes = Builder::Instance->Codes();
    for (int r = 0; r < rules::kSize && !jumpout; ++r)
        for (int c = 0; c < rules::kSize && !jumpout; ++c) {
            // The test lets an equal distance pass, since recentlydis is the distance of the
            // nearest cell itself. Of two cells equally near, the one met first by row and then
            // column wins.
            if (codes[r][c] != 0 || AnchorDistance(curblock, {c, r}) > recentlydis) continue;
            jumpout = true;
            // When the piece does not fit, projection stays empty and no neighbouring cell is
            // tried, because jumpout has already ended the search.
            if (rules::Fits(codes, prop->vector2Ints, r, c)) {
                projection = PlaceCells({c, r}, prop->vector2Ints);
                ShowMarkers(projection, true);
            }
        }
}

void BlockControl::SoleProjection() {
    const auto* prop = curblock->GetComponent<BlockProp>();
    ShowMarkers(PlaceCells(prop->vec, prop->vector2Ints), true);
}

void BlockControl::RemoveProjection() { ShowMarkers(projection, false); }

void BlockControl::RemoveSoleProjection() {
    // curblock is null once a release has finished; adsorbblock still names the last piece picked.
    GameObject* piece = curblock ? curblock : adsorbblock;
    const auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    if (!prop) return;
    ShowMarkers(PlaceCells(prop->vec, prop->vector2Ints), false);
}

void BlockControl::PreviewRemove() {
    const auto* prop = curblock->GetComponent<BlockProp>();
    if (!prop->isusable) return;
    if (prop->usablearea != 1 && AnchorDistance(curblock, prop->vec) < recentlydis) return;
    // The last argument asks for the preview only; Adsorb passes false for the real clearing.
    Builder::Instance->DicIndexes(projection, CellCount(curblock), true);
}

// ---- Release ------------------------------------------------------------------------------------

Sequence BlockControl::EventSelect() {
    // 1.
    if (!curblock || repetition) co_return;
    // Blocks the drag and a second release until step 5, across all the waits below.
    repetition = true;
    GameObject* piece = curblock;
    auto* prop = piece->GetComponent<BlockProp>();
    Builder& builder = *Builder::Instance;
    // 2.
    if (TutorialFinished()) SaveBox();
    // A projected place comes before any state: the branches on curblockstate are reached only
    // when projection is empty.
    if (!projection.empty()) {
        // 3. Laid: the placement runs on by itself and gives the pick back when it ends.
        curblockstate = BlockState::Adsorb;
        AudioManager::PlaySFX("block_set");
        StartSequence(Adsorb());
    } else if (curblockstate == BlockState::Move) {
        // 4. Back to where it rests.
        AudioManager::PlaySFX("block_bug");
        if (FingerControl* finger = FingerControl::Instance) finger->PieceBack();
        // With the hold box free and a single piece left in the tray that fits nowhere, the finger
        // points at that piece. The piece being returned counts too, since a pick does not take it
        // out of its slot.
        if (InEndlessMode() && BoxProp::Instance && !BoxProp::Instance->isuse && builder.blockbuilder) {
            GameObject* remaining = nullptr;
            int holding = 0;
            const engine::Transform& slots = builder.blockbuilder->transform();
            for (int i = 0; i < slots.childCount(); ++i)
                if (slots.GetChild(i)->childCount() > 0) {
                    ++holding;
                    remaining = &slots.GetChild(i)->GetChild(0)->gameObject();
                }
            if (holding == 1 && !remaining->GetComponent<BlockProp>()->isusable && FingerControl::Instance)
                FingerControl::Instance->FingerMove(remaining);
        }
        // A tutorial piece dropped outside its place: the finger shows the way again from the start.
        if (!TutorialFinished() && FingerControl::Instance) FingerControl::Instance->FingerGuidance0();
        // After a very short drag the scaling started by the pick may still run and would work
        // against the return.
        Tween::Kill(piece);
        Tween::Move(piece, prop->initialpos, 0.1f);
        Tween::Scale(piece, builder.zoom, 0.1f);
        if (prop->usablearea == 1) RemoveSoleProjection();
        // This wait and the next add up to 0.1 s, the length of the tweens, so the pick opens
        // again only when the piece is at rest.
        co_await Wait(0.03f);
        SetPieceLayer(piece, kRestLayer);
        if (UIManager::SwitchOn() && IsRotate(piece))
            if (GameObject* icon = SlotIcon(builder, piece)) icon->SetActive(true);
        if (ShadeControl::Instance) ShadeControl::Instance->UnderShadeBuilder(piece);
        co_await Wait(0.07f);
        isuse = true;
    } else if (curblockstate == BlockState::Rotate) {
        // A tap: the piece turns.
        AudioManager::PlaySFX("block_turn");
        StartSequence(RotateCurBlock());
        co_await Wait(0.1f);
        isuse = true;
    } else if (curblockstate == BlockState::SaveBox) {
        // Dropped on the hold box.
        GameAnalytics::Instance().SendAnalyticsString(RecordItem::UseHoldNum, "");
        if (prop->isusable) RemoveSoleProjection();
        Tween::Kill(piece);
        GameObject* box = builder.box;
        piece->transform().SetParent(&box->transform(), true);
        const Vector3 at = box->transform().position();
        // initialpos is both where a return ends and where the next pick starts, so it must move
        // to the box along with the piece. The offset of the current turn is scaled like the
        // piece: 0.5 at a zoom of 0.6 raises it by 0.3.
        prop->initialpos = {at.x, at.y + prop->rotateoffestY[prop->currotateindex] * builder.zoom, at.z};
        Tween::Move(piece, prop->initialpos, 0.1f);
        Tween::Scale(piece, builder.zoom, 0.1f);
        co_await Wait(0.03f);
        if (ShadeControl::Instance) ShadeControl::Instance->UnderShadeBuilder(piece);
        SetPieceLayer(piece, kRestLayer);
        co_await Wait(0.07f);
        // False stands for a free box, so this flip relies on the box having been free at the
        // drop.
        BoxProp::Instance->isuse = !BoxProp::Instance->isuse;
        // The piece already hangs under the box, so its old slot counts as empty; if it was the
        // last one, a new deal follows. recordall comes after the box flag and the deal so that it
        // runs on the new state.
        if (InEndlessMode() && TraySlotsEmpty(builder)) builder.BlockBuilder();
        Record::recordall();
        co_await Wait(0.3f);
        if (UIManager::Instance) UIManager::Instance->ResetDetection();
        isuse = true;
    }
    // 5.
    lastMousePosition = Vector3::zero();
    // Everything the next press counts from starts at zero again, so it gets its full hold time
    // and its own lift. In the laid case this runs while Adsorb is still waiting, which is why
    // Adsorb does not use curblock.
    isoveroffest = Vector3::zero();
    curblock = nullptr;
    timer = 0;
    offesttime = 0;
    repetition = false;
}

// ---- Placement ----------------------------------------------------------------------------------

Sequence BlockControl::Adsorb() {
    // Keeps Busy true after EventSelect has cleared repetition, until the placement is done.
    placing_ = true;
    GameObject* piece = adsorbblock;
    auto* prop = piece->GetComponent<BlockProp>();
    Builder& builder = *Builder::Instance;
    const bool endless = InEndlessMode();
    // 1.
    if (!TutorialFinished()) builder.SkipGuidanceInteractable(false);
    // 2. Lay the anchor exactly onto its board cell.
    const rules::CellOffset first = projection[0];
    // The index is valid because EventSelect starts the placement only with a filled projection.
    GameObject* firstCell = builder.Cell(first.y, first.x);
    // The root moves by the anchor's error, and all cells move with it: an anchor at (1.2, 3.1)
    // over a cell at (1, 3) shifts the piece by (-0.2, -0.1).
    const Vector3 d = firstCell ? firstCell->transform().position() - AnchorPosition(piece) : Vector3::zero();
    layDownPos = piece->transform().position() + d;
    Tween::Move(piece, layDownPos, 0.1f);
    co_await Wait(0.1f);
    // 3. The piece leaves play; its cells get their normal looks back for the next deal.
    piece->SetActive(false);
    piece->transform().SetLocalRotation(engine::Quaternion::identity());
    engine::Transform* cells = CellsOf(piece);
    for (int i = 0; cells && i < cells->childCount(); ++i) {
        cells->GetChild(i)->SetLocalRotation(engine::Quaternion::identity());
        const bool star = endless && prop->isstar && i == prop->starpos;
        Builder::SetLook(&cells->GetChild(i)->gameObject(), star ? builder.looks().star : builder.looks().underBlock);
    }
    // Taking the piece out of its slot or the box is what makes the child counts in steps 4 and 10
    // see that place as empty.
    piece->transform().SetParent(&builder.underblockcycle->transform(), true);
    // 4.
    if (endless && builder.box && builder.box->transform().childCount() == 0 && BoxProp::Instance)
        BoxProp::Instance->isuse = false;
    // 5. The covered cells take the blocks.
    for (std::size_t i = 0; i < projection.size(); ++i) {
        const rules::CellOffset c = projection[i];
        GameObject* cell = builder.Cell(c.y, c.x);
        if (!cell) continue;
        engine::Transform& ct = cell->transform();
        // Hiding the marker here spares a call of RemoveProjection. Child 1 is the block that
        // replaces the piece's own cell on the board.
        ct.GetChild(0)->gameObject().SetActive(false);
        GameObject& block = ct.GetChild(1)->gameObject();
        block.SetActive(true);
        // projection follows the order of the piece's cells, so index i here is the same cell as
        // in starpos.
        const bool star = static_cast<int>(i) == prop->starpos;
        GameObject* body = block.transform().childCount() > 0 ? &block.transform().GetChild(0)->gameObject() : nullptr;
        Builder::SetLook(body, star ? builder.looks().star : builder.looks().underBlock);
        Grid* grid = builder.gridstate[c.y][c.x];
        grid->isstar = star;
        grid->gridblockdata = 1;
    }
    // 6.
    SetPieceLayer(piece, kRestLayer);
    // 7. Line clearing and scoring.
    builder.DicIndexes(projection, CellCount(piece), false);
    // 8.
    if (UIManager::SwitchOn()) StartSequence(ReduceCoin());
    // 9.
    projection.clear();
    // projection has to be empty by now: a tap does not recompute it, and cells left in it would
    // make EventSelect treat the next tap as a placement.
    if (UIManager::Instance) UIManager::Instance->ResetDetection();
    DetectionResidue();
    // 10.
    if (TutorialFinished()) {
        // True only when the piece just laid was the last in the tray. The pause holds the pick
        // closed while the new pieces come in.
        if (endless && TraySlotsEmpty(builder)) {
            builder.BlockBuilder();
            co_await Wait(0.3f);
        }
    } else {
        co_await builder.GuidancePlaced();
    }
    // 11. A tutorial step being laid out gives the pick back itself, once its piece rests.
    if (!builder.guidancelaying) isuse = true;
    SelectionTap();
    // Cleared last, so Busy covers the deal or the tutorial step as well.
    placing_ = false;
}
