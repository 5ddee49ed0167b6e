// The calendar: creation and first activation, the month grid, the choice of the day, the level of every
// day, the tabs and the browsing, starting or resuming a day, the win test of the scoring, and the way in
// from the settlement.
#include "modes/calendar.h"

#include <algorithm>
#include <cstdint>
#include <random>

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/box_prop.h"
#include "board/builder.h"
#include "modes/calendar_day.h"
#include "modes/level_manager.h"
#include "platform/clock.h"
#include "platform/effects.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "screens/audio_manager.h"
#include "screens/setting.h"
#include "screens/util.h"
#include "services/telemetry/game_analytics.h"

using engine::ChildAt;
using engine::Clock;
using engine::GameObject;
using engine::Log;
using engine::Prefs;

namespace {

// StartDay switches on this many children of both the block tray and its shade tray.
constexpr int kTraySlots = 3;
// Where the first column of the grid sits, left of the grid parent's centre.
constexpr float kFirstColumnX = -270;

// Tolerates null, so an object the scene lacks just drops out of a step instead of stopping it.
// Together with At it lets callers chain look-ups without testing each one.
void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

// Gives null for an index outside the list. An entry inside the list can be null too, because
// FindPaths keeps a place for every path it could not resolve.
GameObject* At(const std::vector<GameObject*>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)] : nullptr;
}

engine::Image* ImageOf(GameObject* object) { return object ? object->GetComponent<engine::Image>() : nullptr; }

// Works on a copy of the colour, so red, green and blue stay as they were and only the opacity
// changes.
void SetAlpha(engine::Image* image, float alpha) {
    if (!image) return;
    engine::Color color = image->color;
    color.a = alpha;
    image->SetColor(color);
}

void SetAlpha(GameObject* object, float alpha) { SetAlpha(ImageOf(object), alpha); }

void SetLocalY(GameObject* object, float y) {
    if (!object) return;
    engine::Vector3 at = object->transform().localPosition();
    at.y = y;
    object->transform().SetLocalPosition(at);
}

std::string Number(int value) { return std::to_string(value); }

// "MMMM yyyy", "MMMM d".
std::string MonthYear(int year, int month) { return std::string(Clock::MonthName(month)) + " " + Number(year); }
std::string MonthDay(int month, int day) { return std::string(Clock::MonthName(month)) + " " + Number(day); }

// Local x of the glint over the month's trophy.
engine::Vector3 GlintPlace(int month) {
    // Months whose trophies share a glint position share a case, such as 3 with 4, and 5 and 6
    // with 8. December has no case of its own and takes the default.
    switch (month) {
        case 1: return {0.8f, 22, 0};
        case 2: return {-6, 22, 0};
        case 3:
        case 4: return {-1.61f, 22.00009f, 0};
        case 5:
        case 6:
        case 8: return {2.17f, 22.00009f, 0};
        case 7: return {3.91f, 22.00009f, 0};
        case 9: return {-0.28f, 22.00009f, 0};
        case 10: return {3, 22.00009f, 0};
        case 11: return {-5.01f, 22.00009f, 0};
        default: return {5, 22.00009f, 0};
    }
}

// Looks for the particle system on the effect's first child and falls back to the effect itself;
// with neither, nothing happens.
void PlayParticles(GameObject* effect, bool play) {
    GameObject* holder = ChildAt(effect, 0);
    auto* particles = holder ? holder->GetComponent<engine::ParticleSystem>() : nullptr;
    if (!particles && effect) particles = effect->GetComponent<engine::ParticleSystem>();
    if (!particles) return;
    if (play) {
        particles->Play();
    } else {
        particles->Stop(true);
    }
}

void SendRecord(RecordItem item, const std::string& value = "") {
    GameAnalytics::Instance().SendAnalyticsString(item, value);
}

}  // namespace

// ---- scene values and references ------------------------------------------------------------------

void Calendar::Load(const nlohmann::json& values) {
    Component::Load(values);
    // Values that are not an object leave the defaults of the header in place, and no paths are
    // recorded.
    if (!values.is_object()) return;
    engine::ReadField(values, "targetScore", targetScore);
    engine::ReadField(values, "interval_LR", interval_LR);
    engine::ReadField(values, "interval_TB", interval_TB);
    engine::ReadField(values, "circulation", circulation);
    engine::ReadField(values, "dayTemplate", dayTemplate_);
    // Every string or array of strings is kept as a path list under its own key. A single string
    // becomes a list of one, so FindPaths handles both forms alike. "type" and "dayTemplate" are
    // skipped because they name no scene object.
    for (const auto& [key, value] : values.items()) {
        if (key == "type" || key == "dayTemplate") continue;
        if (value.is_string()) {
            paths_[key] = {value.get<std::string>()};
        } else if (value.is_array()) {
            std::vector<std::string> list;
            for (const auto& entry : value)
                if (entry.is_string()) list.push_back(entry.get<std::string>());
            paths_[key] = list;
        }
    }
}

