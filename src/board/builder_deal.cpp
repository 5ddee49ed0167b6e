// Tray fills: starting a game, the fixed trays of the first two games, the forced line-maker, the
// pools by score, the playability test of a fill, the dealing slide-in and the level-up display.
#include <string>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/builder.h"
#include "board/seams.h"
#include "board/shade_control.h"
#include "board/ui_manager.h"
#include "modes/calendar.h"
#include "modes/record.h"
#include "platform/effects.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "services/manager/sdk_manager.h"

using engine::ChildAt;
using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Tween;
using engine::Vector3;

namespace {

// A board without a single free cell refuses every fill; after this many tries the last one is dealt.
constexpr int kMaxChoices = 1000;
// Also the number of values per fill in the fixed trays, and the number of slots and shadows that
// slide.
constexpr int kEndlessSlots = 3;
// Slot i starts at -14 + 2.5 * i and ends at -4 + 2.5 * i. The three slots go from -14, -11.5 and
// -9 to -4, -1.5 and 1, each travelling 10.
constexpr float kSlideFrom = -14.0f;
constexpr float kSlideTo = -4.0f;
constexpr float kSlotSpacing = 2.5f;

GameObject* NamedChild(GameObject* object, const char* name) {
    if (!object) return nullptr;
    engine::Transform* found = object->transform().Find(name);
    return found ? &found->gameObject() : nullptr;
}

void PlayParticles(GameObject* object) {
    if (auto* particles = object ? object->GetComponent<engine::ParticleSystem>() : nullptr) particles->Play();
}

// The integer Range leaves out its upper end, so last + 1 makes last possible. It is handed to
// rules::PoolTemplate as its source of random numbers.
int PickInclusive(int first, int last) { return engine::Random::Range(first, last + 1); }

std::string Key(const char* word, int number) { return word + std::to_string(number); }

// Saturates, so a counter at the integer limit stays there rather than turning negative and
// passing the "<= 1" tests again.
void AddOne(const std::string& key) { Prefs::SetInt(key, rules::SaturatingAdd(Prefs::GetInt(key), 1)); }

}  // namespace

// --- starting a game ---

void Builder::Normal() {
    blocks.clear();
    // Leaves only the entry at index 1 switched on; null entries are passed over.
    for (std::size_t i = 0; i < modetotal.size(); ++i)
        if (modetotal[i]) modetotal[i]->SetActive(i == 1);
    if (box && box->transform().parent()) box->transform().parent()->gameObject().SetActive(true);
    StarInitialAdaptive();
    if (mode == Mode::Normal) {
        if (coin) coin->text = std::to_string(Prefs::GetInt("Coin"));
        if (score) score->text = std::to_string(ScoreValue());
        if (bestscore) bestscore->text = std::to_string(Prefs::GetInt(bestscoretext));
    }
    RotaterCoin();
    if (Prefs::GetInt("Guidance") != 3) {
        if (engine::Material* boxLook = engine::Resources::LoadMaterial("Material/Box")) {
            boxLook->color.r = 0.5f;
            boxLook->color.g = 0.5f;
            boxLook->color.b = 0.5f;
        }
        Guidance();
        return;
    }
    // isFirst is 0 until the first deal below has been made, so any other value means this is a
    // later start.
    if (Prefs::GetInt("isFirst") != 0) {
        StartSequence(mode == Mode::Normal ? MistakeFirst() : CalendarMistakeFirst());
        nuvel::sdk::SDKManager::Instance().ShowBanner();  // no banner is shown: the call does nothing
        return;
    }
    // The very first board: the tray slots' shadows and the hold box's come with its tray.
    for (const char* holder : {"Slot0", "Slot1", "Slot2", "box"})
        if (GameObject* shadow = NamedChild(shadebuilder, holder)) shadow->SetActive(true);
    BlockBuilder();
    Prefs::SetInt("isFirst", 1);
    nuvel::sdk::SDKManager::Instance().ShowBanner();  // no banner is shown: the call does nothing
}

// --- choosing a fill ---

void Builder::BlockBuilder() {
    bool accepted = false;
    for (int attempt = 0; attempt < kMaxChoices && !accepted; ++attempt) accepted = ChooseFill();
    // Only an accepted fill uses up one of the easy fills a bomb or a revive granted: the last choice of
    // a board that refuses every fill is dealt so play can end, but it is no easy fill.
    if (!accepted) {
        Log::Warning("Builder: no fill fits the board; dealing the last one chosen");
    } else if (Prefs::GetInt("Refresh") > 0) {
        Prefs::SetInt("Refresh", Prefs::GetInt("Refresh") - 1);
    }
    StartSequence(BlockGenerate());
}

