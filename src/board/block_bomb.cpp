// BlockControl: the bomb over stuck pieces. When two or more pieces are on hand and none fits, a bomb
// waits over each stuck one; tapping it turns that piece into a single block, which fits any empty cell.
// The first bomb of each of a player's first three endless games is free and waits for ever; every
// other bomb costs a rewarded video and waits under a 3-second bar, at whose end the revive offer opens.
#include <string>

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "board/seams.h"
#include "board/shade_control.h"
#include "board/ui_manager.h"
#include "modes/record.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "screens/setting.h"
#include "screens/util.h"
#include "services/telemetry/game_analytics.h"

using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Vector3;
using engine::Wait;

namespace {

// GenerateBomb writes one of these two names to the bomb material's icon each time it makes an
// offer, so the look follows the same IsFreeBomb answer as the rest of that offer.
constexpr const char* kVideoLook = "Effect/AD";
constexpr const char* kFreeLook = "Effect/NoneAD";
// The arrows bob between these local heights, kArrowTime each way.
constexpr float kArrowHigh = 0.75f;
constexpr float kArrowLow = 0.5f;
constexpr float kArrowTime = 0.3f;
constexpr float kPopTime = 0.3f;

// Every occurrence of word taken out of text.
std::string Without(std::string text, const std::string& word) {
    // The search resumes at the place of the cut, so "BoomBoom2" without "Boom" becomes "2". The
    // word must not be empty: an empty word is found again at the same place for ever.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) text.erase(at, word.size());
    return text;
}

// A null object or an index out of range gives null, which lets callers nest calls such as
// Child(Child(holder, 0), 0) without a check at each level.
GameObject* Child(GameObject* object, int index) {
    if (!object || index < 0 || index >= object->transform().childCount()) return nullptr;
    return &object->transform().GetChild(index)->gameObject();
}

// Whether a bomb is offered is kept in this collider's enabled flag and nowhere else: GenerateBomb
// turns it on, StandDown turns it off, and BombOffered and BoomBoom read it.
engine::BoxCollider* BombCollider(GameObject* holder) {
    GameObject* bomb = Child(holder, 0);
    return bomb ? bomb->GetComponent<engine::BoxCollider>() : nullptr;
}

// The particle system is looked for on the effect's first child, not on the effect object itself.
engine::ParticleSystem* ParticlesOf(GameObject* effect) {
    GameObject* system = Child(effect, 0);
    return system ? system->GetComponent<engine::ParticleSystem>() : nullptr;
}

void SetShown(GameObject* object, bool shown) {
    if (object && object->activeSelf() != shown) object->SetActive(shown);
}

// A bomb appears with a short overshoot rather than all at once.
// A holder's bomb no longer offered: its collider off, its idle effect started again (hidden and shown),
// its video label and marker hidden.
void StandDown(GameObject* holder) {
    if (engine::BoxCollider* collider = BombCollider(holder)) collider->enabled = false;
    if (GameObject* idle = Child(Child(holder, 0), 0)) {
        idle->SetActive(false);
        idle->SetActive(true);
    }
    SetShown(Child(holder, 1), false);
    SetShown(Child(holder, 2), false);
}

void PopIn(GameObject* object) {
    if (!object) return;
    // The state is read before the object is shown. An object already on screen keeps its scale,
    // so offering a bomb again does not make its marker shrink and grow a second time.
    const bool shown = object->activeSelf();
    SetShown(object, true);
    if (shown) return;
    object->transform().SetLocalScale({0.2f, 0.2f, 0.2f});
    Tween::Scale(object, 1.0f, kPopTime).SetEase(engine::Ease::OutBack);
}

// The piece must not be null; callers check first. The piece and its cells carry separate local
// angles, so both levels are set back.
void ResetRotation(GameObject* piece) {
    piece->transform().SetLocalEulerAngles({0, 0, 0});
    if (engine::Transform* cells = BlockControl::CellsOf(piece))
        for (const auto& cell : cells->children()) cell->transform().SetLocalEulerAngles({0, 0, 0});
}

}  // namespace

// ---- the scene ------------------------------------------------------------------------------------