// Returns one entry per listed path, in order, with null where the object was not found. Dropping
// those entries would shift the rest: if btn[0] were missing, the calendar tab would slide into
// the home tab's place. A key that was never given yields an empty list without a warning.
std::vector<GameObject*> Calendar::FindPaths(const std::string& key) const {
    std::vector<GameObject*> found;
    auto given = paths_.find(key);
    if (given == paths_.end()) return found;
    engine::World* world = gameObject().world();
    for (const std::string& path : given->second) {
        GameObject* object = world && !path.empty() ? world->Find(path) : nullptr;
        if (!object) Log::Warning("Calendar: no object at '" + path + "' for " + key);
        found.push_back(object);
    }
    return found;
}

GameObject* Calendar::FindPath(const std::string& key) const {
    const std::vector<GameObject*> found = FindPaths(key);
    return found.empty() ? nullptr : found.front();
}

engine::Text* Calendar::FindText(const std::string& key) const {
    GameObject* object = FindPath(key);
    // Warns only when the object exists but carries no text; a missing object has already been
    // logged by FindPaths.
    auto* text = object ? object->GetComponent<engine::Text>() : nullptr;
    if (object && !text) Log::Warning("Calendar: the object for " + key + " has no text");
    return text;
}

void Calendar::FindReferences() {
    // Everything below is looked up in paths_, which Load fills, so Load has to run before Awake
    // calls this.
    panel = FindPaths("panel");
    btn = FindPaths("btn");
    btnLR = FindPaths("btnLR");
    _dateParent = FindPath("_dateParent");
    _dateTitle = FindText("_dateTitle");
    calendarPlay = FindPath("calendarPlay");
    calendarPanel = FindPath("calendarPanel");
    commonPanel = FindPath("commonPanel");
    bottom = FindPath("bottom");
    specialArea = FindPath("specialArea");
    if (GameObject* bar = FindPath("slider")) slider = bar->GetComponent<engine::Slider>();
    totalText = FindText("totalText");
    finallyText = FindText("finallyText");
    calendarTrophy = ImageOf(FindPath("calendarTrophy"));
    // These entries are material names, not object paths, so they are read from paths_ directly
    // rather than through FindPaths. SetTrophyMaterials relies on their order: the first is the
    // cup, the second its glow.
    trophyImg.clear();
    if (auto given = paths_.find("trophyImg"); given != paths_.end())
        for (const std::string& name : given->second)
            if (engine::Material* material = engine::Resources::LoadMaterial(name)) trophyImg.push_back(material);
    boxs = FindPaths("boxs");
    trophyEffect = FindPath("trophyEffect");
    obj = FindPaths("obj");
    gameTitle = FindPaths("gameTitle");
    calendarText = FindText("calendarText");
    noPlaceLeft = FindPath("noPlaceLeft");
    challengeSuccess = FindPath("challengeSuccess");
    calendarAccount = FindPath("calendarAccount");
    victorybtn = FindPath("victorybtn");
    defeatbtn = FindPath("defeatbtn");
    defeatRestart = FindPath("defeatRestart");
    returnCalendar = FindPath("returnCalendar");
    returnCalendar_Success = FindPath("returnCalendar_Success");
    defeatText = FindPath("defeatText");
    repetitionText = FindText("repetitionText");
    successAniPanel = FindPath("successAniPanel");
    collectBtn = FindPath("collectBtn");
    collectPanel = FindPath("collectPanel");
    collectReturnBtn = FindPath("collectReturnBtn");
    collectObject = FindPaths("collectObject");
    settleJumpCalendar = FindPath("settleJumpCalendar");
    // The day's target panel shows the score to reach.
    if (engine::Text* count = FindText("targetCount")) count->text = Number(targetScore);
    // The board controller shows the day's score and date on the calendar's texts, and its glint and
    // bottom bar are the calendar's to switch.
    if (Builder* builder = Builder::Instance) {
        // Each reference is handed over only if it was found; otherwise Builder keeps whatever it
        // already holds.
        if (calendarText) builder->calendarText = calendarText;
        if (engine::Text* date = FindText("calendarGameTime")) builder->calendarGameTime = date;
        if (GameObject* glint = FindPath("flowingLight")) builder->flowingLight = glint;
        if (GameObject* bar = FindPath("boardBottom")) builder->bottom = bar;
    }
}

