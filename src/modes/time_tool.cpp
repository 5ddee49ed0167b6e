/*
 * Draws the daily challenge cards, shows them, and runs two once-a-second sequences: the
 * count-down and the first-run milestones. A draw picks a difficulty, a kind and then a level
 * identifier, stores the choice under per-card preference keys and shifts it into the history held
 * in memory. That history is written back only after the last card is drawn. LoadHistory has to
 * run before ChooseChallengeLevel, because a draw drops one entry for the one it adds and so never
 * fills a short list up to twelve. Initiazation shows the cards from the stored keys alone,
 * without drawing or reading level files.
 */
#include "modes/time_tool.h"

#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "board/builder.h"
#include "board/rules.h"
#include "modes/challenge_info.h"
#include "platform/clock.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "screens/setting.h"
#include "services/telemetry/game_analytics.h"

using engine::Log;
using engine::Prefs;

namespace {

std::string Key(const char* word, int index) { return word + std::to_string(index); }

// Null without a Builder or for an index it has no card for; callers then skip the display, while
// the stored choice stays valid.
ChallengeInfo* Card(int index) {
    Builder* builder = Builder::Instance;
    if (!builder || index < 0 || index >= static_cast<int>(builder->challengelevel.size())) return nullptr;
    return builder->challengelevel[static_cast<std::size_t>(index)];
}

// The milestone sent when the first run has lasted that many seconds (counted from 0, so the 30th
// second is the value 29).
struct Milestone {
    int seconds;
    RecordItem item;
};
constexpr Milestone kMilestones[] = {
    {29, RecordItem::Enter30sPlayer},   {59, RecordItem::Enter60sPlayer},   {119, RecordItem::Enter120sPlayer},
    {179, RecordItem::Enter180sPlayer}, {299, RecordItem::Enter300sPlayer}, {599, RecordItem::Enter600sPlayer},
};

}  // namespace

// --- scene values and lifecycle ---

void TimeTool::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "timepanel", timepanelPath_);
}

void TimeTool::Awake() {
    Instance = this;
    engine::World* world = gameObject().world();
    // An empty path leaves timepanel null without a warning; the count-down checks the pointer at
    // each tick.
    if (timepanelPath_.empty() || !world) return;
    engine::GameObject* panel = world->Find(timepanelPath_);
    timepanel = panel ? panel->GetComponent<engine::Text>() : nullptr;
    if (!timepanel) Log::Warning("TimeTool: no count-down text at '" + timepanelPath_ + "'");
}

void TimeTool::Start() {
    if (Prefs::GetInt("RecordFirstStart") != 0) return;
    // The flag is set before counting starts, so a first run that ends early does not resume its
    // milestones at the next launch.
    Prefs::SetInt("RecordFirstStart", 1);
    const engine::SequenceHandle handle = StartSequence(RecordFirstStart());
    // Ten minutes of counting are no work a script's "settle" should wait for.
    if (engine::World* world = gameObject().world(); world && handle) world->sequences().SetBackground(handle);
}

void TimeTool::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

engine::Sequence TimeTool::RecordFirstStart() {
    while (timer < kMilestoneEnd) {
        // The check comes before the increment and the wait, so timer runs through 0 to 599 here
        // and the last milestone, 599, is still reached before the loop ends.
        for (const Milestone& milestone : kMilestones)
            if (timer == milestone.seconds) GameAnalytics::Instance().SendAnalyticsString(milestone.item, "");
        ++timer;
        co_await engine::Wait(1.0f);
    }
}

// --- the history ---

void TimeTool::LoadHistory() {
    // Clearing first keeps the length at kHistory however often this is called.
    challengelevel.clear();
    for (int j = 0; j < kHistory; ++j) {
        const Target kind = Prefs::GetInt(Key("CLT", j)) != 0 ? Target::Gather : Target::Cleard;
        challengelevel.push_back({kind, Prefs::GetInt(Key("CLL", j))});
    }
}

