// Line clearing and scoring: the line search and its drag preview, lowering the codes of full lines,
// the placement and line points with the streak, the word and points popups, the score counter, the
// clear-board bonus with its panel, and the lock-break effect.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/seams.h"
#include "framework/util/nuvel_util.h"
#include "modes/calendar.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "services/telemetry/game_analytics.h"

using engine::ChildAt;
using engine::GameObject;
using engine::Prefs;
using engine::Tween;
using engine::Wait;

namespace {

// The streak stops growing here: a stored 3 becomes 4, while a stored 9 stays 9. The line points
// are multiplied by the streak, so this also caps the largest award, 400 * 9 = 3600.
constexpr int kMaxStreak = 9;
constexpr int kClearBoardBonus = 1000;
// Local z of a block's visual while the preview lights it. RestoreBlock puts z back to 0.
constexpr float kPreviewLift = -0.5f;

// Both fields also name templates in Great: the word under Prefabs/Great/ while the streak is
// below 2, and the bonus under Prefabs/Score/. Changing a value here therefore needs a template of
// the same name.
struct LineBonus {
    int bonus;
    const char* word;
};

// n lines (1..6) -> the bonus and its word popup.
LineBonus BonusFor(int lines) {
    switch (lines) {
        case 1: return {20, "boom"};
        case 2: return {50, "cool"};
        case 3: return {100, "good"};
        case 4: return {200, "excllt"};
        // Five and six lines share this entry. AddScore asks for a bonus with 1 to 6 lines, so no
        // other count gets this far.
        default: return {400, "amj"};
    }
}

// The block visual is the cell's second child. A null cell, or one with fewer than two children,
// gives null, and callers use that to skip the cell.
GameObject* BlockVisual(GameObject* cell) {
    return cell && cell->transform().childCount() > 1 ? &cell->transform().GetChild(1)->gameObject() : nullptr;
}

// The lock overlay is the block visual's third child when the cell has one.
GameObject* LockVisual(GameObject* blockVisual) { return ChildAt(blockVisual, 2); }

void SetLocalZ(GameObject* object, float z) {
    engine::Vector3 p = object->transform().localPosition();
    p.z = z;
    object->transform().SetLocalPosition(p);
}

bool Contains(const std::vector<int>& list, int value) { return std::find(list.begin(), list.end(), value) != list.end(); }

// The face a cleared cell shows: its lock's when it has one, else its block's.
const engine::MeshRenderer* ShownFace(GameObject* blockVisual) {
    // A lock hides the block's own face, so the colour comes from the lock's body when there is
    // one. Each ChildAt result goes into the next call, and a missing face ends as null.
    GameObject* lock = LockVisual(blockVisual);
    GameObject* face = ChildAt(ChildAt(lock ? lock : blockVisual, 0), 0);
    return face ? face->GetComponent<engine::MeshRenderer>() : nullptr;
}

// A cleared block flashes and breaks into pieces of its colour; the look only, on its own random sequence.
void BreakClearedTile(GameObject* cell, GameObject* blockVisual) {
    // An inactive visual shows no block, so it has no face to break and the method ends early.
    // This is why ShowClearedCode calls it before hiding the visual or replacing the lock.
    const engine::MeshRenderer* face = blockVisual->activeSelf() ? ShownFace(blockVisual) : nullptr;
    engine::World* world = cell->world();
    if (!face || !face->material || !world) return;
    const engine::Transform& body = *blockVisual->transform().GetChild(0);
    // A mirrored parent can make the world scale negative; the pieces need a positive size.
    const float size = std::fabs(body.lossyScale().x);
    // The cell's id gives cells cleared in the same frame different seeds, and the frame count
    // changes the pattern when the same cell is cleared again later.
    const auto seed = static_cast<std::uint32_t>(cell->id() * 2654435761u + engine::Time::frameCount());
    engine::BreakTile(*world, cell->transform().position() + engine::Vector3{0, 0, -0.6f}, size, face->material->color,
                      cell->transform().parent(), cell->layer(), seed);
}

void PlayFirstChildParticles(GameObject* holder) {
    if (GameObject* effect = ChildAt(holder, 0))
        if (auto* particles = effect->GetComponent<engine::ParticleSystem>()) particles->Play();
}

}  // namespace