void Calendar::WireButtons() {
    // A null object is passed over quietly, since FindPaths has reported it; an object without a
    // button gets its own warning.
    auto wire = [](GameObject* object, const char* name, std::function<void()> handler) {
        auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
        if (!button) {
            if (object) Log::Warning(std::string("Calendar: the object for ") + name + " has no button");
            return;
        }
        button->onClick.AddListener(std::move(handler));
    };
    wire(At(btn, 0), "HomeBtn", [this] { HomeBtn(); });
    wire(At(btn, 1), "CalendarBtn", [this] { CalendarBtn(); });
    wire(At(btnLR, 0), "Switch_L", [this] { Switch_L(); });
    wire(At(btnLR, 1), "Switch_R", [this] { Switch_R(); });
    wire(calendarPlay, "CalendarPlay", [this] { CalendarPlay(); });
    wire(defeatRestart, "DefeatRestart", [this] { DefeatRestart(); });
    wire(returnCalendar, "CalendarFailReturn", [this] { CalendarFailReturn(); });
    wire(returnCalendar_Success, "CalendarSuccessReturn", [this] { CalendarSuccessReturn(); });
    wire(collectBtn, "Collect", [this] { Collect(); });
    wire(collectReturnBtn, "CollectReturn", [this] { CollectReturn(); });
    wire(settleJumpCalendar, "JumpCalendar", [this] { JumpCalendar(); });
}

// ---- lifecycle --------------------------------------------------------------------------------------

void Calendar::Awake() {
    ComponentEx::Awake();
    Instance = this;
    // The references come first because WireButtons attaches its handlers to the objects found
    // here.
    FindReferences();
    WireButtons();
}

void Calendar::Start() {
    // The cur fields are what the grid, Focus and CalendarPlay compare against to tell past from
    // future, so they must be filled before CalendarGenerate runs.
    const engine::DateTime today = Clock::Now();
    year = curYear = today.year;
    month = curMonth = today.month;
    day = curDay = today.day;
    CalendarGenerate(year, month);
    // Building the month selected today, but no day has been chosen yet: until one is, the endless game's
    // per-day counters read day 0.
    totalLevel = 0;
    // The yearly table is drawn once and kept in Prefs. Drawing it again would overwrite the
    // levels that StartDay pins for the first two days played.
    if (Prefs::GetInt("CalendarInit") == 0) {
        CalendarLevel();
        Prefs::SetInt("CalendarInit", 1);
    }
    isAccount = false;
    SetActive(ChildAt(At(btn, 0), 1), true);
    SetActive(ChildAt(At(btn, 1), 1), false);
    if (Builder* builder = Builder::Instance) builder->StarInitialAdaptive();
    started_ = true;
}

void Calendar::OnDestroy() {
    // Clears the pointer only while it still refers to this calendar, so one that has since
    // registered itself in Awake is not lost.
    if (Instance == this) Instance = nullptr;
    ComponentEx::OnDestroy();
}

// ---- the level of every day -------------------------------------------------------------------------

void Calendar::CalendarLevel() {
    // The day number of 31 December is the length of the year, 365 or 366. The days are then dealt
    // levels in blocks of count: each block is a fresh shuffle of all levels, so none repeats
    // within a block. With 100 levels, days 1 to 100 all differ and day 101 opens a new shuffle.
    thisYear = Clock::DayOfYear(curYear, 12, 31);
    const LevelManager* levels = LevelManager::Instance;
    const int count = levels ? static_cast<int>(levels->asscalendar.size()) : 0;
    if (count <= 0) {
        Log::Error("Calendar: there are no calendar level files; every day plays level 1");
        return;
    }
    // A stream of its own, seeded by the day of the first start: drawing 366 numbers from the game's
    // source would change every deal that follows.
    std::minstd_rand draw(static_cast<std::uint32_t>(curYear * 10000 + curMonth * 100 + curDay));
    std::vector<int> list;
    int a = 0;
    for (int i = 0; i < thisYear; ++i) {
        // Starts a new block with the list back in order. This also returns a to 0 before it can
        // reach count, which keeps the divisor count - a below from becoming zero.
        if (i % count == 0) {
            list.resize(static_cast<std::size_t>(count));
            for (int k = 0; k < count; ++k) list[static_cast<std::size_t>(k)] = k;
            a = 0;
        }
        // One step of a Fisher-Yates shuffle: b falls between a and count - 1, and the swap fixes
        // place a. With count 5 and a at 3, the remainder is 0 or 1, so b is 3 or 4.
        const int b = a + static_cast<int>(draw() % static_cast<std::uint32_t>(count - a));
        std::swap(list[static_cast<std::size_t>(a)], list[static_cast<std::size_t>(b)]);
        // Days are numbered from 1 but levels are stored from 0; StartDay and State add the 1 when
        // they read the level.
        Prefs::SetInt("CalendarLevel" + Number(i + 1), list[static_cast<std::size_t>(a)]);
        ++a;
    }
}

// ---- the month grid ---------------------------------------------------------------------------------

std::string Calendar::DateKey(int y, int m, int d) { return Number(y) + ":" + Number(m) + ":" + Number(d); }

std::string Calendar::ChallengeDate() const { return DateKey(year, month, day); }

// The date is written without leading zeros, so 5 March 2024 is looked up as
// "CalendarSwitch2024:3:5". Saved wins depend on this exact form; changing DateKey would make them
// unreadable.
bool Calendar::IsWon(int y, int m, int d) { return Prefs::GetInt("CalendarSwitch" + DateKey(y, m, d)) == 1; }

