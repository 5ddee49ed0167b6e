#pragma once
// The player's single touch turned into piece moves: the pick by a ray cast, the lift and the drag, the
// projection of where the piece would land with the preview of the lines it would clear, and the
// release, which lays the piece, parks it in the hold box, or sends it back to its resting place.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/enums.h"
#include "board/rules.h"
#include "platform/camera.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class Camera;
class Image;
struct Material;
}

class BlockControl : public engine::Behaviour<BlockControl> {
public:
    static constexpr const char* kTypeName = "BlockControl";
    static inline BlockControl* Instance = nullptr;

    // A held piece is drawn above everything else on the board; at rest it goes back with the others.
    static constexpr int kHeldLayer = 11;
    static constexpr int kRestLayer = 10;

    engine::Camera* cam = nullptr;
    engine::GameObject* curblock = nullptr;
    engine::GameObject* adsorbblock = nullptr;
    BlockState curblockstate = BlockState::None;
    engine::Vector3 lastMousePosition;  // zero: no previous frame
    engine::Vector3 isoveroffest;
    float timer = 0;
    float timerend = 0.3f;
    float offestY = 1;
    float onceoffsetY = 1;
    bool offestswitch = true;
    float offesttime = 0;
    float offsettotaltime = 0.05f;
    float adaptive = 1;
    bool isuse = false;
    bool isoperation = true;
    bool rotating = true;
    bool rull = false;
    bool repetition = false;
    bool barswitch = false;  // the bomb's count-down runs (the rotate switch stays as it is meanwhile)
    bool isJump = false;       // the bomb's count-down was interrupted while a video was fetched
    bool isResetJump = false;  // ... and has stopped at its next step: a resume is pending
    std::vector<rules::CellOffset> projection;  // (column, row) cells the held piece would cover
    float recentlydis = 0;
    bool soleprojection = true;
    bool jumpout = false;
    engine::Vector3 layDownPos;
    std::vector<engine::GameObject*> leftblocks;
    bool usable = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // (0.3, 3, 1) on a screen at least twice as tall as wide, else (1, 1, 0.95).
    void SetDragConstants(bool tallScreen);

    // The pick at the press, and the per-frame work while it lasts.
    void LaunchTheRays();
    void MoveCurBlock();
    void IsOver();
    void Timer();

    // Where the held piece would land.
    void RecentlyDis();
    void Projection();
    void SoleProjection();
    void RemoveProjection();
    void RemoveSoleProjection();
    void PreviewRemove();

    // The release, and the placement it may start.
    engine::Sequence EventSelect();
    engine::Sequence Adsorb();

    // No-move detection of the pieces on hand: places, grey looks, the stuck-piece follow-ups.
    void DetectionResidue();
    // The normal or grey look from BlockProp::isusable; a star cell keeps its star look.
    void ColorChange(engine::GameObject* piece);
    // vector2Ints of a piece shown at tray scale: cell distances divided by zoom.
    void RelativePos(engine::GameObject* piece);
    // The hold-box drop test of a release: in the endless modes, with the box free, a cell over the box.
    void SaveBox();

    // ---- Turning, charging and restoring (block_rotation.cpp) ----
    // The applicable rotation count (by the piece's star) allows turning.
    bool IsRotate(const engine::GameObject* piece) const;
    // Laying the piece with its turns costs a coin (by its repeat number and its quarter turns).
    bool IsDeductCoin(const engine::GameObject* piece) const;
    // A tap's quarter turn clockwise of the held piece.
    engine::Sequence RotateCurBlock();
    // The charge for laying a turned piece; the last coin closes the switch.
    engine::Sequence ReduceCoin();
    // Snaps the piece to the orientation that looks the same and lies nearest its start.
    void IsSameInitial(engine::GameObject* piece);
    // Every piece on hand back to its start orientation, when the switch closes.
    engine::Sequence Restore();
    // Where a turned piece fits now; its first fit ends the rotation guide for good.
    void DetectionRotation(engine::GameObject* piece);
    engine::Sequence DetectionRotation_Wait(engine::GameObject* piece);
    // The piece would fit somewhere after one, two or three quarter turns.
    bool AllSides(engine::GameObject* piece);
    // Some empty cell takes the anchor of these offsets.
    bool AfterChange(const std::vector<rules::CellOffset>& offsets) const;