void BlockControl::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "progressBar", progressBarPath_);
    engine::ReadField(values, "boommaterial", boommaterialPath_);
    // Cleared first so that a second load does not add to the old list. The order matters: the
    // arrow at place i belongs to the bomb holder with child index i.
    arrowPaths_.clear();
    if (auto given = values.find("arrows"); given != values.end() && given->is_array())
        for (const auto& path : *given)
            if (path.is_string()) arrowPaths_.push_back(path.get<std::string>());
}

// Runs from Awake and turns the loaded paths into objects. An empty path stays null without a
// warning; a path that leads nowhere is logged and stays null, so users of these references must
// test them.
void BlockControl::FindBombReferences() {
    engine::World* world = gameObject().world();
    if (!world) return;
    auto find = [world](const std::string& path, const char* what) -> GameObject* {
        if (path.empty()) return nullptr;
        GameObject* object = world->Find(path);
        if (!object) Log::Warning(std::string("BlockControl: no ") + what + " at '" + path + "'");
        return object;
    };
    if (GameObject* bar = find(progressBarPath_, "bomb count-down bar")) {
        progressBar = bar->GetComponent<engine::Image>();
        if (!progressBar) Log::Warning("BlockControl: the bomb count-down bar '" + progressBarPath_ + "' has no Image");
    }
    if (!boommaterialPath_.empty()) {
        boommaterial = engine::Resources::LoadMaterial(boommaterialPath_);
        if (!boommaterial) Log::Warning("BlockControl: no bomb material '" + boommaterialPath_ + "'");
    }
    arrows.clear();
    // A missing arrow is stored as null rather than left out, which keeps the later arrows in step
    // with their holders.
    for (const std::string& path : arrowPaths_) arrows.push_back(find(path, "bomb hint arrow"));
}

GameObject* BlockControl::BombHolder(int index) const {
    return Builder::Instance ? Child(Builder::Instance->boombuilder, index) : nullptr;
}

bool BlockControl::BombOffered(int index) const {
    const engine::BoxCollider* collider = BombCollider(BombHolder(index));
    // An enabled collider is not enough: if the bomb or one of its parents is hidden, it cannot be
    // tapped and does not count as offered.
    return collider && collider->enabled && collider->gameObject().activeInHierarchy();
}

bool BlockControl::AnyBombOffered() const {
    for (int i = 0; i < 4; ++i)
        if (BombOffered(i)) return true;
    return false;
}

GameObject* BlockControl::HolderOf(const GameObject* piece) const {
    Builder* builder = Builder::Instance;
    if (!builder || !builder->boombuilder || !piece || !piece->transform().parent()) return nullptr;
    const GameObject& slot = piece->transform().parent()->gameObject();
    // Slots and holders are paired by what is left of their names: a slot "Area2" and a holder
    // "Boom2" both reduce to "2". The hold box is recognised by identity instead, and stands under
    // kBoxHolderName.
    const std::string wanted = &slot == builder->box ? std::string(kBoxHolderName) : Without(slot.name(), "Area");
    for (const auto& holder : builder->boombuilder->transform().children())
        if (Without(holder->name(), "Boom") == wanted) return holder.get();
    return nullptr;
}

GameObject* BlockControl::SlotOf(const GameObject* holder) const {
    Builder* builder = Builder::Instance;
    if (!builder || !holder) return nullptr;
    // The reverse of HolderOf. The hold box is settled before the tray is touched, so its bomb
    // still finds its place when there is no tray object.
    const std::string served = Without(holder->name(), "Boom");
    if (served == kBoxHolderName) return builder->box;
    if (!builder->blockbuilder) return nullptr;
    for (const auto& slot : builder->blockbuilder->transform().children())
        if (Without(slot->name(), "Area") == served) return slot.get();
    return nullptr;
}

bool BlockControl::IsFreeBomb() const {
    // Reel values up to 2 qualify, and the first free bomb used raises ClickBoom and ends the
    // offer. With Reel 2 and ClickBoom 0 the bomb is free; with Reel 3, or ClickBoom 1, it costs a
    // video.
    return Builder::Instance && Builder::Instance->mode == Mode::Normal && Prefs::GetInt("Reel") <= 2 &&
           Prefs::GetInt("ClickBoom") == 0;
}