int Calendar::TrophyTier(int won, int days) {
    // The full month is tested first, as it would also pass the tests below. In a 30-day month 1
    // to 14 wins give copper, 15 to 29 silver and 30 gold. The check on days keeps 0 of 0 from
    // counting as a full month.
    if (days > 0 && won == days) return 3;
    if (won > 14) return 2;
    if (won >= 1) return 1;
    return 0;
}

void Calendar::CalendarGenerate(int y, int m) {
    // 1.
    if (_dateParent) {
        // The children are copied into a list first, because destroying a cell changes the very
        // collection being walked.
        std::vector<GameObject*> old;
        for (const auto& child : _dateParent->transform().children()) old.push_back(child.get());
        // At once: the new cells take their places in the same frame, and a later look-up must not
        // find a cell of the month before.
        for (GameObject* cell : old) engine::DestroyImmediate(cell);
    }
    if (_dateTitle) _dateTitle->text = MonthYear(y, m);
    // Both pointers referred to images on the cells just destroyed. Focus fades curBtnImg before
    // choosing a new one, so it must not find the old pointer.
    curBtnImg = nullptr;
    lastBtnImg = nullptr;
    // 2.
    const int n = Clock::DaysInMonth(y, m);
    // a is the column of the next cell, starting at the weekday of the 1st, and b is its row. If
    // the 1st has weekday 3, days 1 to 4 fill columns 3 to 6 and day 5 opens row 1 at column 0.
    int a = Clock::DayOfWeek(y, m, 1);
    int b = 0;
    const engine::GameObject* templ = engine::Resources::LoadTemplate(dayTemplate_);
    if (!templ) Log::Error("Calendar: no day cell template at '" + dayTemplate_ + "'; the month shows no days");
    // 3.
    const bool pastMonth = y < curYear || (y == curYear && m < curMonth);
    for (int d = 1; d <= n && templ && _dateParent; ++d) {
        GameObject* cell = engine::Instantiate(*templ, &_dateParent->transform());
        // Named by its date, so that a cell can be found by its path.
        cell->SetName("Day" + Number(d));
        cell->transform().SetLocalScale({1, 1, 1});
        // With the default intervals of 90 and 50, column 0 sits at x -270, column 6 at 270, and
        // each row lies 50 lower. State works the column and row back out of these positions, so
        // the two must change together.
        cell->transform().SetLocalPosition({interval_LR * static_cast<float>(a) + kFirstColumnX,
                                            -interval_TB * static_cast<float>(b), 0});
        Day* cellDay = cell->GetComponent<Day>();
        engine::Text* number = cellDay ? cellDay->Number() : nullptr;
        if (number) {
            number->text = Number(d);
            // Two-digit numbers are centred by eye: their first digit is narrower than the second.
            const float shift = (d == 10 || (d >= 12 && d <= 19)) ? -3.0f : d == 11 ? -1.0f : 0.0f;
            engine::Vector3 at = number->transform().localPosition();
            at.x = shift;
            number->transform().SetLocalPosition(at);
        }
        GameObject* done = cellDay ? cellDay->DoneMark() : nullptr;
        const bool won = IsWon(y, m, d);
        // A won day shows its done mark in place of its number, never both.
        SetActive(done, won);
        if (number) number->gameObject().SetActive(!won);
        // Every cell starts without a highlight; Focus then lights the chosen one.
        SetAlpha(cellDay ? cellDay->Highlight() : nullptr, 0);
        // A past month has no locked days. In the current month the days after today lose their
        // button and are faded: with today the 10th, that is from the 11th on. CalendarPlay checks
        // the date again by itself.
        if (!pastMonth && d > curDay) {
            GameObject* button = ChildAt(cell, 0);
            if (auto* clickable = button ? button->GetComponent<engine::Button>() : nullptr) clickable->interactable = false;
            if (number) {
                // Top and bottom of the gradient get the same colour, which makes the number a
                // single flat tone.
                const engine::Color future{kFutureRed, kFutureGreen, kFutureBlue, 1};
                number->gradient.top = future;
                number->gradient.bottom = future;
                number->outline.enabled = false;
                // Faded with its cell, so that a day to come reads as not yet open.
                number->SetColor({1, 1, 1, kFutureFade});
            }
            SetAlpha(ImageOf(cell), kFutureFade);
        }
        // Focus waits for the last cell because it finds its choice among the finished cells
        // through DayCell. The argument tells it whether to begin at today or at the end of the
        // month.
        if (d == n) Focus(m == curMonth && y == curYear);
        // The row has to advance while a is still 6, before the next line wraps the column to 0.
        if (a == 6) ++b;
        a = a == 6 ? 0 : a + 1;
    }
    // 4.
    GameObject* previous = At(btnLR, 0);
    GameObject* next = At(btnLR, 1);
    // January hides the arrow back, so browsing stays within the year. Its forward arrow is hidden
    // only when January is itself the current month; in the later months, only a past one offers
    // the way forward.
    if (m == 1) {
        SetActive(previous, false);
        SetActive(next, curMonth != 1 || y < curYear);
    } else if (pastMonth) {
        SetActive(previous, true);
        SetActive(next, true);
    } else {
        SetActive(previous, true);
        SetActive(next, false);
    }
    // 5.
    const int w = Prefs::GetInt("CalendarBar" + Number(y) + ":" + Number(m));
    ShowProgress(w, n);
    // 6.
    ShowTrophy(TrophyTier(w, n));
}

