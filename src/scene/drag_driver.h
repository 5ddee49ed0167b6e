#pragma once
// "drag SLOT ROW COL": a piece dragged with real pointer events, the way a finger would: press on its
// slot, move frame by frame until the piece's anchor cell (cell 0) sits on the board cell, release, and
// run frames until the release (and a placement) has played out.
#include <optional>
#include <string>

#include "platform/math.h"
#include "scene/host.h"

namespace engine {
class GameObject;
}

namespace brevora {

// One drag in steps, for the script command, the bots and tests that look at a drag half-way.
// Every step returns an error message, or nothing when its pointer events were played.
class PointerDrag {
public:
    explicit PointerDrag(Host& host) : host_(host) {}

    // Waits until the board takes a pick, then presses on the slot ("0".."4", or "box" for the hold box).
    std::optional<std::string> Pick(const std::string& slot);
    // Moves the pointer frame by frame until the held piece's anchor is on the world point (x, y). The
    // lift and the drag factor change how the piece follows, so the anchor is measured every frame.
    std::optional<std::string> MoveAnchorTo(engine::Vector3 goal);
    // The same onto a board cell, followed where it is drawn each frame (a shaking board moves it).
    std::optional<std::string> MoveAnchorTo(int row, int col);
    // Lifts the finger and runs frames until the release and any placement have ended.
    std::optional<std::string> Release();

    engine::GameObject* piece() const { return piece_; }

private:
    std::optional<std::string> MoveAnchorTo(const engine::GameObject* cell, engine::Vector3 goal);

    Host& host_;
    engine::GameObject* piece_ = nullptr;
    engine::Vector2 pointer_;
};

// slot: "0".."4" for a tray slot, "box" for the hold box. Success means the pointer events were played;
// whether the piece was laid shows in the state.
std::optional<std::string> DragPiece(Host& host, const std::string& slot, int row, int col);

// "hold [SLOT]": the piece of tray slot SLOT dragged over the hold box and let go there, with real
// pointer events. Without a slot ("") the first tray slot that holds a piece, and nothing when none
// does. Whether the hold box took the piece shows in the state.
std::optional<std::string> HoldPiece(Host& host, const std::string& slot);

// Makes the script language's "drag" use DragPiece.
void InstallDragDriver();

}  // namespace brevora