// ---- offering bombs -------------------------------------------------------------------------------

void BlockControl::GenerateBomb() {
    Builder* builder = Builder::Instance;
    if (!builder) return;
    // This return comes before any state changes, so a scene without holders gets neither a bomb
    // nor a count-down.
    if (!builder->boombuilder) {
        Log::Warning("BlockControl: the scene has no bomb holders; a stuck tray cannot be saved by a bomb");
        return;
    }
    // 1.
    isoperation = false;
    // Read once, so that the icon, the video label, the arrows and the count-down agree within one
    // offer.
    const bool free = IsFreeBomb();
    if (boommaterial) boommaterial->icon = free ? kFreeLook : kVideoLook;
    // 2.
    for (GameObject* piece : leftblocks) {
        // DetectionResidue fills leftblocks and sets isusable just before it calls this, so the
        // flag tells which pieces are stuck on the present board.
        auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
        if (!prop || prop->isusable) continue;
        GameObject* holder = HolderOf(piece);
        if (!holder) {
            Log::Warning("BlockControl: no bomb holder serves '" + piece->transform().parent()->gameObject().name() + "'");
            continue;
        }
        // This makes the bomb tappable and also makes AnyBombOffered true, which the count-down
        // needs: started with no bomb offered, ProcessBar ends at its first test.
        if (engine::BoxCollider* collider = BombCollider(holder)) collider->enabled = true;
        if (engine::ParticleSystem* idle = ParticlesOf(Child(Child(holder, 0), 0))) idle->Play();
        PopIn(Child(holder, 2));
        const int index = holder->transform().GetSiblingIndex();
        if (!free) {
            PopIn(Child(holder, 1));
        } else if (builder->mode == Mode::Normal && Prefs::GetInt("Arrows") == 0) {
            if (index >= 0 && index < static_cast<int>(arrows.size())) SetShown(arrows[static_cast<std::size_t>(index)], true);
            if (index == kBoxHolder) ArrowsMove();
        }
    }
    // 3.
    if (UIManager::Instance) UIManager::Instance->HideIcons();
    // 4.
    isJump = false;
    // A pause left over from an earlier video wait would stop the new bar after its first step, so
    // both flags are cleared before it starts.
    isResetJump = false;
    bartimer = kBarSeconds;
    barswitch = true;
    // 5. Free bombs wait without a count-down.
    const bool counted = builder->mode == Mode::Calendar || (builder->mode == Mode::Normal && !free);
    if (progressBar) {
        progressBar->fillAmount = 1;
        if (engine::Transform* bar = progressBar->transform().parent()) SetShown(&bar->gameObject(), counted);
    }
    // Comes last because ProcessBar tests barswitch and the colliders at once. If a count-down is
    // already running it is not doubled; it goes on from the bartimer just refilled.
    if (counted) ProcessBar_P();
}

// ---- the count-down -------------------------------------------------------------------------------

void BlockControl::ProcessBar_P() {
    engine::World* world = gameObject().world();
    // One count-down at a time: a second would run the bar twice as fast.
    if (world && barSequence_ && world->sequences().IsRunning(barSequence_)) return;
    barSequence_ = StartSequence(ProcessBar());
}

Sequence BlockControl::ProcessBar() {
    for (;;) {
        // 1. Paused: the bar stays where it is. It also stops with the last bomb, taken back by a board
        // reset while it ran.
        if (!barswitch || !AnyBombOffered()) co_return;
        // 2.
        if (!(bartimer > 0)) {
            // While rull is set, DetectionResidue no longer gives the finger-move hint for a
            // single stuck piece.
            rull = true;
            if (Setting::Instance) Setting::Instance->ResurgenceOpen();
            co_return;
        }
        // 3.
        if (progressBar) progressBar->fillAmount = bartimer / kBarSeconds;
        // The fill is drawn before the step is taken off, so the bar starts full; with 3 seconds
        // in all and 1.5 left it stands at half. Time is counted in steps, not read from a clock.
        bartimer -= kBarStep;
        co_await Wait(kBarStep);
        // 4. A video is being fetched: the bar stops here and says so.
        if (isJump) {
            // Tells the waiting side that the bar has really stopped. The pause is noticed after a
            // step's wait, so it can come up to kBarStep late, and bartimer keeps what is left for
            // ResumeBar.
            isResetJump = true;
            co_return;
        }
    }
}