void Calendar::ShowProgress(int won, int days) {
    // The guard avoids dividing by zero, and the casts keep the fraction: 15 of 30 gives 0.5,
    // where whole numbers would give 0.
    if (slider && days > 0) slider->SetValue(static_cast<float>(won) / static_cast<float>(days));
    if (totalText) totalText->text = Number(won) + "/" + Number(days);
    if (finallyText) finallyText->text = Number(days);
}

const char* Calendar::TierFolder(int tier) {
    switch (tier) {
        case 1: return "Copper";
        case 2: return "Silver";
        case 3: return "Gold";
        default: return "Sketch";
    }
}

void Calendar::SetTrophyMaterials(int tier, int m) {
    const std::string folder = TierFolder(tier);
    // The sketch has no lit variant, so tier 0 uses one folder for both materials. Tier 2 in May
    // gives "UI/Calendar/Silver/5" and "UI/Calendar/Silver_Light/5".
    const std::string light = tier == 0 ? folder : folder + "_Light";
    if (engine::Material* first = trophyImg.size() > 0 ? trophyImg[0] : nullptr) first->icon = "UI/Calendar/" + folder + "/" + Number(m);
    if (engine::Material* second = trophyImg.size() > 1 ? trophyImg[1] : nullptr) second->icon = "UI/Calendar/" + light + "/" + Number(m);
}

void Calendar::ShowTrophy(int tier) {
    // Reads the member month, as Focus reads year and month, and not the arguments of
    // CalendarGenerate. Callers must therefore set the members to the month being drawn before
    // generating it.
    SetTrophyMaterials(tier, month);
    PlaceGlint(tier != 0);
    if (calendarTrophy) calendarTrophy->SetSprite("UI/Calendar/" + std::string(TierFolder(tier)) + "/" + Number(month));
    ShowTierMarkers(tier);
}

void Calendar::PlaceGlint(bool shown) {
    // The glint is reached through Builder, which received it in FindReferences; without a Builder
    // or a glint there is nothing to place.
    Builder* builder = Builder::Instance;
    GameObject* glint = builder ? builder->flowingLight : nullptr;
    if (!glint) return;
    glint->transform().SetLocalPosition(GlintPlace(month));
    glint->SetActive(shown);
    PlayParticles(glint, shown);
}

void Calendar::ShowTierMarkers(int reached) {
    // Marker t stands for tier t + 1, so reached 2 lights markers 0 and 1 and leaves 2 unlit. A
    // reached marker shows its child 2 and hides child 1, an unreached one the reverse. Heights
    // and opacities are all set on each call, so the earlier state of the marker does not matter.
    for (int t = 0; t < static_cast<int>(boxs.size()); ++t) {
        GameObject* marker = boxs[static_cast<std::size_t>(t)];
        GameObject* picture = ChildAt(marker, 1);
        GameObject* image = ChildAt(marker, 2);
        SetLocalY(image, 27);
        if (t < reached) {
            SetAlpha(image, 1);
            SetLocalY(picture, 9.1f);
            SetAlpha(picture, 0);
        } else {
            SetAlpha(image, 0);
            SetLocalY(picture, 32.1f);
            SetAlpha(picture, 1);
        }
    }
}

GameObject* Calendar::DayCell(int d) const {
    // Cells are created in day order under an emptied parent, so day d is child d - 1. A day the
    // grid lacks, such as 31 in a 30-day month, gives null.
    if (!_dateParent || d < 1 || d > _dateParent->transform().childCount()) return nullptr;
    return ChildAt(_dateParent, d - 1);
}

// ---- the choice of the day --------------------------------------------------------------------------

void Calendar::Focus(bool boo) {
    if (curBtnImg) SetAlpha(curBtnImg, 0);
    lastBtnImg = curBtnImg;
    const int last = Clock::DaysInMonth(year, month);
    // The search runs backwards from today, or from the month's last day, to the latest day not
    // yet won. With today the 10th and days 9 and 10 won, it picks the 8th; if all ten are won, it
    // stays on the 10th.
    const int s = boo ? std::min(curDay, last) : last;
    int chosen = s;
    for (int d = s; d >= 1; --d)
        if (!IsWon(year, month, d)) {
            chosen = d;
            break;
        }
    GameObject* cell = DayCell(chosen);
    Day* cellDay = cell ? cell->GetComponent<Day>() : nullptr;
    curBtnImg = cellDay ? cellDay->Highlight() : nullptr;
    SetAlpha(curBtnImg, 1);
    day = chosen;
    // The day number depends on leap years: 1 March is 60 in a common year and 61 in a leap year.
    // The score and level keys are built from it.
    totalLevel = Clock::DayOfYear(year, month, day);
}

