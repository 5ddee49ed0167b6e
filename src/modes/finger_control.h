#pragma once
// The pointer that shows a player what to do: the finger of the two guided placements, the finger and
// the bobbing arrow that park a stuck last piece in the hold box, and the rotation hint, which points
// at the rotate switch (the coin finger over a dimmed screen) and then at the piece to tap.
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class Image;
}

class FingerControl : public engine::Behaviour<FingerControl> {
public:
    static constexpr const char* kTypeName = "FingerControl";
    static inline FingerControl* Instance = nullptr;

    // Which hint runs now; the state dump names it.
    enum class Hint { None, Step, HoldBox, Rotation };

    // ---- scene objects (found once, at creation) ----
    engine::GameObject* finger = nullptr;       // the pointer, a world object drawn over the tray
    engine::GameObject* arrows = nullptr;       // the arrow that bobs over the hold box
    engine::GameObject* coinFinger = nullptr;   // the pointer at the rotate switch (interface)
    engine::GameObject* fingerShade = nullptr;  // the dimming behind the coin finger (interface)
    engine::GameObject* box = nullptr;          // the hold box
    engine::GameObject* hintCard = nullptr;        // the card that says what a tutorial step asks (interface)
    bool fingerswitch = false;                  // the finger's loop runs

    // ---- places, in world units; set at first activation ----
    engine::Vector3 initial{-0.82f, -6.8f, 0};  // where the guided drag starts: the middle tray slot
    engine::Vector3 target{1, 1, 0};            // where it ends: the board's centre
    engine::Vector3 rotationbtn{-4.3f, -4.6f, 0};
    engine::Vector3 arrowsorigin;
    engine::Vector3 arrowdestination;
    engine::Vector3 origin;       // the hold-box hint's drag, from the stuck piece ...
    engine::Vector3 destination;  // ... to the hold box
    engine::Vector3 target2{1, 1, 0};

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The guided drag of a tutorial step, from its first stage.
    void FingerGuidance0();
    // Shows how to drag a stuck last piece into the hold box (only once the tutorial is over).
    void FingerMove(const engine::GameObject* piece);
    // Shows how to turn a stuck piece that a turn would free: the switch first when it is off.
    void RotationGuide(const engine::GameObject* piece);
    // Stops every hint: the finger and the arrow hidden.
    void FingerDisappear();
    // The rotate switch was pressed: the coin finger and the dimming go.
    void BreakIn();

    // A piece was picked: the rotation hint's finger steps aside while the piece turns; any other hint
    // stops (the release starts it again where it belongs).
    void PiecePicked();
    // The piece went back or turned without fitting: the rotation hint's finger shows again.
    void PieceBack();
    // Stops the tweens of the finger and the arrow (the tray is being looked at anew).
    void StopTweens();
    // The arrow goes (leaving the endless game).
    void HideArrows();
    // The coin finger's image goes (a challenge starts while the switch hint was never used).
    void HideCoinFinger();
    // The tutorial's card with what to do; an empty text hides it.
    void ShowHintText(const std::string& text);

    Hint hint() const { return hint_; }

private:
    enum class TickRule { Guided, Endless };
    // One tick of the finger's loop waits 0.1 s only while this holds; otherwise it passes at once.
    bool TickWaits(TickRule rule, bool lastStage) const;
    engine::Sequence FingerLoop(engine::Vector3 from, engine::Vector3 to, TickRule rule);
    engine::Sequence ArrowsBob();
    engine::Sequence RotationGuide2(std::uint64_t pieceId);
    engine::Sequence Pulse(engine::GameObject* pointer);
    void StartHint(engine::Sequence sequence);
    void ShowFinger(bool shown);
    void ShowRotationSwitchPointer(bool shown);
    bool HoldBoxFull() const;
    engine::GameObject* PieceById(std::uint64_t id) const;

    Hint hint_ = Hint::None;
    std::uint64_t rotationPiece_ = 0;
    std::string fingerPath_, arrowsPath_, coinFingerPath_, fingerShadePath_, boxPath_, hintPath_;
};