void BlockControl::ResumeBar() {
    // Mend: the bomb tip stops the bar before the wait does, so the bar never reaches the step that
    // hands the wait's pause back; taken back here, the bar always runs on to its end.
    isJump = false;
    isResetJump = false;
    // bartimer is left alone, so the bar goes on from where it stopped instead of starting full.
    // If its sequence never ended, ProcessBar_P lets that one continue.
    barswitch = true;
    ProcessBar_P();
}

// ---- tapping a bomb -------------------------------------------------------------------------------

void BlockControl::BoomPress(const engine::RaycastHit& hit) {
    if (IsFreeBomb()) {
        barswitch = false;
        BoomBoom(hit);
        Prefs::SetInt("ClickBoom", rules::SaturatingAdd(Prefs::GetInt("ClickBoom"), 1));
    } else if (Prefs::GetInt("SkipWindows") == 1) {
        BoomAD(hit);
    } else {
        // The tip is answered later, through the BoomAD without arguments, so the tapped bomb has
        // to be remembered here.
        boomhit = hit;
        if (Setting::Instance) Setting::Instance->BoomTip();
    }
}

void BlockControl::BoomAD() {
    if (!boomhit) {
        Log::Warning("BlockControl: the bomb tip's video was asked for without a bomb tapped");
        return;
    }
    BoomAD(*boomhit);
}

void BlockControl::BoomAD(const engine::RaycastHit& hit) {
    Setting* setting = Setting::Instance;
    if (!setting) return;
    // When the call comes from the tip, hit refers to the value inside boomhit and this assigns it
    // to itself. Otherwise it keeps the tap for BombVideoEnded, which runs long after hit has
    // gone.
    boomhit = hit;
    // 1. The wait answers once; the bomb may be gone with its scene by then.
    setting->LoadAD_R([](bool /*waited*/) {
        BlockControl* control = BlockControl::Instance;
        Setting* screens = Setting::Instance;
        if (!control || !screens) return;
        // 2.
        if (screens->isShowRewardedVideo) {
            // Set before the request, because BombVideoShown and BombVideoUnavailable ignore any
            // news unless a video has been asked for, and such news may arrive during the call.
            control->bombVideo_ = BombVideo::Asked;
            Util::Instance().ShowRewardedVideo([](bool rewarded) {
                if (BlockControl* owner = BlockControl::Instance) owner->BombVideoEnded(rewarded);
            });
        } else {
            control->ResumeBar();
        }
        // A false value cancels one video only: the bar is resumed for it, and the flag is put
        // back here for the next wait.
        screens->isShowRewardedVideo = true;
    });
}

void BlockControl::BombVideoShown() {
    // The state moves from Asked to Shown and from nowhere else, so news of a video that was not
    // asked for by a bomb changes nothing.
    if (bombVideo_ == BombVideo::Asked) bombVideo_ = BombVideo::Shown;
}

void BlockControl::BombVideoUnavailable() {
    if (bombVideo_ != BombVideo::Asked) return;
    // A video that never reached the screen cost nothing and gave nothing: the bar runs on.
    bombVideo_ = BombVideo::None;
    ResumeBar();
}

void BlockControl::BombVideoEnded(bool rewarded) {
    // The state is copied and cleared before anything else, so a second ending of the same video
    // finds None and gives no second bomb.
    const BombVideo video = bombVideo_;
    bombVideo_ = BombVideo::None;
    // A video that could not be shown has resumed the bar already.
    if (video != BombVideo::Shown) return;
    // 3.
    if (!rewarded) {
        // A video closed without its reward does not bring the bar back; the revive offer opens at
        // once.
        if (Setting::Instance) Setting::Instance->ResurgenceOpen();
        return;
    }
    GameAnalytics::Instance().SendAnalyticsString(RecordItem::BombAdNum, "");
    // Tested before the count is raised, so the event goes out with the third rewarded video: the
    // counts before the first three are 0, 1 and 2. The saturating sum never wraps round to 2
    // again.
    if (Prefs::GetInt("BombAdThreePlayer") == 2)
        GameAnalytics::Instance().SendAnalyticsString(RecordItem::BombAdThreePlayer, "");
    Prefs::SetInt("BombAdThreePlayer", rules::SaturatingAdd(Prefs::GetInt("BombAdThreePlayer"), 1));
    barswitch = false;
    if (boomhit) BoomBoom(*boomhit);
}