void Calendar::SelectDay(engine::Image* highlight, int number) {
    // Tapping the cell that is already selected must not put out its own highlight, hence the
    // comparison.
    if (curBtnImg && curBtnImg != highlight) SetAlpha(curBtnImg, 0);
    lastBtnImg = curBtnImg;
    curBtnImg = highlight;
    SetAlpha(curBtnImg, 1);
    AudioManager::PlaySFX("block_tap");
    // day and totalLevel have to move together: the won marks are keyed by the date, while scores
    // and levels are keyed by the day number.
    day = number;
    totalLevel = Clock::DayOfYear(year, month, day);
}

// ---- browsing and the tabs --------------------------------------------------------------------------

void Calendar::Switch_L() {
    AudioManager::PlaySFX("block_tap");
    // CalendarGenerate hides this arrow in January. The members are changed before the grid is
    // drawn, since Focus and ShowTrophy read them.
    if (month == 1) {
        month = 12;
        --year;
    } else {
        --month;
    }
    CalendarGenerate(year, month);
}

void Calendar::Switch_R() {
    AudioManager::PlaySFX("block_tap");
    // There is no test against today here; the limit comes from CalendarGenerate, which hides this
    // arrow once the current month is shown.
    if (month == 12) {
        month = 1;
        ++year;
    } else {
        ++month;
    }
    CalendarGenerate(year, month);
}

void Calendar::HomeBtn() {
    AudioManager::PlaySFX("block_tap");
    // The page and the tab highlight are switched as a pair. CalendarBtn does the opposite, and
    // JumpCalendar repeats the steps of CalendarBtn.
    SetActive(At(panel, 0), true);
    SetActive(At(panel, 1), false);
    SetActive(ChildAt(At(btn, 0), 1), true);
    SetActive(ChildAt(At(btn, 1), 1), false);
    if (Builder* builder = Builder::Instance) builder->StartPanelAdapter();
}

void Calendar::CalendarBtn() {
    AudioManager::PlaySFX("block_tap");
    SetActive(At(panel, 0), false);
    SetActive(At(panel, 1), true);
    SetActive(ChildAt(At(btn, 0), 1), false);
    SetActive(ChildAt(At(btn, 1), 1), true);
    // Any win gives at least copper, so a count other than 0 is the same condition ShowTrophy uses
    // for the glint.
    PlaceGlint(Prefs::GetInt("CalendarBar" + Number(year) + ":" + Number(month)) != 0);
}

// ---- playing a day ----------------------------------------------------------------------------------

void Calendar::CalendarPlay() {
    // 1.
    if (!isPlay) return;
    Builder* builder = Builder::Instance;
    if (!builder) {
        Log::Error("Calendar: no Builder in the scene; the day cannot be played");
        return;
    }
    // Compares year, then month, then day. With today 10 March, 11 March is refused and 28
    // February is allowed. The test precedes every change of screen or mode, so a refusal leaves
    // all as it was.
    if (year > curYear || (year == curYear && (month > curMonth || (month == curMonth && day > curDay)))) {
        Log::Warning("Calendar: " + MonthDay(month, day) + " has not come yet; it cannot be played");
        return;
    }
    AudioManager::PlaySFX("block_tap");
    // 2.
    const int n = Clock::DayOfYear(year, month, day);
    // Start leaves this at 0 although a day is already selected, so it is set again here for a
    // player who starts without tapping a cell. TargetTest builds its score key from it.
    totalLevel = n;
    SetActive(calendarPanel, false);
    SetActive(commonPanel, true);
    SetActive(specialArea, true);
    SetActive(bottom, false);
    // The mode and the two score keys must be in place before StartDay, which resets the scores
    // under these names. Day 60 uses "Score60" and "BestScore60".
    builder->mode = Mode::Calendar;
    builder->scoretext = "Score" + Number(n);
    builder->bestscoretext = "BestScore" + Number(n);
    // Comes before the scores are shown: a fresh start sets them to 0, while a resumed day keeps
    // its saved ones.
    StartDay(n);
    // 6.
    ShowScore(Prefs::GetInt(builder->scoretext));
    if (builder->bestscore) builder->bestscore->text = Number(Prefs::GetInt(builder->bestscoretext));
    if (BlockControl* control = BlockControl::Instance) {
        control->isuse = true;
        control->isoperation = true;
    }
    isAccount = false;
    // Rearms TargetTest, which lets a day be won only while this is 0.
    Prefs::SetInt("CalendarChallenge", 0);
    ShowObj(0, false);
    ShowObj(1, false);
    ShowObj(2, true);
    if (builder->coin) builder->coin->text = Number(Prefs::GetInt("Coin"));
    builder->RotaterCoin();
    ShowGameTitle(0, false);
    ShowGameTitle(1, true);
    if (builder->calendarGameTime) builder->calendarGameTime->text = MonthDay(month, day);
    // The flag in Prefs limits this record to the first day ever entered, not one per visit.
    if (Prefs::GetInt("EnterDailyPlayer") == 0) {
        SendRecord(RecordItem::EnterDailyPlayer);
        Prefs::SetInt("EnterDailyPlayer", 1);
    }
    ShowObj(3, true);
    if (Setting* setting = Setting::Instance) setting->CalendarPanel();
}