void TimeTool::RecoreChallengeLevel() {
    for (std::size_t j = 0; j < challengelevel.size(); ++j) {
        Prefs::SetInt(Key("CLT", static_cast<int>(j)), challengelevel[j].target == Target::Gather ? 1 : 0);
        Prefs::SetInt(Key("CLL", static_cast<int>(j)), challengelevel[j].levelId);
    }
}

// --- the day's draw ---

void TimeTool::ChooseChallengeLevel() {
    // The cards must be drawn in ascending order: card 2 reads the TodayTarget values that cards 0
    // and 1 have just stored.
    for (int i = 0; i < kCards; ++i) {
        SingelChallengeLevel(i, LevelSet(i));
        Prefs::SetInt(Key("IsCleard", i), 0);
    }
    RecoreChallengeLevel();
}

Level TimeTool::LevelSet(int index) {
    const int day = Prefs::GetInt("TotalDay");
    switch (index) {
        // Before day 8 the condition stops at the day and no random number is used; from then on
        // this card is hard only when the draw gives 1. On day 5, for example, the three cards are
        // Easy, Hard, Hard.
        case 0: return day >= 8 && engine::Random::Range(0, 2) == 1 ? Level::Hard : Level::Easy;
        case 1: return day >= 5 ? Level::Hard : Level::Easy;
        default: return day >= 2 ? Level::Hard : Level::Easy;
    }
}

void TimeTool::SingelChallengeLevel(int index, Level level) {
    auto drawnKind = [] { return engine::Random::Range(0, 2) == 1 ? Target::Gather : Target::Cleard; };
    Target kind = Target::Cleard;
    if (index == 2) {
        // Two cards of one kind: the third is of the other, so every day offers both.
        const int first = Prefs::GetInt(Key("TodayTarget", 0));
        const int second = Prefs::GetInt(Key("TodayTarget", 1));
        // Stored kinds 0 and 0 give Gather, 1 and 1 give Cleard; 0 and 1 already offer both, so
        // the third is drawn freely.
        kind = first == second ? (first == 0 ? Target::Gather : Target::Cleard) : drawnKind();
    } else {
        kind = drawnKind();
    }
    createlevel = kind == Target::Gather ? FlowerLevel(index, level) : CleardLevel(index, level);
    // The target is stored beside the identifier so that Initiazation can show the card without
    // the level record.
    Prefs::SetInt(Key("ChallengeInfoTitle", index), createlevel.target);
    if (ChallengeInfo* card = Card(index)) card->Show(kind, createlevel.levelId, createlevel.target, false);
}

LevelData TimeTool::CleardLevel(int index, Level level) { return DrawLevel(index, level, Target::Cleard); }

LevelData TimeTool::FlowerLevel(int index, Level level) { return DrawLevel(index, level, Target::Gather); }

LevelData TimeTool::DrawLevel(int index, Level level, Target kind) {
    const bool flowers = kind == Target::Gather;
    LevelManager* levels = LevelManager::Instance;
    // ReadAsset replaces the manager's records, so the set of this kind must be read before
    // GetLevelData looks up the drawn identifier.
    if (levels) levels->ReadAsset(flowers ? levels->assflower : levels->asscommon);
    else Log::Error("TimeTool: no LevelManager in the scene; today's cards get no level records");
    int first = 0;
    // Hard identifiers start at 0, so with the default totals they run 0 to 29 for Cleard and 0 to
    // 13 for Gather. An easy card replaces both ends of the range below.
    int last = (flowers ? flowerHardTotal : commonHardTotal) - 1;
    if (level == Level::Easy) {
        first = flowers ? kEasyFlowerFirst : kEasyCommonFirst;
        last = flowers ? kEasyFlowerLast : kEasyCommonLast;
    }
    const int id = DrawLevelId(kind, first, last, challengelevel);
    Prefs::SetInt(Key("TodayTarget", index), flowers ? 1 : 0);
    Prefs::SetInt(Key("TodayLevelId", index), id);
    // The oldest draw leaves only after the new identifier is chosen, so it still counts against
    // this draw.
    if (!challengelevel.empty()) challengelevel.erase(challengelevel.begin());
    challengelevel.push_back({kind, id});
    LevelData record = levels ? levels->GetLevelData(id) : LevelData{};
    // A record that was not found comes back empty; setting its identifier keeps the card in step
    // with the stored TodayLevelId, though its target is then 0.
    record.levelId = id;
    return record;
}