// Builds the key under which AddScore reads and writes the streak. Modes don't share a streak, and
// in Calendar each played date has its own. The spelling is part of the stored key: changing it
// would make existing streaks read as missing.
std::string Builder::StreakKey() const {
    std::string key = std::string("Steak") + ModeName(mode);
    if (mode == Mode::Calendar) key += Calendar::PlayedDate();
    return key;
}

// The stored number is the real score. The text on screen may lag behind it while AddScoreBounce
// counts up.
int Builder::ScoreValue() const { return Prefs::GetInt(scoretext); }

// --- the line search and its preview ---

void Builder::DicIndexes(const std::vector<rules::CellOffset>& cells, int count, bool preview) {
    // Must come before the lists are emptied: the cells lit by the last preview are known only
    // through removeobjs, and would stay lit.
    if (preview) ExitPreviewRemoveEffect();
    removeobjs.clear();
    removejump.clear();
    removejumpcol.clear();
    removescore = 0;

    const rules::FullLines lines = rules::FindFullLines(Codes(), cells, preview);
    for (const rules::BoardCell cell : lines.cells())
        if (GameObject* object = Cell(cell.row, cell.col)) removeobjs.push_back(object);
    removejump.assign(lines.rows().begin(), lines.rows().end());
    removejumpcol.assign(lines.columns().begin(), lines.columns().end());
    // Holds the columns alone at this point; RemoveEffect adds the rows. One full column and two
    // full rows give 1 here and 3 there.
    removescore = lines.columnCount;

    if (preview) {
        previewCells_ = cells;
        PreviewRemoveEffect();
        return;
    }
    // removeobjs already holds the cells about to go, so this gives them their resting look before
    // the clear starts.
    ExitPreviewRemoveEffect();
    StartSequence(RemoveEffect(count));
}

// Gives one filled cell its preview look, which depends on mode, star and lock. The cell must have
// a block visual and a Grid; PreviewRemoveEffect checks the visual before calling.
void Builder::LightBlock(GameObject* cell) {
    GameObject* visual = BlockVisual(cell);
    const Grid* grid = cell->GetComponent<Grid>();
    SetLocalZ(visual, kPreviewLift);
    GameObject* body = ChildAt(visual, 0);
    if (IsEndless(mode)) {
        SetLook(body, grid->isstar ? looks_.lightStar : looks_.light);
        return;
    }
    if (grid->isstar) {
        SetLook(body, looks_.lightFlower);
        return;
    }
    SetLook(body, looks_.light);
    if (GameObject* lock = LockVisual(visual)) {
        GameObject* lockBody = ChildAt(lock, 0);
        // The plain light goes on first and codes 2 and 3 then replace it, so a lock body under
        // another code still looks lit.
        SetLook(lockBody, looks_.light);
        if (grid->gridblockdata == 2) SetLook(lockBody, looks_.lightLock);
        if (grid->gridblockdata == 3) SetLook(lockBody, looks_.lightDoubleLock);
    }
}

// The counterpart of LightBlock: a look added there needs its way back here, or the cell keeps its
// preview look after the drag moves on.
void Builder::RestoreBlock(GameObject* cell) {
    GameObject* visual = BlockVisual(cell);
    const Grid* grid = cell->GetComponent<Grid>();
    SetLocalZ(visual, 0);
    // The lift is undone even for a hidden block, but looks are set only on a visible one.
    if (!visual->activeSelf()) return;
    GameObject* body = ChildAt(visual, 0);
    if (IsEndless(mode)) {
        SetLook(body, grid->isstar ? looks_.star : looks_.underBlock);
        return;
    }
    SetLook(body, grid->isstar ? looks_.targetFlower : looks_.underBlock);
    if (GameObject* lock = LockVisual(visual)) {
        if (grid->gridblockdata == 2) SetLook(ChildAt(lock, 0), looks_.lock);
        if (grid->gridblockdata == 3) SetLook(ChildAt(lock, 0), looks_.doubleLock);
    }
}