void Calendar::StartDay(int n) {
    Builder* builder = Builder::Instance;
    // This flag decides the path. At 1 with the day not yet won, the board is resumed; otherwise
    // it is laid out fresh, so a won day can be replayed from a score of 0.
    const std::string first = "First" + Number(n);
    const bool won = IsWon(year, month, day);
    for (int slot = 0; slot < kTraySlots; ++slot) {
        SetActive(ChildAt(builder->blockbuilder, slot), true);
        SetActive(ChildAt(builder->shadebuilder, slot), true);
    }
    // 3.
    if (Prefs::GetInt(first) == 1 && !won) {
        if (Prefs::GetInt("isFirst") != 0) {
            builder->Normal();
        } else {
            // The endless game has never been laid out: Normal would deal it a first tray instead of
            // bringing the day back.
            for (std::size_t i = 0; i < builder->modetotal.size(); ++i) SetActive(builder->modetotal[i], i == 1);
            builder->StarInitialAdaptive();
            builder->RotaterCoin();
            builder->StartSequence(builder->CalendarMistakeFirst());
        }
        // Leaving here skips the score reset below, which is what lets a resumed day carry on from
        // its saved score.
        return;
    }
    // 4.
    Prefs::SetInt(builder->scoretext, 0);
    Prefs::SetInt(builder->bestscoretext, 0);
    // Only a day never laid out before gets this setup; replaying a won day keeps its level.
    if (Prefs::GetInt(first) == 0) {
        Prefs::SetInt("FirstCurLevel" + Number(n), 1);
        // The first two different days played get fixed levels in place of the drawn ones. If day
        // 60 is first, it stores 0 and plays level 1, and Fixation becomes 1. If day 61 follows,
        // it stores 1 and plays level 2, and Fixation becomes 2. From then on this block is
        // skipped and days keep their drawn level.
        if (Prefs::GetInt("Fixation") != 2) {
            if (Prefs::GetInt("FirstFixation") == 0) {
                Prefs::SetInt("FirstFixation", 1);
                Prefs::SetInt("CalendarLevel" + Number(n), 0);
                Prefs::SetInt("Fixation", Prefs::GetInt("Fixation") + 1);
                Prefs::SetInt("FixationDay", n);
            } else if (n != Prefs::GetInt("FixationDay")) {
                Prefs::SetInt("FirstFixation", 2);
                Prefs::SetInt("CalendarLevel" + Number(n), 1);
                Prefs::SetInt("Fixation", Prefs::GetInt("Fixation") + 1);
            }
        }
    }
    // 5.
    for (std::size_t i = 0; i < builder->modetotal.size(); ++i) SetActive(builder->modetotal[i], i == 1);
    // Reads the level only after the block above may have replaced it, and adds 1 because levels
    // are stored from 0.
    if (Setting* setting = Setting::Instance) setting->ReadModeCalendar(Prefs::GetInt("CalendarLevel" + Number(n)) + 1);
    // From now on the day counts as begun, so the next visit resumes it unless it has been won.
    Prefs::SetInt(first, 1);
}

// ---- what the board's sequences ask of the day --------------------------------------------------------

void Calendar::TargetTest() {
    Builder* builder = Builder::Instance;
    if (!builder || builder->mode != Mode::Calendar) return;
    // The score is read from Prefs, so it must be saved before this test is called. With a target
    // of 800, 799 goes on playing and 800 wins.
    if (Prefs::GetInt("Score" + Number(totalLevel)) < targetScore) return;
    if (Prefs::GetInt("CalendarChallenge") != 0) return;
    // Set before the success begins, so that further scoring on the same board cannot start it a
    // second time.
    Prefs::SetInt("CalendarChallenge", 1);
    CalendarSuccess();
}

void Calendar::ShowScore(int score) {
    if (calendarText) calendarText->text = Number(score);
}

void Calendar::ShowObj(int index, bool shown) { SetActive(At(obj, index), shown); }

void Calendar::ShowGameTitle(int index, bool shown) { SetActive(At(gameTitle, index), shown); }

bool Calendar::GameTitleShown(int index) const {
    // Without its titles in the scene the endless game's title counts as shown, the day's as hidden.
    GameObject* title = At(gameTitle, index);
    return title ? title->activeSelf() : index == 0;
}

void Calendar::ShowBottom(bool shown) { SetActive(bottom, shown); }

// ---- the way in from the settlement -----------------------------------------------------------------