// ---- using a bomb ---------------------------------------------------------------------------------

void BlockControl::BoomBoom(const engine::RaycastHit& hit) {
    Builder* builder = Builder::Instance;
    if (!builder || !builder->boombuilder) return;
    // A late video reward after the board was reset finds no bomb left to use.
    if (!hit.collider || !hit.collider->enabled) {
        Log::Info("BlockControl: the bomb tapped is no longer offered; nothing is replaced");
        return;
    }
    // 1.
    isoperation = true;
    // 2.
    engine::Transform& holders = builder->boombuilder->transform();
    for (int i = 0; i < holders.childCount(); ++i) {
        GameObject* holder = &holders.GetChild(i)->gameObject();
        // One bomb ends the whole offer, so the bombs over the other stuck pieces are withdrawn
        // too.
        StandDown(holder);
        if (Prefs::GetInt("Arrows") == 0) {
            if (i < static_cast<int>(arrows.size())) SetShown(arrows[static_cast<std::size_t>(i)], false);
            // Setting Arrows to 1 retires the hints for good and ends the loop in ArrowsMove_2. It
            // is done after this holder's own arrow is hidden, because the test above reads the
            // preference anew on each pass.
            if (builder->mode == Mode::Normal && i == kBoxHolder) Prefs::SetInt("Arrows", 1);
        }
    }
    if (progressBar && progressBar->transform().parent()) SetShown(&progressBar->transform().parent()->gameObject(), false);
    // 3.
    GameObject* tapped = hit.transform && hit.transform->parent() ? &hit.transform->parent()->gameObject() : nullptr;
    if (GameObject* slot = SlotOf(tapped)) {
        ReplaceBlock(slot, hit);
    } else {
        Log::Warning("BlockControl: the bomb tapped serves no tray slot or hold box");
    }
    // 4.
    if (UIManager::Instance) UIManager::Instance->ResetDetection();
}