    // ---- The bomb over stuck pieces (block_bomb.cpp) ----
    // The count-down under video bombs: kBarSeconds in steps of kBarStep.
    static constexpr float kBarSeconds = 3;
    static constexpr float kBarStep = 0.1f;
    // The hold box's bomb holder gives this name once "Boom" is taken out of it.
    static constexpr const char* kBoxHolderName = "3";
    static constexpr int kBoxHolder = 3;
    float bartimer = kBarSeconds;           // seconds left on the count-down
    std::optional<engine::RaycastHit> boomhit;  // the bomb tapped, kept while its tip or video runs
    engine::Material* boommaterial = nullptr;   // the bombs' look: its icon is "Effect/AD" or "Effect/NoneAD"
    engine::Image* progressBar = nullptr;       // the count-down bar: its fill is the bar's _ProgressValue
    std::vector<engine::GameObject*> arrows;    // the hint arrows, one per bomb holder

    void Load(const nlohmann::json& values) override;
    // Offers a bomb over every stuck piece on hand; this starts the end of a game.
    void GenerateBomb();
    // The count-down: one step each kBarStep while barswitch is set; at 0 the revive offer opens.
    engine::Sequence ProcessBar();
    // Starts the count-down where it stands (nothing when it runs already).
    void ProcessBar_P();
    // A press whose ray hit a bomb: a free one is used at once, a video one asks for its video
    // (through the bomb tip until the player turns the tip off).
    void BoomPress(const engine::RaycastHit& hit);
    // Fetches and shows the rewarded video for a bomb; the one without a hit uses boomhit (the tip's
    // watch button).
    void BoomAD(const engine::RaycastHit& hit);
    void BoomAD();
    // Uses the bomb hit: every bomb goes, the stuck piece under this one becomes a single block.
    void BoomBoom(const engine::RaycastHit& hit);
    // Replaces the piece resting in holder (a tray slot or the hold box) by the single-cell piece.
    void ReplaceBlock(engine::GameObject* holder, const engine::RaycastHit& hit);
    // The bobbing of the hint arrows while "Arrows" is 0.
    void ArrowsMove();
    engine::Sequence ArrowsMove_2();
    // A bomb costs nothing now: the endless game, one of the first three, no free bomb used in it.
    bool IsFreeBomb() const;
    // The bomb holder i (0 to 3) and whether it offers a bomb now.
    engine::GameObject* BombHolder(int index) const;
    bool BombOffered(int index) const;
    // Takes every bomb back as a board reset does: colliders off, idle effects restarted, video labels
    // and markers hidden, the count-down stopped, the tray free to pick again.
    void ResetBombs();
    bool AnyBombOffered() const;
    // What the ad moments tell the bomb of its video: it reached the screen, or it cannot be shown
    // (the count-down then runs again, as after a wait that found nothing).
    void BombVideoShown();
    void BombVideoUnavailable();

    // A release or placement sequence runs.
    bool Busy() const { return repetition || placing_; }

    // The root of a piece, each of its cells and each cell's top face.
    static void SetPieceLayer(engine::GameObject* piece, int layer);
    // A piece's cells are the children of its child 0 (null when it has none).
    static engine::Transform* CellsOf(engine::GameObject* piece);

private:
    // Distance from the piece's cell 0 to the centre of board cell (column, row).
    float AnchorDistance(engine::GameObject* piece, rules::CellOffset cell) const;
    // Half the distance between the centres of cells (0, 0) and (1, 1): the snapping distance.
    float HalfDiagonal() const;
    // The board cells (column, row) covered with the anchor on anchor, in the order of the offsets.
    static std::vector<rules::CellOffset> PlaceCells(rules::CellOffset anchor,
                                                     const std::vector<rules::CellOffset>& offsets);
    void ShowMarkers(const std::vector<rules::CellOffset>& cells, bool shown);
    void StartDrag(float raise);
    void PlaySound(const char* name) const;
    bool InEndlessMode() const;
    // The pieces resting in the tray slots, slot order, then the one in the hold box.
    std::vector<engine::GameObject*> PiecesOnHand() const;

    bool placing_ = false;
    bool pressOnUi_ = false;

    // ---- the bomb's own state ----
    enum class BombVideo { None, Asked, Shown };
    BombVideo bombVideo_ = BombVideo::None;
    engine::SequenceHandle barSequence_;
    engine::SequenceHandle arrowSequence_;
    std::string progressBarPath_;
    std::string boommaterialPath_;
    std::vector<std::string> arrowPaths_;
    // The scene objects of the bomb, found once the scene is built.
    void FindBombReferences();
    // The bomb holder that serves a piece's slot or the hold box; null when none does.
    engine::GameObject* HolderOf(const engine::GameObject* piece) const;
    // The tray slot or the hold box that a bomb holder serves; null when none does.
    engine::GameObject* SlotOf(const engine::GameObject* holder) const;
    // A bar or an arrow without a bomb offered under it goes (the board reset takes the bombs away).
    void HideUnusedHints();
    // The end of a bomb's video: a reward uses the bomb, anything else opens the revive offer.
    void BombVideoEnded(bool rewarded);
    // The count-down runs again after a pause for a video.
    void ResumeBar();
};