int TimeTool::DrawLevelId(Target kind, int first, int last, const std::vector<ChallengeLevel>& history) {
    // An empty range returns here, before a random draw is asked for from no candidates.
    if (last < first) return first;
    // Where each candidate was last drawn with this kind (-1: not in the history).
    auto latestDraw = [&](int id) {
        int latest = -1;
        for (std::size_t j = 0; j < history.size(); ++j)
            if (history[j].target == kind && history[j].levelId == id) latest = static_cast<int>(j);
        // The history is oldest first, so the last match is the latest draw. A draw of the same
        // identifier with the other kind does not count.
        return latest;
    };
    bool anyFree = false;
    int oldest = first;
    int oldestAt = std::numeric_limits<int>::max();
    for (int id = first; id <= last; ++id) {
        const int at = latestDraw(id);
        if (at < 0) anyFree = true;
        else if (at < oldestAt) {
            oldestAt = at;
            oldest = id;
        }
    }
    // With every candidate in the history a new draw could never leave it: the one drawn longest ago
    // comes back first.
    if (!anyFree) return oldest;
    // The loop relies on anyFree: at least one identifier in the range passes the test. Redrawing
    // on a hit gives each free identifier the same chance.
    for (;;) {
        const int id = engine::Random::Range(first, last + 1);
        if (latestDraw(id) < 0) return id;
    }
}

// --- the cards ---

void TimeTool::Initiazation() {
    for (int i = 0; i < kCards; ++i) {
        const Target kind = Prefs::GetInt(Key("TodayTarget", i)) != 0 ? Target::Gather : Target::Cleard;
        if (ChallengeInfo* card = Card(i))
            card->Show(kind, Prefs::GetInt(Key("TodayLevelId", i)), Prefs::GetInt(Key("ChallengeInfoTitle", i)),
                       Prefs::GetInt(Key("IsCleard", i)) != 0);
    }
    if (Setting::Instance) Setting::Instance->TipCount();
}

// --- the count-down ---

void TimeTool::TimeUpdate() {
    engine::World* world = gameObject().world();
    // A count-down that is no longer running does not block a new one; only a live handle does.
    if (world && countdown_ && world->sequences().IsRunning(countdown_)) return;
    countdown_ = StartSequence(TimeUpdate2());
    // It runs for the whole life of the game: no script's "settle" waits for it.
    if (world && countdown_) world->sequences().SetBackground(countdown_);
}

engine::Sequence TimeTool::TimeUpdate2() {
    for (;;) {
        // The text is worked out from the clock at each tick, so late or uneven waits do not add
        // up to an error.
        if (timepanel) timepanel->text = TimeLeftText(engine::Clock::Now(), engine::Clock::FractionOfSecond());
        co_await engine::Wait(1.0f);
    }
}

std::string TimeTool::TimeLeftText(const engine::DateTime& now, double fraction) {
    const int passed = now.hour * 3600 + now.minute * 60 + now.second;
    // A started second is no longer whole, so it is taken off: at 23:59:50 and a half, 86400 -
    // 86390 - 1 leaves 9, shown as 00:00:09. Exactly at midnight nothing has passed and the text
    // is 24:00:00.
    const int left = 24 * 3600 - passed - (fraction > 0 ? 1 : 0);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", left / 3600, left / 60 % 60, left % 60);
    return text;
}