// Lights the board cells in removeobjs and the matching cells of the dragged piece. With no full
// line the lists are empty, and the piece simply gets its resting looks back.
void Builder::PreviewRemoveEffect() {
    bool pieceFillsALine = false;
    for (GameObject* cell : removeobjs) {
        GameObject* visual = BlockVisual(cell);
        if (!visual) continue;
        if (visual->activeSelf()) {
            LightBlock(cell);
        } else {
            // A cell of a full line whose visual is hidden is still free on the board, so it is
            // the dragged piece that would fill it.
            pieceFillsALine = true;
        }
    }
    pieceLit_.assign(previewCells_.size(), 0);
    if (pieceFillsALine) {
        // x is compared with the full columns and y with the full rows. With row 4 full, a piece
        // cell at (2, 4) is lit and one at (2, 5) is not, unless column 2 is full as well.
        for (std::size_t i = 0; i < previewCells_.size(); ++i)
            pieceLit_[i] = Contains(removejumpcol, previewCells_[i].x) || Contains(removejump, previewCells_[i].y);
    }

    GameObject* piece = BlockControl::Instance ? BlockControl::Instance->curblock : nullptr;
    if (!piece || piece->transform().childCount() == 0) return;
    const BlockProp* prop = piece->GetComponent<BlockProp>();
    const engine::Transform* cells = piece->transform().GetChild(0);
    // Child i of the piece is matched with previewCells_[i], so both must keep the same order. A
    // child beyond the flags counts as unlit. Unlit cells are set too, which removes the light of
    // an earlier preview.
    for (int i = 0; i < cells->childCount(); ++i) {
        const bool starCell = prop && prop->isstar && prop->starpos == i && IsEndless(mode);
        const bool lit = static_cast<std::size_t>(i) < pieceLit_.size() && pieceLit_[static_cast<std::size_t>(i)];
        const Look look = lit ? (starCell ? looks_.lightStar : looks_.light) : (starCell ? looks_.star : looks_.underBlock);
        SetLook(&cells->GetChild(i)->gameObject(), look);
    }
}

// Restores the board cells but leaves removeobjs filled, since DicIndexes calls this just before
// RemoveEffect uses the list. The dragged piece's cells are not touched here.
void Builder::ExitPreviewRemoveEffect() {
    for (GameObject* cell : removeobjs)
        if (BlockVisual(cell)) RestoreBlock(cell);
}

// --- clearing ---

// A block whose code reached 0 leaves the board; a lock that broke goes, a double lock becomes a lock.
// The first step of JumpBlockGenerate2, which then flies the block off and collects what it carried.
void Builder::ShowClearedCode(GameObject* cell) {
    GameObject* visual = BlockVisual(cell);
    if (!visual) return;
    // First, because it reads the colour from the visual and its lock, and the steps below hide
    // the one or destroy the other.
    BreakClearedTile(cell, visual);
    const int code = cell->GetComponent<Grid>()->gridblockdata;
    if (code == 0) {
        visual->SetActive(false);
        return;
    }
    ShowLock(cell, code);
    BoardState(cell);
}

// Makes the overlay match the code: 3 shows the double lock, 2 the single one, and other codes
// none. If the template cannot be loaded, the cell is left without an overlay.
void Builder::ShowLock(GameObject* cell, int code) {
    GameObject* visual = BlockVisual(cell);
    if (!visual) return;
    // A cell shows one lock at most.
    if (GameObject* lock = LockVisual(visual)) engine::DestroyImmediate(lock);
    // The old overlay is already gone here, so a code of 1 leaves the bare block. Destroying it at
    // once also lets the new lock become the third child, where LockVisual looks for it.
    if (code != 2 && code != 3) return;
    const GameObject* lockTemplate = engine::Resources::LoadTemplate(code == 3 ? "Prefabs/DoubleLock" : "Prefabs/Lock");
    if (!lockTemplate) return;
    GameObject* lock = engine::Instantiate(*lockTemplate, &visual->transform());
    lock->transform().SetPosition(cell->transform().position());
    lock->transform().SetRotation(engine::Quaternion::identity());
}