// Makes one attempt at a fill and says whether the board accepts it. A refused attempt still has
// its effects: the fixed-tray counters move on and random numbers are used up.
bool Builder::ChooseFill() {
    // DetectionExist appends to this list without emptying it. Without the clear, areas from
    // refused fills would pile up and no longer match the pieces by index.
    usableareas.clear();
    blocks.clear();
    if (IsChallenge(mode)) {
        LevelFill();
        return DetectionExist();
    }
    const int day = Calendar::PlayedDay();
    auto fixedFill = [&](const std::array<int, 6>& fixation, const char* counter) {
        const int done = Prefs::GetInt(Key(counter, day));
        if (done == 0 || done == 1)
            for (int i = 0; i < kEndlessSlots; ++i) blocks.push_back(Block(fixation[static_cast<std::size_t>(done * 3 + i)]));
        AddOne(Key(counter, day));
        // The counter without a day decides in the branches below whether fixed trays are still
        // used. After two fills it is 2 and DrawFill takes over.
        AddOne(counter);
    };
    const int reel = Prefs::GetInt("Reel");
    if (mode == Mode::Normal && reel == 0 && Prefs::GetInt("FirstRefresh") <= 1) {
        fixedFill(fixationBlock, "FirstRefresh");
    } else if (mode == Mode::Normal && reel == 1 && Prefs::GetInt("SecondRefresh") <= 1) {
        fixedFill(fixationBlock2, "SecondRefresh");
    } else {
        DrawFill();
    }
    return DetectionExist();
}

// A forced piece takes the first place and leaves two pool draws; without one, all three pieces
// come from the pool.
void Builder::DrawFill() {
    const int scoreNow = ScoreValue();
    const int forced = MaxRemoveBlock(scoreNow);
    int draws = kEndlessSlots;
    if (forced != 0) {
        blocks.push_back(Block(forced));
        --draws;
    }
    const int pool = rules::PoolForScore(scoreNow, Prefs::GetInt("Refresh"));
    for (int i = 0; i < draws; ++i) PoolDraw(pool);
}

void Builder::PoolDraw(int pool) {
    switch (pool) {
        case 2: BlockConfiguration2(); break;
        case 3: BlockConfiguration3(); break;
        case 4: BlockConfiguration4(); break;
        case 5: BlockConfiguration5(); break;
        case 6: BlockConfiguration6(); break;
        // Pool 1, and also any number outside 2 to 6.
        default: BlockConfiguration(); break;
    }
}

namespace {

const GameObject* DrawFromPool(Builder& builder, int pool) {
    // r runs from 0 to 99. PoolTemplate turns it into a template number and may draw again through
    // PickInclusive.
    const int r = engine::Random::Range(0, 100);
    return builder.Block(rules::PoolTemplate(pool, r, PickInclusive));
}

}  // namespace

void Builder::BlockConfiguration() { blocks.push_back(DrawFromPool(*this, 1)); }
void Builder::BlockConfiguration2() { blocks.push_back(DrawFromPool(*this, 2)); }
void Builder::BlockConfiguration3() { blocks.push_back(DrawFromPool(*this, 3)); }
void Builder::BlockConfiguration4() { blocks.push_back(DrawFromPool(*this, 4)); }
void Builder::BlockConfiguration5() { blocks.push_back(DrawFromPool(*this, 5)); }
void Builder::BlockConfiguration6() { blocks.push_back(DrawFromPool(*this, 6)); }

// Finds the line-making template for the current board within the given limits. The result travels
// in a CellOffset that is no position here: x is the number of lines and y the template number.
// gridfill is refreshed on the way.
rules::CellOffset Builder::SelectBlock(int upperLimit, rules::ExcludedRange first, rules::ExcludedRange second) {
    const rules::Board codes = Codes();
    gridfill = rules::ToFill(codes);
    const rules::LineMaker best = rules::SelectBlock(codes, upperLimit, first, second,
                                                     [this](int templateId) { return TemplateOffsets(templateId); });
    return {best.lines, best.templateId};
}

