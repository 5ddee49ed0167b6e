#include "scene/drag_driver.h"

#include <cmath>

#include "board/block_control.h"
#include "board/builder.h"
#include "platform/camera.h"
#include "scene/bot.h"
#include "scene/script.h"
#include "scene/session.h"

namespace brevora {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

namespace {

// A finger moves about a cell per frame at most, so the projection and the preview see every step.
constexpr float kMaxStep = 1.0f;
// Close enough that the snap (half a cell diagonal) is certain and the anchor reads as on the cell.
constexpr float kOnPoint = 0.01f;
// A cell of a shaking board moves under the finger each frame; within a tenth of a cell it is still
// by far the nearest one, so the snap takes it.
constexpr float kOnMovingCell = 0.1f;
constexpr int kMaxMoveFrames = 240;
constexpr int kMaxWaitFrames = 60 * 10;
// Popups over the tray live a few seconds; a player taps again until the piece comes up.
constexpr int kPickAttempts = 30;
constexpr int kFramesBetweenAttempts = 10;

GameObject* FindHolder(const Builder& builder, const std::string& slot, std::string& error) {
    if (slot == "box") {
        if (!builder.box) error = "this scene has no hold box";
        return builder.box;
    }
    int index = -1;
    if (slot.size() == 1 && slot[0] >= '0' && slot[0] <= '9') index = slot[0] - '0';
    if (!builder.blockbuilder || index < 0 || index >= builder.blockbuilder->transform().childCount()) {
        error = "there is no tray slot '" + slot + "'";
        return nullptr;
    }
    GameObject* holder = &builder.blockbuilder->transform().GetChild(index)->gameObject();
    if (!holder->activeInHierarchy()) {
        error = "tray slot " + slot + " is not in use";
        return nullptr;
    }
    return holder;
}

Vector3 Anchor(GameObject* piece) {
    engine::Transform& cells = *piece->transform().GetChild(0);
    return cells.childCount() > 0 ? cells.GetChild(0)->position() : piece->transform().position();
}

Vector2 ToScreen(const engine::Camera& cam, Vector3 world) {
    const Vector3 s = cam.WorldToScreenPoint(world);
    return {s.x, s.y};
}

Vector3 ToWorld(const engine::Camera& cam, Vector2 screen) { return cam.ScreenToWorldPoint({screen.x, screen.y, 0}); }

// The middle of the holder's collider: where a finger would press on the slot.
Vector3 PressPoint(GameObject* holder) {
    if (auto* collider = holder->GetComponent<engine::BoxCollider>())
        return (collider->WorldMin() + collider->WorldMax()) * 0.5f;
    return holder->transform().position();
}

InputEvent PointerEvent(InputEvent::Kind kind, Vector2 at) {
    InputEvent event;
    event.kind = kind;
    event.position = at;
    return event;
}

template <class Done> bool RunUntil(Host& host, const Done& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        if (host.session().quitRequested()) return false;
        host.RunFrame();
    }
    return done();
}

}  // namespace

std::optional<std::string> PointerDrag::Pick(const std::string& slot) {
    Builder* builder = Builder::Instance;
    BlockControl* control = BlockControl::Instance;
    engine::Camera* cam = engine::Camera::main();
    if (!builder || !control || !cam) return std::string("there is no board in this scene");
    std::string error;
    GameObject* holder = FindHolder(*builder, slot, error);
    if (!holder) return error;
    for (int attempt = 0; attempt < kPickAttempts; ++attempt) {
        // A deal or an earlier release may still be running: a player would wait for the tray too.
        if (!RunUntil(host_, [&] { return control->isuse && !control->Busy(); }, kMaxWaitFrames))
            return std::string("the board does not take a pick (a deal or a release keeps it busy)");
        if (holder->transform().childCount() == 0)
            return slot == "box" ? std::string("the hold box is empty") : "tray slot " + slot + " is empty";
        GameObject* piece = &holder->transform().GetChild(0)->gameObject();
        if (piece->transform().childCount() == 0 || piece->transform().GetChild(0)->childCount() == 0)
            return "the object in " + slot + " is not a piece";

        pointer_ = ToScreen(*cam, PressPoint(holder));
        host_.QueueInput(PointerEvent(InputEvent::Kind::Down, pointer_));
        host_.RunFrame();
        if (control->curblock == piece) {
            piece_ = piece;
            return std::nullopt;
        }
        // Something over the tray took the press (a falling score popup): lift the finger, try again.
        host_.QueueInput(PointerEvent(InputEvent::Kind::Up, pointer_));
        host_.RunFrame();
        for (int i = 0; i < kFramesBetweenAttempts && !host_.session().quitRequested(); ++i) host_.RunFrame();
    }
    return "the press on " + slot + " did not pick its piece";
}