// Runs once for each DicIndexes result: it adds the rows to removescore, so a second run on the
// same result would count them twice. A placement without a full line comes through here too, with
// an empty cell list.
engine::Sequence Builder::RemoveEffect(int count) {
    removescore += static_cast<int>(removejump.size());
    const int lines = removescore;
    // Read before scoring and clearing start, so StarMove or FlowerMove gets the value from before
    // this move.
    const int lastBarStar = Prefs::GetInt("LastBarStar");
    StartSequence(AddScore(lines, count));
    // The loop works on a copy because DicIndexes rebuilds removeobjs for the next search or
    // preview.
    const std::vector<GameObject*> cleared = removeobjs;
    for (GameObject* cell : cleared) {
        Grid* grid = cell->GetComponent<Grid>();
        // Lowered before JumpBlockGenerate, whose first step, ShowClearedCode, reads the new code
        // to decide between hiding the block and changing its lock.
        grid->gridblockdata = rules::LoweredCode(grid->gridblockdata);
        JumpBlockGenerate(cell);
    }
    co_await Wait(0.3f);
    // While an earlier award is still marked as running, this clear starts no second one. Its
    // score and its lowered codes stand all the same.
    if (awarding) co_return;
    switch (target) {
        case Target::None:
            awarding = true;
            StartSequence(StarMove(lastBarStar));
            StartSequence(GetCoin());
            break;
        case Target::Gather:
            awarding = true;
            StartSequence(FlowerMove(lastBarStar));
            break;
        case Target::Cleard:
            awarding = true;
            ChallengeState();
            break;
    }
}

// --- scoring ---

void Builder::PlaceScore(int count) {
    if (IsEndless(mode)) {
        Prefs::SetInt(scoretext, rules::SaturatingAdd(ScoreValue(), count));
        if (mode == Mode::Calendar && Calendar::Instance) Calendar::Instance->TargetTest();
    }
    if (target == Target::Cleard) CountPlacedCells(count);
}

// Scores one placement: first count and the streak, then after a short wait the line bonus, sound,
// milestones and counter. It also runs with 0 lines, which ends an endless streak.
engine::Sequence Builder::AddScore(int lines, int count) {
    PlaceScore(count);
    if (IsEndless(mode)) {
        const std::string key = StreakKey();
        if (lines > 0) {
            // A stored streak outside 0..9 (a damaged or edited store) counts as the nearest end.
            const int stored = std::clamp(Prefs::GetInt(key), 0, kMaxStreak);
            // The clear itself counts as a step: after a stored 0 the first clear gives 1, and the
            // next clear in a row gives 2, where vibration and streak popups begin.
            streak = stored >= kMaxStreak ? kMaxStreak : stored + 1;
            Prefs::SetInt(key, streak);
            if (streak >= 2) nuvel::NuvelUtil::Instance().Vibrate(50);
        } else {
            Prefs::SetInt(key, 0);
            streak = 0;
        }
    }
    // Challenge modes keep no stored streak. The fixed 1 makes Great and the sound below take
    // their plain, non-streak variants.
    if (IsChallenge(mode)) streak = 1;
    // RemoveEffect lowers the cleared cells' codes without waiting, so they are up to date when
    // ClearTheScreen tests the board at the end.
    co_await Wait(0.1f);

    if (lines >= 1 && lines <= 6) {
        const LineBonus bonus = BonusFor(lines);
        StartSequence(Great(bonus.bonus, bonus.word));
        if (IsEndless(mode)) {
            // The counts are cumulative: four lines report both the three-line and the four-line
            // record.
            if (lines >= 3) GameAnalytics::Instance().SendAnalyticsString(RecordItem::Eliminate3LinesNum, "");
            if (lines >= 4) GameAnalytics::Instance().SendAnalyticsString(RecordItem::Eliminate4LinesNum, "");
            if (lines >= 5) GameAnalytics::Instance().SendAnalyticsString(RecordItem::Eliminate5LinesNum, "");
        }
        if (Prefs::GetInt("Shake") != 1) ShakeBoard();
    }
    if (streak < 2) {
        // The number is capped to the sounds asked for by name: six lines play block_remove5, and
        // no line plays block_remove0.
        AudioManager::PlaySFX("block_remove" + std::to_string(std::min(lines, 5)));
    } else {
        // The cap is one below kMaxStreak, so streaks 8 and 9 share box_combo8.
        AudioManager::PlaySFX("box_combo" + std::to_string(std::min(streak, 8)));
    }

    const int scoreNow = ScoreValue();
    static constexpr std::pair<int, RecordItem> kMilestones[] = {
        {500, RecordItem::Arrive500Player},   {1000, RecordItem::Arrive1000Player},
        {1500, RecordItem::Arrive1500Player}, {2000, RecordItem::Arrive2000Player},
        {3000, RecordItem::Arrive3000Player}, {4000, RecordItem::Arrive4000Player},
        {5000, RecordItem::Arrive5000Player}};
    // Reports at most one milestone per placement, the lowest one reached and not yet flagged. A
    // jump from 480 to 1020 reports 500 now and 1000 on the next call.
    for (const auto& [milestone, item] : kMilestones) {
        const std::string key(RecordItemName(item));  // the milestone's flag has the record's name
        if (Prefs::GetInt(key) != 0 || scoreNow < milestone) continue;
        GameAnalytics::Instance().SendAnalyticsString(item, "");
        Prefs::SetInt(key, 1);
        break;
    }
    StartSequence(AddScoreBounce());
    if (mode == Mode::Calendar && Calendar::Instance) Calendar::Instance->TargetTest();
    ClearTheScreen();
}