int Builder::MaxRemoveBlock(int scoreNow) {
    // Drawn first and whatever the outcome, from 0 to 9, so each call uses one number here before
    // the decision is made.
    const int r = engine::Random::Range(0, 10);
    const rules::SelectLimits limits = rules::MaxRemoveLimits(scoreNow);
    const rules::CellOffset best = SelectBlock(limits.upperLimit, limits.excluded1, limits.excluded2);
    const int owed = Prefs::GetInt("NextCertainly");
    const rules::ForcedPiece decision = rules::MaxRemoveDecision(scoreNow, {best.x, best.y}, r, owed);
    // NextCertainly carries the decision over to the next fill, and is written only when it
    // changed.
    if (decision.nextCertainly != owed) Prefs::SetInt("NextCertainly", decision.nextCertainly);
    return decision.templateId;
}

// Counts the places each chosen piece has on the board and applies the mode's rule. The results go
// to blockstate and usableareas in the order of blocks, which BlockGenerate relies on.
bool Builder::DetectionExist() {
    usableNum = 0;
    blockstate.clear();
    const rules::Board codes = Codes();
    for (const GameObject* templ : blocks) {
        // A template that could not be found counts as a piece without places, which keeps the
        // lists aligned with blocks.
        const int places = templ ? rules::CountPlaces(codes, TemplateOffsets(templ), 2) : 0;
        blockstate.push_back(places > 0);
        usableareas.push_back(places);
        if (places > 0) ++usableNum;
    }
    switch (mode) {
        case Mode::Normal: return usableNum >= 1;
        case Mode::Calendar: {
            const std::string firstDeal = Key("FirstCurLevel", Calendar::PlayedDay());
            if (Prefs::GetInt(firstDeal) != 1) return usableNum >= 1;
            // While the day's flag is 1, every piece must fit: two of three pass in Normal mode
            // but not here. The empty test is needed because 0 < 0 is false and an empty fill
            // would pass.
            if (usableNum < static_cast<int>(blocks.size()) || blocks.empty()) return false;
            // Cleared only when a fill is accepted, so refused attempts stay under the strict
            // rule.
            Prefs::SetInt(firstDeal, 0);
            return true;
        }
        default: return true;
    }
}

// --- dealing ---

void Builder::PutTrayOut() {
    GameObject* slots = ChildAt(block_shade, 0);
    GameObject* shadows = ChildAt(block_shade, 1);
    for (int i = 0; i < kEndlessSlots; ++i) {
        const Vector3 out{kSlotSpacing * static_cast<float>(i) + kSlideFrom, 0, 0};
        if (GameObject* slot = ChildAt(slots, i)) slot->transform().SetLocalPosition(out);
        if (GameObject* shadow = ChildAt(shadows, i)) shadow->transform().SetLocalPosition(out);
    }
}

// Returns the tweens so that BlockGenerate can finish them before it stores the resting places.
std::vector<Tween> Builder::SlideTrayIn() {
    GameObject* slots = ChildAt(block_shade, 0);
    GameObject* shadows = ChildAt(block_shade, 1);
    std::vector<Tween> slides;
    for (int i = 0; i < kEndlessSlots; ++i) {
        const float in = kSlotSpacing * static_cast<float>(i) + kSlideTo;
        if (GameObject* slot = ChildAt(slots, i)) slides.push_back(Tween::MoveLocalX(slot, in, 0.3f));
        if (GameObject* shadow = ChildAt(shadows, i)) slides.push_back(Tween::MoveLocalX(shadow, in, 0.3f));
    }
    return slides;
}