void Calendar::JumpCalendar() {
    Builder* builder = Builder::Instance;
    Setting* setting = Setting::Instance;
    if (!builder || !setting) return;
    AudioManager::PlaySFX("block_tap");
    // Without a day number this is the endless game's own score; the calendar's scores always
    // carry one.
    const int score = Prefs::GetInt("Score");
    if (builder->unlockScore) builder->unlockScore->text = Number(score) + "/1000";
    if (score > Prefs::GetInt("BestScore")) Prefs::SetInt("BestScore", score);
    builder->StartPanelAdapter();
    SetActive(At(panel, 0), false);
    SetActive(At(panel, 1), true);
    SetActive(ChildAt(At(btn, 0), 1), false);
    SetActive(ChildAt(At(btn, 1), 1), true);
    // Shared by both ways out below. Setting is looked up again inside because the call may come
    // later, from the advertisement's callback.
    auto leave = [this] {
        if (Setting* screens = Setting::Instance) screens->LeaveSettlement();
        ReturnCalendar();
    };
    // The first jump ever goes straight to the calendar, as does any jump while fullscreenAD is
    // not 0. Only the remaining ones try an advertisement first.
    if (setting->fullscreenAD != 0 || Prefs::GetInt("FisrtJump") != 1) {
        Prefs::SetInt("FisrtJump", 1);
        leave();
    } else {
        setting->LoadAD([leave](bool shown) {
            // leave runs whether or not an advertisement was available, so a failed load still
            // takes the player to the calendar.
            if (shown) {
                if (Setting* screens = Setting::Instance) screens->isShowRewardedVideo = true;
                Util::Instance().ShowInterstitial({}, {});
                if (Setting* screens = Setting::Instance) screens->FullScreenADClass();
            }
            leave();
        });
    }
    Prefs::SetInt("Afresh", 1);
}

// ---- the state dump ---------------------------------------------------------------------------------

nlohmann::ordered_json Calendar::State() const {
    nlohmann::ordered_json state;
    state["year"] = year;
    state["month"] = month;
    state["day"] = day;
    state["totalLevel"] = totalLevel;
    state["target"] = targetScore;
    state["today"] = {{"year", curYear}, {"month", curMonth}, {"day", curDay}};
    // Until Start has read the clock the year is 0; the checks on it here and below keep the dump
    // from asking about a date that does not exist.
    state["won"] = year > 0 && IsWon(year, month, day);
    // Shows the level as played, counted from 1; 0 means that no day has been chosen.
    state["level"] = totalLevel > 0 ? Prefs::GetInt("CalendarLevel" + Number(totalLevel)) + 1 : 0;
    state["title"] = _dateTitle ? _dateTitle->text : "";
    const int days = year > 0 ? Clock::DaysInMonth(year, month) : 0;
    const int w = year > 0 ? Prefs::GetInt("CalendarBar" + Number(year) + ":" + Number(month)) : 0;
    state["monthWon"] = w;
    static const char* const kTiers[] = {"none", "copper", "silver", "gold"};
    state["trophy"] = kTiers[TrophyTier(w, days)];
    // The page counts as open only if its parents are active too, unlike the arrows below, which
    // report just their own switch.
    state["page"] = At(panel, 1) && At(panel, 1)->activeInHierarchy();
    state["isPlay"] = isPlay;
    state["previous"] = At(btnLR, 0) && At(btnLR, 0)->activeSelf();
    state["next"] = At(btnLR, 1) && At(btnLR, 1)->activeSelf();
    nlohmann::ordered_json grid = nlohmann::ordered_json::array();
    for (int d = 1; _dateParent && d <= _dateParent->transform().childCount(); ++d) {
        GameObject* cell = DayCell(d);
        const Day* cellDay = cell ? cell->GetComponent<Day>() : nullptr;
        GameObject* button = ChildAt(cell, 0);
        const auto* clickable = button ? button->GetComponent<engine::Button>() : nullptr;
        const engine::Vector3 at = cell ? cell->transform().localPosition() : engine::Vector3{};
        const engine::Image* highlight = cellDay ? cellDay->Highlight() : nullptr;
        // Column and row are recovered from the cell's position, and the added 0.5 rounds to the
        // nearest whole number. At x -90 with an interval of 90, (-90 + 270) / 90 + 0.5 is 2.5,
        // which is cut to column 2. A cell without a button is reported as locked.
        grid.push_back({{"day", d},
                        {"column", static_cast<int>((at.x - kFirstColumnX) / interval_LR + 0.5f)},
                        {"row", static_cast<int>(-at.y / interval_TB + 0.5f)},
                        {"won", year > 0 && IsWon(year, month, d)},
                        {"done", cellDay && cellDay->DoneMark() && cellDay->DoneMark()->activeSelf()},
                        {"locked", !clickable || !clickable->interactable},
                        {"selected", highlight && highlight->color.a > 0.5f}});
    }
    state["grid"] = grid;
    ResultState(state);
    return state;
}