// Takes the pointer's world position, scales it to a 640 by 1136 layout and lifts it by 3. On a
// 1280 by 2272 screen, world (4, 2) becomes (2, 4, 0).
engine::Vector3 Builder::PopupPosition() const {
    engine::Vector3 world;
    if (!cameras.empty() && cameras[0]) world = cameras[0]->ScreenToWorldPoint(engine::Input::mousePosition());
    return {world.x * 640.0f / static_cast<float>(engine::Screen::width()),
            world.y * 1136.0f / static_cast<float>(engine::Screen::height()) + 3.0f, 0};
}

// Shows the product that Great adds to the score: a bonus of 50 at streak 3 reads +150.
void Builder::ScoreText(GameObject* popup, int bonus) {
    GameObject* first = ChildAt(popup, 0);
    if (auto* text = first ? first->GetComponent<engine::Text>() : nullptr) text->text = std::string("+").append(std::to_string(bonus * streak));
}

namespace {

// Lets a popup drop off the screen with a random sideways push and spin. Both numbers are drawn
// before the body is looked up, so a popup without one uses up the same random draws.
void Fall(GameObject* popup) {
    if (!popup) return;
    const int push = engine::Random::Range(-4, 4);
    const int spin = engine::Random::Range(-36, 36);
    auto* body = popup->GetComponent<engine::Rigidbody2D>();
    if (!body) return;
    // A kinematic body ignores forces, so this has to come before AddForce.
    body->isKinematic = false;
    body->AddForce({static_cast<float>(push), 0}, engine::ForceMode2D::Impulse);
    body->angularVelocity = static_cast<float>(spin);
}

// Gives null when the template cannot be loaded; Great and BoardState both test for that.
GameObject* MakePopup(const std::string& path, engine::Vector3 at, GameObject* parent) {
    const GameObject* templ = engine::Resources::LoadTemplate(path);
    if (!templ) return nullptr;
    return engine::Instantiate(*templ, at, parent ? &parent->transform() : nullptr);
}

// Great's tweens use the same 0.8 and 80 as plain numbers. Change them together with these
// constants, or the bounds in KeepPopupsLegible no longer match what is shown.
constexpr float kPopupScale = 0.8f;  // the size a popup grows to
constexpr float kWordRise = 80.0f;   // how far the word popup climbs while it grows
constexpr float kPopupGap = 6.0f;    // between the word and the points under it

// Half the size after growing, not at the start. A missing popup or rect counts as zero, so it
// takes no room in the bounds.
engine::Vector2 HalfSize(const GameObject* popup) {
    const engine::RectTransform* rect = popup ? popup->rectTransform() : nullptr;
    return rect ? rect->Size() * (0.5f * kPopupScale) : engine::Vector2{};
}

}  // namespace