// Puts the chosen pieces into their slots while the tray is outside, slides it in, then records
// where the pieces rest.
engine::Sequence Builder::BlockGenerate() {
    starswtich = true;
    AudioManager::PlaySFX("block_generate");
    const bool endless = IsEndless(mode);
    if (endless) {
        PutTrayOut();
        // The hold box's shadow holder rests under the hold box.
        if (GameObject* boxShadow = NamedChild(ChildAt(block_shade, 1), "box"); boxShadow && box)
            boxShadow->transform().SetPosition(box->transform().position());
    } else if (block_shade) {
        // Other modes move the whole tray holder instead of single slots, from x = -14 to 0.
        Vector3 p = block_shade->transform().localPosition();
        p.x = kSlideFrom;
        block_shade->transform().SetLocalPosition(p);
    }
    BlockControl* control = BlockControl::Instance;
    // Stays false until the slide is over and the resting places are stored; the line near the end
    // sets it back.
    if (control) control->isuse = false;

    // Ids rather than pointers, because a piece may be destroyed during the 0.3 s wait.
    std::vector<std::uint64_t> dealt;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        GameObject* slot = ChildAt(blockbuilder, static_cast<int>(i));
        GameObject* piece = slot ? Creation(blocks[i]) : nullptr;
        BlockProp* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
        if (!prop) {
            Log::Error("Builder: cannot deal into slot " + std::to_string(i));
            continue;
        }
        // The star state is cleared before AppearStar runs. starpos is the index of the star's
        // cell within the piece, and -1 means none, so that cell gets the plain look back first.
        prop->isstar = false;
        if (prop->starpos != -1) {
            if (GameObject* cells = ChildAt(piece, 0)) SetLook(ChildAt(cells, prop->starpos), looks_.underBlock);
            prop->starpos = -1;
        }
        prop->isusable = i < blockstate.size() && blockstate[i];
        if (control) control->ColorChange(piece);
        if (endless) AppearStar(piece);
        RestInSlot(piece, slot);
        prop->usablearea = i < usableareas.size() ? usableareas[i] : 0;
        dealt.push_back(piece->id());
    }
    if (control) control->DetectionResidue();

    std::vector<Tween> slides;
    if (endless) {
        slides = SlideTrayIn();
    } else if (block_shade) {
        slides.push_back(Tween::MoveLocalX(block_shade, 0.0f, 0.3f));
    }
    co_await engine::Wait(0.3f);
    // The slide ends in this frame, but tweens advance after sequences: land it now, so the resting
    // places stored below are where the pieces stay.
    for (Tween& slide : slides) slide.Kill(true);

    engine::World* world = gameObject().world();
    for (const std::uint64_t id : dealt) {
        GameObject* piece = world && world->IsAlive(id) ? world->FindById(id) : nullptr;
        // A world position, so it is right only once the slots have stopped moving.
        if (auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr) prop->initialpos = piece->transform().position();
    }
    if (control) control->isuse = true;
    if (endless) {
        Record::recordall();
        if (UIManager::Instance) UIManager::Instance->ResetDetection();
    }
}

// --- the level-up display ---

void Builder::LevelUp() {
    if (mode != Mode::Normal || Prefs::GetInt("Guidance") != 3) return;
    const int level = Prefs::GetInt("LevelDifficulty");
    const int scoreNow = ScoreValue();
    int next = 0;
    // Tested from the top, so a big jump skips levels: level 0 with 2100 points goes straight to 3
    // and shows one display.
    if (level <= 3 && scoreNow >= 3000) next = 4;
    else if (level <= 2 && scoreNow >= 2000) next = 3;
    else if (level <= 1 && scoreNow >= 1000) next = 2;
    else if (level <= 0 && scoreNow >= 500) next = 1;
    if (next == 0) return;
    AudioManager::PlaySFX("box_UP");
    Prefs::SetInt("LevelDifficulty", next);
    // Keeps Great from making new popups until LevelUpDisplay resets it; HidePopups deals with
    // those already on screen.
    isLevel = true;
    HidePopups();
    if (levelUp) levelUp->SetActive(true);
    PlayParticles(ChildAt(lihua, 0));
    PlayParticles(ChildAt(ChildAt(levelUp, 0), 0));
    StartSequence(LevelUpDisplay());
}

engine::Sequence Builder::LevelUpDisplay() {
    co_await engine::Wait(1.0f);
    if (levelUp) levelUp->SetActive(false);
    isLevel = false;
}

// Puts a piece at rest in a slot: unrotated, scaled by zoom and visible. The slot must be where it
// belongs first, as the position is taken from it.
void Builder::RestInSlot(GameObject* piece, GameObject* slot) {
    BlockProp* prop = piece->GetComponent<BlockProp>();
    if (prop) prop->currotateindex = 0;
    piece->transform().SetParent(&slot->transform(), false);
    const Vector3 at = slot->transform().position();
    // The offset for rotation index 0 is given at full size, so it shrinks with the piece: 0.5 at
    // a zoom of 0.6 raises it by 0.3. Without offsets the piece sits at the slot's height.
    const float raise = prop && !prop->rotateoffestY.empty() ? prop->rotateoffestY[0] * zoom : 0.0f;
    piece->transform().SetPosition({at.x, at.y + raise, at.z});
    piece->transform().SetLocalScale({zoom, zoom, zoom});
    piece->transform().SetLocalEulerAngles({0, 0, 0});
    if (GameObject* cells = ChildAt(piece, 0))
        for (const auto& cell : cells->transform().children()) cell->transform().SetLocalEulerAngles({0, 0, 0});
    piece->SetActive(true);
    // Last, so that the shade is built for the piece's final place, scale and rotation.
    if (ShadeControl::Instance) ShadeControl::Instance->UnderShadeBuilder(piece);
}
