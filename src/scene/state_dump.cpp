#include "scene/state_dump.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/ui_manager.h"
#include "modes/calendar.h"
#include "modes/finger_control.h"
#include "modes/time_tool.h"
#include "platform/object.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "scene/reference_screen.h"
#include "screens/setting.h"

namespace brevora {

namespace {

using Json = nlohmann::ordered_json;

// Pieces are named after their template: "25(Clone)" is template 25.
int TemplateNumber(const engine::GameObject& piece) { return std::atoi(piece.name().c_str()); }

Json PieceEntry(const engine::GameObject* holder) {
    if (!holder || holder->transform().childCount() == 0) return nullptr;
    const engine::GameObject& piece = holder->transform().GetChild(0)->gameObject();
    const BlockProp* prop = piece.GetComponent<BlockProp>();
    if (!prop) return nullptr;
    Json entry;
    entry["template"] = TemplateNumber(piece);
    entry["usable"] = prop->isusable;
    entry["usablearea"] = prop->usablearea;
    entry["rot"] = prop->currotateindex;
    entry["starpos"] = prop->starpos;
    // Where its anchor cell is drawn and whether a player can see it there.
    const engine::Transform* cells = piece.transform().childCount() > 0 ? piece.transform().GetChild(0) : nullptr;
    const engine::Vector3 anchor =
        cells && cells->childCount() > 0 ? cells->GetChild(0)->position() : piece.transform().position();
    const engine::Vector2 at = WorldToReference(anchor);
    entry["x"] = std::round(static_cast<double>(at.x) * 10) / 10;
    entry["y"] = std::round(static_cast<double>(at.y) * 10) / 10;
    entry["shown"] = piece.activeInHierarchy() && OnScreen(at);
    return entry;
}

// The rotate switch: on or off, whether the tool panel shows, and which rotate icons show (tray slots
// in order, then the hold box).
Json RotatorEntry(const Builder* builder) {
    Json entry;
    entry["on"] = UIManager::SwitchOn();
    bool shown = false;
    if (builder && builder->prop)
        for (const auto& child : builder->prop->transform().children()) shown = shown || child->activeInHierarchy();
    entry["shown"] = shown;
    Json icons = Json::array();
    if (builder && builder->rotaterbuilder)
        for (const auto& holder : builder->rotaterbuilder->transform().children())
            icons.push_back(holder->transform().childCount() > 0 &&
                            holder->transform().GetChild(0)->gameObject().activeInHierarchy());
    entry["icons"] = icons;
    return entry;
}

// The piece under the finger: the slot it was picked from ("0".."4" or "box") and its template.
Json HeldEntry(const Builder* builder) {
    const BlockControl* control = BlockControl::Instance;
    const engine::GameObject* piece = control ? control->curblock : nullptr;
    if (!piece || !builder) return nullptr;
    const engine::Transform* holder = piece->transform().parent();
    std::string slot;
    if (builder->box && holder == &builder->box->transform()) slot = "box";
    if (builder->blockbuilder)
        for (int i = 0; i < builder->blockbuilder->transform().childCount(); ++i)
            if (holder == builder->blockbuilder->transform().GetChild(i)) slot = std::to_string(i);
    Json entry;
    entry["slot"] = slot;
    entry["template"] = TemplateNumber(*piece);
    return entry;
}

// The menu's switches as their state images show them: true on, false off, null without the image.
Json SwitchEntry(const Setting* setting) {
    Json switches;
    const std::pair<const char*, const engine::Image*> states[] = {
        {"music", setting ? setting->musicstate : nullptr},
        {"sound", setting ? setting->soundstate : nullptr},
        {"shake", setting ? setting->shakestate : nullptr},
    };
    for (const auto& [name, state] : states) {
        if (!state) {
            switches[name] = nullptr;
            continue;
        }
        switches[name] = !(state->sprite && state->sprite->path == Setting::kSwitchOff);
    }
    return switches;
}

// Which of the three mode panels is shown: "start", "game" (the endless game) or "challenge"; null when
// none is (or the scene has no board controller).
Json ScreenName(const Builder* builder) {
    static constexpr const char* kNames[] = {"start", "game", "challenge"};
    if (!builder) return nullptr;
    for (std::size_t i = 0; i < builder->modetotal.size() && i < std::size(kNames); ++i)
        if (builder->modetotal[i] && builder->modetotal[i]->activeInHierarchy()) return kNames[i];
    return nullptr;
}

// The bomb offer, per bomb holder (the tray slots in order, then the hold box): null, or the bomb's
// look ("free" or "video") with where it is drawn on the reference screen.
Json BombsEntry(const BlockControl* control) {
    Json bombs = Json::array();
    for (int i = 0; i < 4; ++i) {
        if (!control || !control->BombOffered(i)) {
            bombs.push_back(nullptr);
            continue;
        }
        const engine::GameObject* holder = control->BombHolder(i);
        const engine::GameObject* video = holder->transform().childCount() > 1 ? &holder->transform().GetChild(1)->gameObject() : nullptr;
        const engine::Vector2 at = WorldToReference(holder->transform().GetChild(0)->position());
        Json bomb;
        bomb["look"] = video && video->activeSelf() ? "video" : "free";
        bomb["x"] = std::round(static_cast<double>(at.x) * 10) / 10;
        bomb["y"] = std::round(static_cast<double>(at.y) * 10) / 10;
        bombs.push_back(bomb);
    }
    return bombs;
}

// The bomb's count-down bar: null while it is hidden, else what is left of it (1 full, 0 empty).
Json BarEntry(const BlockControl* control) {
    if (!control || !control->progressBar || !control->progressBar->gameObject().activeInHierarchy()) return nullptr;
    return std::round(static_cast<double>(control->progressBar->fillAmount) * 1000) / 1000;
}

Json ArrowsEntry(const BlockControl* control) {
    Json arrows = Json::array();
    if (control)
        for (const engine::GameObject* arrow : control->arrows) arrows.push_back(arrow && arrow->activeInHierarchy());
    return arrows;
}

// The tutorial and the hints of its pointer: the step ("Guidance"), which of the finger, the hold box's
// arrow and the rotate switch's finger are shown, the hint running ("none", "step", "holdbox",
// "rotation") and whether the skip button is shown.
Json TutorialEntry(const Builder* builder) {
    const FingerControl* finger = FingerControl::Instance;
    auto shown = [](const engine::GameObject* object) { return object && object->activeInHierarchy(); };
    Json entry;
    entry["guidance"] = engine::Prefs::GetInt("Guidance");
    entry["finger"] = finger && shown(finger->finger);
    entry["arrows"] = finger && shown(finger->arrows);
    const auto* coinImage = finger && finger->coinFinger ? finger->coinFinger->GetComponent<engine::Image>() : nullptr;
    entry["coinFinger"] = finger && shown(finger->coinFinger) && coinImage && coinImage->enabled;
    static constexpr const char* kHints[] = {"none", "step", "holdbox", "rotation"};
    entry["hint"] = kHints[finger ? static_cast<int>(finger->hint()) : 0];
    entry["skip"] = builder && shown(builder->skipGuidance);
    return entry;
}

// The level on the board in the level modes (null otherwise): its identifier, kind, goal (target, which
// grows with every piece laid in a Common level) and progress, the progress text as shown, the filled
// cells and the flowers (or calendar stars) still on blocks.
// The star bar: its step ("LastBarStar"), the stars still to pass through it ("BarStar"), its fill as
// drawn, the lit markers, the stars of the day and whether the challenges are unlocked.
Json StarBarEntry(const Builder* builder) {
    Json entry;
    entry["last"] = engine::Prefs::GetInt("LastBarStar");
    entry["pending"] = engine::Prefs::GetInt("BarStar");
    const engine::GameObject* bar = builder ? builder->awardbarslider : nullptr;
    const engine::GameObject* fill = bar && bar->transform().childCount() > 1 ? &bar->transform().GetChild(1)->gameObject() : nullptr;
    const auto* image = fill ? fill->GetComponent<engine::Image>() : nullptr;
    entry["fill"] = image ? Json(std::round(image->fillAmount * 1000.0f) / 1000.0f) : Json(nullptr);
    Json markers = Json::array();
    if (builder)
        for (const engine::GameObject* marker : builder->barstar) markers.push_back(marker && marker->activeSelf());
    entry["markers"] = markers;
    entry["shown"] = bar && bar->activeInHierarchy();
    entry["today"] = engine::Prefs::GetInt("TodayStar");
    entry["unlocked"] = engine::Prefs::GetInt("UnLock") == 1;
    return entry;
}

Json LevelEntry(const Builder* builder) {
    if (!builder || (!IsChallenge(builder->mode) && builder->mode != Mode::Calendar)) return nullptr;
    int blocksLeft = 0;
    int flowersLeft = 0;
    for (const auto& row : builder->gridstate)
        for (const Grid* cell : row) {
            if (!cell || cell->gridblockdata <= 0) continue;
            ++blocksLeft;
            if (cell->isstar) ++flowersLeft;
        }
    Json level = Json::object();
    level["levelId"] = builder->curLevelData.levelId;
    level["kind"] = ModeName(builder->mode);
    level["divide"] = builder->curLevelData.divide;
    level["target"] = builder->targetnum;
    level["progress"] = builder->initialtarget;
    level["title"] = builder->challengetitle ? Json(builder->challengetitle->text) : Json(nullptr);
    level["blocks_left"] = blocksLeft;
    level["flowers_left"] = flowersLeft;
    return level;
}

}  // namespace

void FillGameState(Json& dump) {
    const Builder* builder = Builder::Instance;
    dump["mode"] = ModeName(builder ? builder->mode : Mode::Start);
    dump["target"] = TargetName(builder ? builder->target : Target::None);
    dump["screen"] = ScreenName(builder);

    Json board = Json::array();
    Json stars = Json::array();
    for (int r = 0; r < rules::kSize; ++r) {
        std::string codes(rules::kSize, '0');
        std::string starred(rules::kSize, '0');
        for (int c = 0; c < rules::kSize; ++c) {
            const Grid* cell = builder ? builder->gridstate[r][c] : nullptr;
            if (!cell) continue;
            const int code = cell->gridblockdata;
            codes[c] = code >= 0 && code <= 9 ? static_cast<char>('0' + code) : '?';
            starred[c] = cell->isstar ? '1' : '0';
        }
        board.push_back(codes);
        stars.push_back(starred);
    }
    dump["board"] = board;
    dump["stars"] = stars;

    Json tray = Json::array();
    if (builder && builder->blockbuilder)
        for (const auto& slot : builder->blockbuilder->transform().children())
            if (slot->activeSelf()) tray.push_back(PieceEntry(slot.get()));
    dump["tray"] = tray;
    dump["box"] = PieceEntry(builder ? builder->box : nullptr);

    const std::string scoreKey = builder ? builder->scoretext : "Score";
    const std::string bestKey = builder ? builder->bestscoretext : "BestScore";
    dump["score"] = engine::Prefs::GetInt(scoreKey);
    dump["best"] = engine::Prefs::GetInt(bestKey);
    // The streak lives in its preference during the endless modes, so it survives a restart.
    const bool endless = builder && IsEndless(builder->mode);
    dump["streak"] = endless ? engine::Prefs::GetInt(builder->StreakKey()) : (builder ? builder->streak : 0);
    dump["coin"] = engine::Prefs::GetInt("Coin");
    dump["rotator"] = RotatorEntry(builder);
    // The screen controller's panels that are open: a panel counts from the start of its opening to the
    // end of its closing (the time it is active), by its field name ("menu", "mailpanel", "loadAD").
    Json panels = Json::array();
    if (const Setting* setting = Setting::Instance)
        for (const std::string& name : setting->OpenPanels()) panels.push_back(name);
    dump["panels"] = panels;
    // The end of an endless game: the revive count-down, the settlement's shown score and best, the board
    // reset running (1 revive, 2 next game), and "CurState".
    dump["gameover"] = Setting::Instance ? Setting::Instance->GameOverState() : nullptr;
    // The challenge page's cards (kind, level, goal, locked, cleared), the badge (null while hidden) and
    // the card being played.
    dump["challenges"] = Setting::Instance ? Setting::Instance->ChallengesState() : nullptr;
    // The day they were drawn on ("Day", the day of the month; "TotalDay", the days played) and the
    // count-down to the next draw as the challenge page shows it.
    if (Json& challenges = dump["challenges"]; challenges.is_object()) {
        challenges["day"] = engine::Prefs::GetInt("Day");
        challenges["totalday"] = engine::Prefs::GetInt("TotalDay");
        const engine::Text* countdown = TimeTool::Instance ? TimeTool::Instance->timepanel : nullptr;
        challenges["countdown"] = countdown ? Json(countdown->text) : Json(nullptr);
    }
    dump["starbar"] = StarBarEntry(builder);
    // The treasure boxes (null while closed: each box's coins, the place 0..2 its holder stands on, whether
    // it is opened, its open button "free", "video" or null), the continue button, the prop panel's
    // free-coin amount and the daily gift (open, its size in coins, paying).
    dump["rewards"] = Setting::Instance ? Setting::Instance->RewardsState() : nullptr;
    dump["switches"] = SwitchEntry(Setting::Instance);
    dump["held"] = HeldEntry(builder);
    // The board cells, as [row, col], the held piece would cover if let go now.
    Json projection = Json::array();
    if (const BlockControl* control = BlockControl::Instance; control && control->curblock)
        for (const rules::CellOffset& cell : control->projection) projection.push_back(Json::array({cell.y, cell.x}));
    dump["projection"] = projection;
    dump["level"] = LevelEntry(builder);
    // The calendar: the chosen day (its date, day number, level and target), today, the shown month's
    // won count and trophy, the grid's dates (won, locked, selected) and the day's result.
    dump["calendar"] = Calendar::Instance ? Calendar::Instance->State() : nullptr;
    const BlockControl* control = BlockControl::Instance;
    dump["bombs"] = BombsEntry(control);
    dump["bar"] = BarEntry(control);
    dump["arrows"] = ArrowsEntry(control);
    // Picking stays blocked after the bomb's count-down ran out, until the game over lets go.
    dump["rull"] = control && control->rull;
    dump["tutorial"] = TutorialEntry(builder);
}

}  // namespace brevora