// Here holder is the tray slot or the hold box found by SlotOf, not the bomb's holder; hit is
// still the bomb, used for its explosion.
void BlockControl::ReplaceBlock(GameObject* holder, const engine::RaycastHit& hit) {
    Builder* builder = Builder::Instance;
    if (!builder || !holder) return;
    GameObject* stuck = holder->transform().childCount() > 0 ? &holder->transform().GetChild(0)->gameObject() : nullptr;
    // The star has to be read before the piece is recycled, since Creation may hand the same
    // object out again with new values.
    auto* stuckProp = stuck ? stuck->GetComponent<BlockProp>() : nullptr;
    // 1.
    const bool star = stuckProp && stuckProp->isstar;
    AudioManager::PlaySFX("block_bomb");
    // StandDown turned off the bomb's collider but left the bomb itself showing, so its explosion
    // can still play.
    GameObject* bomb = hit.transform ? &hit.transform->gameObject() : nullptr;
    if (engine::ParticleSystem* explosion = ParticlesOf(Child(bomb, 1))) explosion->Play();
    // 2.
    if (stuck) {
        ResetRotation(stuck);
        builder->Recycle(stuck);
    }
    // 3.
    GameObject* single = builder->Creation(1);
    auto* prop = single ? single->GetComponent<BlockProp>() : nullptr;
    if (!prop) {
        Log::Error("BlockControl: no single-cell piece for the bomb; the slot stays empty");
        return;
    }
    // Fills the cell offsets that CountPlaces needs below. With a single cell, measured from
    // itself, the result is one offset of (0, 0).
    RelativePos(single);
    GameObject* cell = CellsOf(single) && CellsOf(single)->childCount() > 0 ? &CellsOf(single)->GetChild(0)->gameObject() : nullptr;
    prop->isstar = star;
    // Place 0 is the only cell there is; -1 matches no cell when ColorChange looks for the star.
    prop->starpos = star ? 0 : -1;
    if (cell) Builder::SetLook(cell, star ? builder->looks().star : builder->looks().underBlock);
    ResetRotation(single);
    // Must come before ColorChange, which picks the gray looks for a piece that is not usable.
    prop->isusable = true;
    ColorChange(single);
    if (IsEndless(builder->mode)) builder->AppearStar(single);
    prop->currotateindex = 0;
    // A reused piece keeps the places of its last life; a single cell fits every empty cell.
    rules::CellOffset last;
    prop->usablearea = rules::CountPlaces(builder->Codes(), prop->vector2Ints, 2, &last);
    if (prop->usablearea > 0) prop->vec = last;
    // 4.
    single->transform().SetParent(&holder->transform(), false);
    const Vector3 at = holder->transform().position();
    // The lift is scaled with the piece: an offset of 0.5 at a zoom of 0.6 raises it by 0.3. Index
    // 0 agrees with the currotateindex set above.
    single->transform().SetPosition({at.x, at.y + prop->rotateoffestY[0] * builder->zoom, at.z});
    single->transform().SetLocalScale({builder->zoom, builder->zoom, builder->zoom});
    single->SetActive(true);
    // Taken after the piece is placed, so that it holds the resting place in the slot and not
    // where Creation left the piece.
    prop->initialpos = single->transform().position();
    if (ShadeControl::Instance) ShadeControl::Instance->UnderShadeBuilder(single);
    // 5.
    if (IsEndless(builder->mode)) Record::recordall();
    // Undoes the false that DetectionResidue set when two or more pieces were stuck.
    if (Setting::Instance) Setting::Instance->topswitch = true;
    Prefs::SetInt("Refresh", 2);
}

void BlockControl::ResetBombs() {
    for (int i = 0; i < 4; ++i) {
        GameObject* holder = BombHolder(i);
        StandDown(holder);
    }
    // A running count-down sees this at its next pass and ends without opening the revive offer.
    barswitch = false;
    isoperation = true;
    // Comes after the colliders are off: it asks BombOffered for each holder, and would otherwise
    // leave the arrows and the bar on screen.
    HideUnusedHints();
}

// ---- the hint arrows ------------------------------------------------------------------------------

void BlockControl::ArrowsMove() {
    engine::World* world = gameObject().world();
    // A second loop would move the same arrows against the first, so a running one is kept.
    if (world && arrowSequence_ && world->sequences().IsRunning(arrowSequence_)) return;
    arrowSequence_ = StartSequence(ArrowsMove_2());
    // An idle loop: nothing waits for it to end.
    if (world && arrowSequence_) world->sequences().SetBackground(arrowSequence_);
}

Sequence BlockControl::ArrowsMove_2() {
    // The preference is read once per round trip, so the loop can run on for up to about 0.6
    // seconds after the hints are retired. Each wait is as long as its move, so one move ends as
    // the next begins.
    while (Prefs::GetInt("Arrows") == 0) {
        for (GameObject* arrow : arrows)
            if (arrow) Tween::MoveLocalY(arrow, kArrowHigh, kArrowTime).SetBackground(true);
        co_await Wait(kArrowTime);
        for (GameObject* arrow : arrows)
            if (arrow) Tween::MoveLocalY(arrow, kArrowLow, kArrowTime).SetBackground(true);
        co_await Wait(kArrowTime);
    }
}

void BlockControl::HideUnusedHints() {
    bool anyOffered = false;
    for (int i = 0; i < 4; ++i) {
        const bool offered = BombOffered(i);
        anyOffered = anyOffered || offered;
        if (!offered && i < static_cast<int>(arrows.size())) SetShown(arrows[static_cast<std::size_t>(i)], false);
    }
    // The bar is shared by all the bombs, so it goes when none is offered, while an arrow goes as
    // soon as its own bomb does.
    if (!anyOffered && progressBar && progressBar->transform().parent())
        SetShown(&progressBar->transform().parent()->gameObject(), false);
}