// A finger that lets go near an edge would start a popup partly outside the screen, and the points
// popup would sit on the word's lower line. Both keep their starting point, then the points move down
// just enough to clear the grown word, and the pair moves just enough to stay whole in the holder.
void Builder::KeepPopupsLegible(GameObject* word, GameObject* points) const {
    const engine::RectTransform* holder = greatemploy ? greatemploy->rectTransform() : nullptr;
    if (!word || !holder) return;
    const engine::Vector3 start = word->transform().localPosition();
    const engine::Vector2 wordHalf = HalfSize(word);
    const engine::Vector2 pointsHalf = HalfSize(points);
    float pointsDrop = 0;
    // The word climbs kWordRise and the points stay, so only the rest of the needed distance is
    // added. Heights of 150 and 100 give halves of 60 and 40, and 60 + 40 + 6 - 80 = 26 down.
    // Smaller popups may need no drop.
    if (points) pointsDrop = std::max(0.0f, wordHalf.y + pointsHalf.y + kPopupGap - kWordRise);
    // The pair's bounds once grown, around the starting point.
    const float halfWidth = std::max(wordHalf.x, pointsHalf.x);
    // Continuing that example, top is 80 + 60 = 140 and bottom is -26 - 40 = -66. In a holder 1000
    // high, y may run from -434 to 360, so a start at 450 moves to 360 and the grown word ends
    // exactly at 500.
    const float top = kWordRise + wordHalf.y;
    const float bottom = points ? -pointsDrop - pointsHalf.y : kWordRise - wordHalf.y;
    const engine::Vector2 room = holder->Size() * 0.5f;
    // When the pair is larger than the holder, low passes high and std::clamp would be undefined;
    // the pair is then centred between the two.
    const auto inside = [](float at, float low, float high) { return low > high ? (low + high) / 2 : std::clamp(at, low, high); };
    const float x = inside(start.x, -room.x + halfWidth, room.x - halfWidth);
    const float y = inside(start.y, -room.y - bottom, room.y - top);
    word->transform().SetLocalPosition({x, y, start.z});
    if (points) points->transform().SetLocalPosition({x, y - pointsDrop, start.z});
}

namespace {

}  // namespace