std::optional<std::string> PointerDrag::MoveAnchorTo(Vector3 goal) { return MoveAnchorTo(nullptr, goal); }

std::optional<std::string> PointerDrag::MoveAnchorTo(const GameObject* cell, Vector3 goal) {
    BlockControl* control = BlockControl::Instance;
    engine::Camera* cam = engine::Camera::main();
    if (!piece_ || !control || !cam) return std::string("no piece is held");
    for (int frame = 0; frame < kMaxMoveFrames; ++frame) {
        if (control->curblock != piece_) return std::string("the piece was dropped before it got there");
        if (cell) goal = cell->transform().position();
        const Vector3 anchor = Anchor(piece_);
        Vector3 miss{goal.x - anchor.x, goal.y - anchor.y, 0};
        const float distance = miss.Magnitude();
        // Until the lift is over and the piece has grown to full size, its anchor still moves by itself.
        const bool settled = control->offesttime >= control->offsettotaltime &&
                             std::fabs(piece_->transform().lossyScale().x - 1.0f) < 1e-4f;
        if (distance < (cell ? kOnMovingCell : kOnPoint) && settled) return std::nullopt;
        if (distance > kMaxStep) miss = miss * (kMaxStep / distance);
        const float follow = control->adaptive > 0 ? control->adaptive : 1.0f;
        pointer_ = ToScreen(*cam, ToWorld(*cam, pointer_) + miss / follow);
        host_.QueueInput(PointerEvent(InputEvent::Kind::Move, pointer_));
        host_.RunFrame();
    }
    return std::string("the piece did not reach its point within 4 s of moving");
}

std::optional<std::string> PointerDrag::MoveAnchorTo(int row, int col) {
    GameObject* cell = Builder::Instance ? Builder::Instance->Cell(row, col) : nullptr;
    if (!cell) return "there is no board cell " + std::to_string(row) + " " + std::to_string(col);
    return MoveAnchorTo(cell, cell->transform().position());
}

std::optional<std::string> PointerDrag::Release() {
    BlockControl* control = BlockControl::Instance;
    if (!control) return std::string("there is no board in this scene");
    host_.QueueInput(PointerEvent(InputEvent::Kind::Up, pointer_));
    host_.RunFrame();
    piece_ = nullptr;
    if (!RunUntil(host_, [&] { return !control->Busy(); }, kMaxWaitFrames))
        return std::string("the release did not end within 10 s");
    return std::nullopt;
}

std::optional<std::string> DragPiece(Host& host, const std::string& slot, int row, int col) {
    if (!Builder::Instance || !Builder::Instance->Cell(row, col))
        return "there is no board cell " + std::to_string(row) + " " + std::to_string(col);
    PointerDrag drag(host);
    if (auto problem = drag.Pick(slot)) return problem;
    if (auto problem = drag.MoveAnchorTo(row, col)) {
        drag.Release();
        return problem;
    }
    return drag.Release();
}

std::optional<std::string> HoldPiece(Host& host, const std::string& slot) {
    // Under the board and over the hold box: the drop takes the piece when one of its cells is there,
    // and no board cell is near enough to snap to.
    static constexpr Vector3 kOverHoldBox{4.0f, -3.6f, 0};
    std::string from = slot;
    if (from.empty()) {
        const Builder* builder = Builder::Instance;
        if (!builder || !builder->blockbuilder) return std::string("there is no board in this scene");
        const engine::Transform& slots = builder->blockbuilder->transform();
        for (int i = 0; i < slots.childCount() && from.empty(); ++i)
            if (slots.GetChild(i)->gameObject().activeInHierarchy() && slots.GetChild(i)->childCount() > 0)
                from = std::to_string(i);
        if (from.empty()) return std::nullopt;
    }
    PointerDrag drag(host);
    if (auto problem = drag.Pick(from)) return problem;
    if (auto problem = drag.MoveAnchorTo(kOverHoldBox)) {
        drag.Release();
        return problem;
    }
    return drag.Release();
}

void InstallDragDriver() {
    SetDragHandler(DragPiece);
    SetHoldHandler(HoldPiece);
    SetPlayHandler(PlayGreedyMove);
}

}  // namespace brevora