// Adds the line points, then shows the word and, in endless modes, the points: they grow, hold,
// fall and are destroyed.
engine::Sequence Builder::Great(int bonus, std::string word) {
    if (IsEndless(mode)) Prefs::SetInt(scoretext, rules::SaturatingAdd(ScoreValue(), static_cast<long long>(bonus) * streak));
    // The points are already stored, so a line cleared during the level-up display still counts
    // and merely shows no popups.
    if (isLevel) co_return;

    const engine::Vector3 at = PopupPosition();
    const std::string wordPath = streak < 2 ? "Prefabs/Great/" + word : "Prefabs/Streak/Streak" + std::to_string(streak);
    GameObject* wordPopup = MakePopup(wordPath, at, greatemploy);
    greatPanelObj = wordPopup;
    GameObject* pointsPopup = nullptr;
    if (IsEndless(mode)) {
        pointsPopup = MakePopup("Prefabs/Score/" + std::to_string(bonus), at, greatemploy);
        scorePanelObj = pointsPopup;
    }
    // Must run before the tweens: it reads the starting place, and the climb's end is computed
    // from the y it leaves behind.
    KeepPopupsLegible(wordPopup, pointsPopup);
    // Ids are kept because a pointer may dangle after a wait, while an id can be checked against
    // the world. 0 stands for a popup that was not made.
    const std::uint64_t wordId = wordPopup ? wordPopup->id() : 0;
    const std::uint64_t pointsId = pointsPopup ? pointsPopup->id() : 0;
    for (GameObject* popup : {wordPopup, pointsPopup})
        if (popup) Tween::Scale(popup, 0.8f, 0.5f).SetEase(engine::Ease::OutElastic);
    if (wordPopup) Tween::MoveLocalY(wordPopup, wordPopup->transform().localPosition().y + 80.0f, 0.5f);
    if (pointsPopup) ScoreText(pointsPopup, bonus);
    co_await Wait(0.5f);
    co_await Wait(0.5f);

    // The popups may have been destroyed with their holder meanwhile.
    engine::World* world = gameObject().world();
    auto alive = [world](std::uint64_t id) { return id != 0 && world && world->IsAlive(id) ? world->FindById(id) : nullptr; };
    Fall(alive(wordId));
    Fall(alive(pointsId));
    co_await Wait(3.0f);
    for (const std::uint64_t id : {wordId, pointsId}) {
        GameObject* popup = alive(id);
        if (!popup) continue;
        // A later Great may have put its own popup in these members, so they are cleared only if
        // they still point to this one. Leaving a destroyed popup there would make HidePopups
        // touch freed memory.
        if (greatPanelObj == popup) greatPanelObj = nullptr;
        if (scorePanelObj == popup) scorePanelObj = nullptr;
        engine::Destroy(popup);
    }
}

// A shake ends where it started. One started while the last still runs would start, and so end, off
// the board's place, and quick clears would walk the board away for good: the last one lands first.
void Builder::ShakeBoard() {
    if (!shake) return;
    Tween::Kill(shake, true);
    Tween::ShakePosition(shake, 1.0f, 0.3f, 10, 90, false, true);
}

// Counts the shown number up to the stored score in equal steps, starting from what the text says
// now.
engine::Sequence Builder::AddScoreBounce() {
    engine::Text* shown = mode == Mode::Calendar ? calendarText : score;
    // A counter that shows no number counts up from 0.
    int before = 0;
    if (!IsChallenge(mode) && shown)
        std::from_chars(shown->text.data(), shown->text.data() + shown->text.size(), before);
    const int after = ScoreValue();
    // The count lasts 0.25 s for small gains and 0.5 s otherwise, one step every 0.05 s.
    // Wide so that counting between the ends of the 32-bit range does not overflow.
    const long long gain = static_cast<long long>(after) - before;
    const int steps = gain < 10 ? 5 : 10;
    for (int k = 0; k < steps; ++k) {
        co_await Wait(0.05f);
        // Multiplying before dividing keeps the steps even and makes the last one land exactly on
        // the score. From 120 to 127 in five steps it shows 121, 122, 124, 125 and 127.
        const int value = static_cast<int>(before + (k + 1) * gain / steps);
        if (mode == Mode::Calendar && Calendar::Instance) Calendar::Instance->ShowScore(value);
        if (shown) shown->text = std::to_string(value);
    }
}

// --- the clear-board bonus ---

void Builder::ClearTheScreen() {
    if (Prefs::GetInt("Guidance") != 3) return;
    if (Prefs::GetInt("EndGuidance") == 0) {
        Prefs::SetInt("EndGuidance", 1);
    } else if (IsEndless(mode)) {
        const rules::Board codes = Codes();
        const bool empty = std::all_of(codes.begin(), codes.end(), [](const auto& row) {
            return std::all_of(row.begin(), row.end(), [](int code) { return code == 0; });
        });
        if (empty) {
            AudioManager::PlaySFX("box_Clear");
            Prefs::SetInt(scoretext, rules::SaturatingAdd(ScoreValue(), kClearBoardBonus));
            // Set before ClearTheScreenPanel below, which uses it to choose between the bonus
            // panel and an immediate level check.
            isClear = true;
            StartSequence(ShowScoreLater());
        }
    }
    if (mode != Mode::Normal) return;
    if (Prefs::GetInt("GuidanceEnd") == 0) {
        Prefs::SetInt("GuidanceEnd", 1);
        return;
    }
    // The callback gets true when no panel was shown and the level check is still due, and false
    // when the panel has already made it. This keeps LevelUp to one call per placement.
    ClearTheScreenPanel([this](bool levelUpNow) {
        if (levelUpNow) LevelUp();
    });
}

engine::Sequence Builder::ShowScoreLater() {
    // Longer than the 0.5 s that AddScoreBounce needs at most, so this text with the bonus in it
    // is written after that count has ended.
    co_await Wait(1.0f);
    if (score) score->text = std::to_string(ScoreValue());
}

void Builder::ClearTheScreenPanel(std::function<void(bool)> followUp) { StartSequence(ClearTheScreenPanel2(std::move(followUp))); }

// followUp is taken by value because the sequence outlives its caller and uses it after the waits.
engine::Sequence Builder::ClearTheScreenPanel2(std::function<void(bool)> followUp) {
    if (!isClear) {
        if (followUp) followUp(true);
        co_return;
    }
    HidePopups();
    GameObject* face = ChildAt(clearTheScreen, 0);
    auto* image = face ? face->GetComponent<engine::Image>() : nullptr;
    // The last showing faded the image to alpha 0; without this reset the panel would be invisible
    // the second time.
    if (image) image->SetColor(engine::Color::white());
    if (face) face->transform().SetLocalScale({0, 0, 0});
    if (clearTheScreen) clearTheScreen->SetActive(true);
    if (face) Tween::Scale(face, 1.0f, 0.3f);
    ShakeBoard();
    PlayFirstChildParticles(lihua);
    // 0.3 s of growing and 1 s at full size, before the fade starts.
    co_await Wait(1.3f);
    if (image) Tween::Fade(image, 0.0f, 0.3f);
    co_await Wait(0.3f);
    if (clearTheScreen) clearTheScreen->SetActive(false);
    // Called once the panel is hidden, so the level-up display does not appear on top of it.
    LevelUp();
    isClear = false;
    if (followUp) followUp(false);
}

// Shows the panel without testing the board or adding the bonus; setting isClear is what selects
// the panel branch.
void Builder::PlayClearTheScreenPanel() {
    isClear = true;
    ClearTheScreenPanel([this](bool levelUpNow) {
        if (levelUpNow) LevelUp();
    });
}

// Hides without destroying. Great still holds the ids and removes the popups at its own time.
void Builder::HidePopups() {
    if (greatPanelObj) greatPanelObj->SetActive(false);
    if (scorePanelObj) scorePanelObj->SetActive(false);
}

// --- the lock-break effect ---

void Builder::BoardState(GameObject* cell) {
    if (!cell) return;
    GameObject* effect = ChildAt(boardlibrary, 0);
    if (effect) {
        // Moving it out of the library marks it as taken: the next call finds another first child,
        // or none.
        effect->transform().SetParent(boardemploy ? &boardemploy->transform() : nullptr);
        effect->transform().SetPosition(cell->transform().position());
        effect->SetActive(true);
    } else {
        effect = MakePopup("effects/block_block", cell->transform().position(), boardemploy);
        if (!effect) return;
    }
    PlayFirstChildParticles(effect);
    const engine::SequenceHandle back = StartSequence(BoardStateReturn(effect));
    // The effect's way back to the library is housekeeping; "settle" need not wait for it.
    if (back && gameObject().world()) gameObject().world()->sequences().SetBackground(back);
}

// Waits 5 s and then returns the effect for reuse, or destroys it when there is no library. It
// goes by id, since the effect may be destroyed during the wait.
engine::Sequence Builder::BoardStateReturn(GameObject* effect) {
    const std::uint64_t id = effect->id();
    co_await Wait(5.0f);
    engine::World* world = gameObject().world();
    if (!world || !world->IsAlive(id)) co_return;
    GameObject* back = world->FindById(id);
    if (boardlibrary) back->transform().SetParent(&boardlibrary->transform());
    else engine::Destroy(back);
}
