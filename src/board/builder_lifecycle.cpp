// The board controller's lifecycle: scene values and references, the tall-screen layout, the start-up of
// the game screen, the developer keys of a hardware keyboard and the play statistics of a quit.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/builder.h"
#include "board/seams.h"
#include "framework/util/config.h"
#include "modes/challenge_info.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/screen.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "screens/setting.h"
#include "services/feedback/feed_back.h"
#include "services/telemetry/game_analytics.h"

using engine::GameObject;
using engine::Input;
using engine::KeyCode;
using engine::Log;
using engine::Prefs;
using engine::Vector3;

namespace {

// An exact 2:1 screen counts as tall: 1080 by 2160 passes, 1080 by 2159 does not. Awake picks the
// layout and Start picks the drag constants by this same test, so the two must keep sharing it.
bool TallScreen() { return engine::Screen::height() >= 2 * engine::Screen::width(); }

void SetLocal(GameObject* object, Vector3 p) {
    if (object) object->transform().SetLocalPosition(p);
}

// The move is relative, so a second call shifts the object again, while SetLocal and ScaleLocal
// can be repeated without harm.
void MoveLocal(GameObject* object, Vector3 by) {
    if (object) object->transform().SetLocalPosition(object->transform().localPosition() + by);
}

void MoveWorldUp(GameObject* object, float by) {
    if (object) object->transform().SetPosition(object->transform().position() + Vector3{0, by, 0});
}

void ScaleLocal(GameObject* object, Vector3 s) {
    if (object) object->transform().SetLocalScale(s);
}

// An index past the end gives null, which the helpers above accept, so a scene may list fewer
// objects than the layout knows.
GameObject* At(const std::vector<GameObject*>& list, std::size_t index) {
    return index < list.size() ? list[index] : nullptr;
}

int DecimalDigits(int value) {
    int digits = 1;
    // The value is widened before it is negated, because the lowest int has no positive
    // counterpart. Zero never enters the loop and counts as one digit; 1234 is divided three times
    // and gives 4.
    for (long long v = value < 0 ? -static_cast<long long>(value) : value; v >= 10; v /= 10) ++digits;
    return digits;
}

// The exit stages of the first three quits are kept under "ThreeExitTiming" + 0, 1 and 2.
constexpr int kExitTimingsKept = 3;

void Send(RecordItem item, const std::string& value) { GameAnalytics::Instance().SendAnalyticsString(item, value); }

// The tutorial step is 0, 1 or 3 (3: done). Any other stored value would leave the board waiting for a
// step that does not exist: it is read as the nearest step and stored so (2, a step the game does not
// have, as the last one, so its reward is not lost).
void ReadGuidanceStep() {
    const int stored = Prefs::GetInt("Guidance");
    // The clamp handles values outside the range, so -4 becomes 0 and 7 becomes 3. A stored 2
    // passes through it unchanged and is turned into 1 by the next line.
    int step = std::clamp(stored, 0, 3);
    if (step == 2) step = 1;
    if (step != stored) {
        Log::Warning("Builder: the stored tutorial step " + std::to_string(stored) + " is not 0, 1 or 3; reading it as " +
                     std::to_string(step));
        Prefs::SetInt("Guidance", step);
    }
    // A store that ended the tutorial without its finish flag (an older build stored the two a second
    // apart) would keep the challenges locked for good.
    if (step == 3 && Prefs::GetInt("GuideFinish") != 1) {
        Log::Info("Builder: the tutorial is over but its finish was not stored; storing it now");
        Prefs::SetInt("GuideFinish", 1);
    }
}

}  // namespace

// --- scene values and references ---

void Builder::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "zoom", zoom);
    engine::ReadField(values, "scoretext", scoretext);
    engine::ReadField(values, "bestscoretext", bestscoretext);
    // The key lookups and the loop below need an object; with any other JSON value the path table
    // is left as it was.
    if (!values.is_object()) return;
    ReadCondition(values);
    ReadDailyValues(values);
    for (const auto& [key, value] : values.items()) {
        // These keys hold plain values rather than scene paths, so they stay out of the table that
        // FindPath and FindPaths search.
        if (key == "type" || key == "scoretext" || key == "bestscoretext" || key == "condition" || key == "movepath") continue;
        if (value.is_string()) {
            paths_[key] = {value.get<std::string>()};
        } else if (value.is_array()) {
            std::vector<std::string> list;
            // An entry that is not a string is kept as an empty path instead of being dropped,
            // because callers pick objects by position and a dropped entry would shift all that
            // follow it.
            for (const auto& entry : value) list.push_back(entry.is_string() ? entry.get<std::string>() : "");
            paths_[key] = std::move(list);
        }
    }
}

// Null can mean an unknown key, an empty list or a first path that finds no object. The whole list
// is resolved on the way, so later paths that are missing are logged too.
GameObject* Builder::FindPath(const std::string& key) const {
    auto list = FindPaths(key);
    return list.empty() ? nullptr : list.front();
}

std::vector<GameObject*> Builder::FindPaths(const std::string& key) const {
    std::vector<GameObject*> found;
    // The scene is the one place that says where the board's objects are.
    auto given = paths_.find(key);
    if (given == paths_.end()) return found;
    engine::World* world = gameObject().world();
    for (const std::string& path : given->second) {
        // An empty path gives a null entry without a warning, while a path that finds nothing
        // gives null with one. Either way the result is as long as the list in the scene, and
        // callers must check each entry.
        GameObject* object = path.empty() || !world ? nullptr : world->Find(path);
        if (!object && !path.empty()) Log::Warning("Builder: no object at '" + path + "' for " + key);
        found.push_back(object);
    }
    return found;
}

engine::Text* Builder::FindText(const std::string& key) const {
    GameObject* object = FindPath(key);
    return object ? object->GetComponent<engine::Text>() : nullptr;
}

void Builder::FindReferences() {
    gridall = FindPath("gridall");
    blockbuilder = FindPath("blockbuilder");
    box = FindPath("box");
    underblockcycle = FindPath("underblockcycle");
    rotaterbuilder = FindPath("rotaterbuilder");
    shadebuilder = FindPath("shadebuilder");
    block_shade = FindPath("block_shade");
    boombuilder = FindPath("boombuilder");
    // This list is filled by appending, so it is emptied first; otherwise a second call would
    // double it.
    cameras.clear();
    // An object without a Camera still takes its place as null, since ApplyTallLayout addresses
    // the cameras by index.
    for (GameObject* object : FindPaths("cameras")) cameras.push_back(object ? object->GetComponent<engine::Camera>() : nullptr);
    modetotal = FindPaths("modetotal");
    nearobj = FindPaths("nearobj");
    startLoading = FindPath("startLoading");
    skipGuidance = FindPath("skipGuidance");
    challengebtn = FindPath("challengebtn");
    startchallengebtn = FindPath("startchallengebtn");
    startchallengebtnUnlock = FindPath("startchallengebtnUnlock");
    unlockScore = FindText("unlockScore");
    score = FindText("score");
    bestscore = FindText("bestscore");
    calendarText = FindText("calendarText");
    coin = FindText("coin");
    prop = FindPath("prop");
    coingroove = FindPath("coingroove");
    greatemploy = FindPath("greatemploy");
    shake = FindPath("shake");
    clearTheScreen = FindPath("clearTheScreen");
    lihua = FindPath("lihua");
    levelUp = FindPath("levelUp");
    boardlibrary = FindPath("boardlibrary");
    boardemploy = FindPath("boardemploy");
    challengetitle = FindText("challengetitle");
    challengelevel.clear();
    // Null entries keep each card at the position it has in the scene's list.
    for (GameObject* card : FindPaths("challengelevel")) challengelevel.push_back(card ? card->GetComponent<ChallengeInfo>() : nullptr);
}

void Builder::ReadCondition(const nlohmann::json& values) {
    auto given = values.find("condition");
    // Without the key, the totals already in the list stay in force.
    if (given == values.end()) return;
    // Clearing comes before the type check, so a malformed value leaves an empty list and not the
    // earlier totals.
    condition.clear();
    if (!given->is_array()) {
        Log::Warning("Builder: \"condition\" is not a list of star totals; every card stays locked");
        return;
    }
    for (const auto& stars : *given) {
        if (stars.is_number_integer()) {
            condition.push_back(stars.get<int>());
        } else {
            // A card without its own total never unlocks rather than unlocking by accident.
            Log::Warning("Builder: a \"condition\" entry is not a whole number; that card stays locked");
            condition.push_back(std::numeric_limits<int>::max());
        }
    }
}

// --- creation ---

void Builder::Awake() {
    ComponentEx::Awake();
    FeedBack::Instance().Init(nuvel::Config::ID());
    Input::SetMultiTouchEnabled(false);
    // The lookups must come before the tall layout, the button wiring and the locked look, all of
    // which work on the pointers found here and quietly skip null ones.
    FindReferences();
    FindLevelReferences();
    FindDailyReferences();
    FindLooks();
    if (TallScreen()) ApplyTallLayout();
    Instance = this;
    // The balance is zeroed on the first run alone; the stored flag keeps later starts from wiping
    // the player's coins.
    if (Prefs::GetInt("First") == 0) {
        Prefs::SetInt("Coin", 0);
        Prefs::SetInt("First", 1);
    }
    // This runs before Start, so Startup only ever meets a tutorial step of 0, 1 or 3.
    ReadGuidanceStep();
    // The box material's colour is copied now; if the material cannot be loaded, guidanceBoxLook
    // keeps the value it had.
    if (const engine::Material* boxLook = engine::Resources::LoadMaterial("Material/Box")) guidanceBoxLook = boxLook->color;
    WireChallengeButton();
    WireSkipGuidance();
    // The click listener is attached even while the challenges are locked. What holds touches back
    // is the image's raycastTarget, which ShowChallengeLocked turns off.
    if (Prefs::GetInt("UnLock") == 0) ShowChallengeLocked();
}

// This only goes from the open look to the locked one; an unlock has to reverse each of these
// changes itself. Each object is checked separately, so a scene that lacks one still gets the
// rest.
void Builder::ShowChallengeLocked() {
    if (challengebtn) {
        if (auto* image = challengebtn->GetComponent<engine::Image>()) {
            image->SetColor(engine::Color::white());
            image->raycastTarget = false;
        }
        if (challengebtn->transform().childCount() > 0) challengebtn->transform().GetChild(0)->gameObject().SetActive(false);
    }
    if (startchallengebtn) startchallengebtn->SetActive(false);
    if (startchallengebtnUnlock) startchallengebtnUnlock->SetActive(true);
}

void Builder::WireChallengeButton() {
    if (!challengebtn) return;
    auto* button = challengebtn->GetComponent<engine::Button>();
    if (!button) {
        Log::Warning("Builder: the challenge button '" + challengebtn->name() + "' has no Button; it opens nothing");
        return;
    }
    // Setting is looked up at the click and not here, so it does not matter whether its Awake has
    // run yet. The listener captures nothing and holds no pointer to this controller.
    button->onClick.AddListener([] {
        if (Setting::Instance) {
            Setting::Instance->PuzzleChallenge();
        } else {
            Log::Error("Builder: no Setting in the scene; the challenge page cannot open");
        }
    });
}

void Builder::ApplyTallLayout() {
    // A missing camera and an index past the end both come back as null, so each line below
    // applies or is skipped independently of the others.
    auto camera = [this](std::size_t i) { return i < cameras.size() ? cameras[i] : nullptr; };
    if (auto* c = camera(0)) c->orthographicSize = 11.92f;
    if (auto* c = camera(1)) c->fieldOfView = 48.8f;
    if (auto* c = camera(2)) c->fieldOfView = 48.8f;
    if (auto* c = camera(3)) c->fieldOfView = 44.0f;
    if (auto* c = camera(4)) c->orthographicSize = 11.92f;
    if (auto* c = camera(5)) c->fieldOfView = 1.4f;
    if (auto* c = camera(6)) c->fieldOfView = 1.32f;
    SetLocal(gridall, {0, 1.85f, 0.02f});
    if (GameObject* near = At(nearobj, 0)) {
        const Vector3 w = near->transform().position();
        SetLocal(near, {w.x, -0.47f, w.z});
    }
    if (GameObject* near = At(nearobj, 1)) {
        const Vector3 w = near->transform().position();
        SetLocal(near, {w.x, -7.21f, w.z});
    }
    // The slots' touch areas stay where the scene puts them: the pieces stand on their slot on every
    // screen shape, so a touch area moved below the slot would miss the piece it serves.
    Adaptive();
}

// The interface of the other screens for the tall layout; objects the scene does not name are skipped.
void Builder::Adaptive() {
    // Several steps here are relative moves or a scale by a factor, so the layout may be applied
    // just once per scene load. A second pass would push the adaptiveObjs another 115 down and
    // enlarge the trophy to 1.44 times its size.
    SetLocal(FindPath("calendarGameTime"), {200, -355, 0});
    // These places are world units for a star bar in the world; one on the canvas lays itself out and
    // moves down with the other adaptive objects instead.
    const auto starpos = FindPaths("starpos");
    if (GameObject* first = At(starpos, 0); first && !first->rectTransform()) {
        if (engine::Transform* parent = first->transform().parent()) parent->SetLocalPosition({0, -0.53f, 0.02f});
        SetLocal(first, {-1.54f, 8.51f, 0});
    }
    if (GameObject* third = At(starpos, 2); third && !third->rectTransform()) SetLocal(third, {4.32f, 8.51f, 0});
    for (GameObject* object : FindPaths("adaptiveObjs")) MoveLocal(object, {0, -115, 0});
    if (GameObject* trophy = FindPath("calendarTrophy")) {
        MoveLocal(trophy, {0, 50, 0});
        trophy->transform().SetLocalScale(trophy->transform().localScale() * 1.2f);
    }
    if (GameObject* effect = FindPath("trophyEffect")) {
        SetLocal(effect, {0, 414, 0});
        ScaleLocal(effect, {51.5f, 113, 70});
    }
    const auto start = FindPaths("startAdaptive");
    // The last entry moves down and those before it move up: three entries get 1.2, 1.2 and -0.5.
    // Adding an object at the end of the scene's list therefore changes the direction of the one
    // that was last. A single entry counts as the last.
    for (std::size_t i = 0; i < start.size(); ++i) MoveWorldUp(start[i], i + 1 == start.size() ? -0.5f : 1.2f);
    const auto calendar = FindPaths("calendarAdaptive");
    SetLocal(At(calendar, 0), {0, 479, 0});
    SetLocal(At(calendar, 1), {0, -20, 0});
    SetLocal(At(calendar, 2), {0, -211, 0});
    ScaleLocal(At(calendar, 2), {1.3f, 1.3f, 1.3f});
    SetLocal(At(calendar, 3), {0, 576, 0});
    SetLocal(At(calendar, 4), {251, 563, 0});
    SetLocal(At(calendar, 5), {0, 381, 0});
    // The child count is checked first because the child is dereferenced without a null test.
    if (GameObject* fifth = At(calendar, 5); fifth && fifth->transform().childCount() > 0)
        ScaleLocal(&fifth->transform().GetChild(0)->gameObject(), {1.3f, 1.3f, 1.3f});
    const auto common = FindPaths("commonAdaptive");
    // The lift grows with the position in the list: 0.2 for the first entry, 1.1 for the second,
    // 2.0 for the third. Reordering the list changes the layout.
    for (std::size_t i = 0; i < common.size(); ++i) MoveWorldUp(common[i], 0.2f + 0.9f * static_cast<float>(i));
    for (const char* key : {"calendarTitleApdaptive", "challengeApdaptive"})
        for (GameObject* object : FindPaths(key)) MoveWorldUp(object, 1.0f);
    for (GameObject* object : FindPaths("collectApdaptive")) MoveWorldUp(object, 0.5f);
    const auto account = FindPaths("calendarAccountApdaptive");
    const float accountUp[] = {2, 1.2f, 1.2f, 1.2f, 0.5f, 2};
    // The loop stops at the shorter of the two lists, so a seventh object would stay where the
    // scene puts it.
    for (std::size_t i = 0; i < account.size() && i < std::size(accountUp); ++i) MoveWorldUp(account[i], accountUp[i]);
    const auto welt = FindPaths("weltCoinPanel");
    SetLocal(At(welt, 0), {227, 568, 0});
    SetLocal(At(welt, 1), {227, 659, 0});
}

// --- first activation ---

void Builder::Start() {
    // Each start puts the exit stage back to "5", so a stage left over from the previous run
    // cannot be reported by RecordExitTiming at the next quit.
    Prefs::SetString("FirstExitTiming", "5");
    // The count is read before it is raised. The first start sees 0 and sends nothing, the second
    // sees 1 and sends the record, and later starts see 2 or more. Swapping this with the next
    // line would report the first start instead.
    if (Prefs::GetInt("LoginPlayer") == 1) Send(RecordItem::TwiceLoginPlayer, "");
    Prefs::SetInt("LoginPlayer", rules::SaturatingAdd(Prefs::GetInt("LoginPlayer"), 1));
    if (BlockControl::Instance) {
        BlockControl::Instance->SetDragConstants(TallScreen());
    } else {
        Log::Error("Builder: no BlockControl in the scene; pieces cannot be dragged");
    }
    GridBuilder();
    // Only the first mode object is left on, whatever state the scene saved for the others.
    for (std::size_t i = 0; i < modetotal.size(); ++i)
        if (modetotal[i]) modetotal[i]->SetActive(i == 0);
    if (box && box->transform().parent()) box->transform().parent()->gameObject().SetActive(false);
    // The sequence waits for the end of the frame before it does anything, so the remaining calls
    // of Start finish while the cover is still up.
    StartSequence(Startup());
    StartPanelAdapter();
    Award();
    if (unlockScore) unlockScore->text = std::to_string(Prefs::GetInt("Score")) + "/1000";
    // The tool panel is hidden at start, but RotaterFade returns at once when "InvokeRotator" is
    // 1, so a panel that was already revealed in an earlier run stays visible.
    RotaterFade(false);
}

engine::Sequence Builder::Startup() {
    // The cover stays over the first frame, while the board and the start screen are being laid out.
    co_await engine::EndOfFrame{};
    if (startLoading) startLoading->SetActive(false);
    // After ReadGuidanceStep this means step 3, a finished tutorial; the player then stays on the
    // start screen.
    if (Prefs::GetInt("Guidance") > 2) co_return;
    // An unfinished tutorial skips the start screen: the endless game opens on its first step.
    if (skipGuidance) skipGuidance->SetActive(true);
    if (Setting::Instance) {
        Setting::Instance->Continuebtn();
    } else {
        Log::Error("Builder: no Setting in the scene; the tutorial's game cannot open");
    }
}

void Builder::StartPanelAdapter() {
    const int best = Prefs::GetInt("BestScore");
    // Each digit after the first moves the image and the number 10 units left, which keeps them
    // 113 apart. A best score of 1234 has b = 3 and puts them at x = -50 and 63; a score of 0 has
    // b = 0 and puts them at -20 and 93.
    const float b = static_cast<float>(DecimalDigits(best) - 1);
    SetLocal(FindPath("startPanelScoreImg"), {-10 * b - 20, -63, 0});
    if (GameObject* text = FindPath("startPanelScore")) {
        SetLocal(text, {-10 * b + 93, -65, 0});
        if (auto* shown = text->GetComponent<engine::Text>()) shown->text = std::to_string(best);
    }
}

void Builder::StarInitialAdaptive() {
    const int stars = Prefs::GetInt("LastBarStar");
    const auto barstar = FindPaths("barstar");
    // Stars are only switched on here, never off, and a stored count above the length of the list
    // lights the whole list.
    for (int i = 0; i < stars && i < static_cast<int>(barstar.size()); ++i)
        if (barstar[static_cast<std::size_t>(i)]) barstar[static_cast<std::size_t>(i)]->SetActive(true);
    GameObject* slider = FindPath("awardbarslider");
    // The fill image is child 1, so the slider needs at least two children.
    if (!slider || slider->transform().childCount() < 2) return;
    auto* fill = slider->transform().GetChild(1)->gameObject().GetComponent<engine::Image>();
    if (!fill) return;
    // Only one or two stars set the fill; with any other count it keeps its present amount.
    if (stars == 1) fill->fillAmount = 0.38f;
    if (stars == 2) fill->fillAmount = 0.7f;
}

// --- every frame ---

void Builder::Update() { DeveloperKeys(); }

void Builder::DeveloperKeys() {
    if (Input::GetKeyDown(KeyCode::R)) {
        // HandleNotification answers this name by calling Award().
        nuvel::bus::Facade::getInstance().SendNotification("Award");
        if (blockbuilder && underblockcycle) {
            // Each pass takes the slot's first child, so the inner loop ends only because Recycle
            // moves the piece out of the slot. A Recycle that left it there, or put it off to a
            // later frame, would hang the game.
            for (const auto& slot : blockbuilder->transform().children()) {
                while (slot->transform().childCount() > 0) Recycle(&slot->transform().GetChild(0)->gameObject());
            }
        }
        BlockBuilder();
    }
    if (Input::GetKeyDown(KeyCode::A)) {
        Prefs::SetInt("BarStar", rules::SaturatingAdd(Prefs::GetInt("BarStar"), multiple));
        // The stars are added even while an award animation is running, but a second animation is
        // not started on top of it.
        if (!awarding) StartSequence(BarBoxAni());
    }
    if (Input::GetKeyDown(KeyCode::W)) ++multiple;
    if (Input::GetKeyDown(KeyCode::S)) --multiple;
    if (Input::GetKeyDown(KeyCode::C)) PlayClearTheScreenPanel();
    // Only the stored score changes; this line does not rewrite the "/1000" text that Start filled
    // in.
    if (Input::GetKeyDown(KeyCode::Alpha1)) Prefs::SetInt("Score", 1000);
}

// --- quitting ---

void Builder::OnApplicationQuit() {
    RecordExitTiming();
    RecordPlayTime();
}

void Builder::RecordExitTiming() {
    const std::string exitTiming = Prefs::GetString("FirstExitTiming", "5");
    // The single exit record goes out at the first quit only, and the flag is stored straight
    // after it. The list of three below has its own counter and does not depend on this flag.
    if (Prefs::GetInt("IsFirstExitTiming") == 0) {
        Send(RecordItem::FirstExitTiming, exitTiming);
        Prefs::SetInt("IsFirstExitTiming", 1);
    }
    int index = Prefs::GetInt("ThreeExitTimingIndex");
    if (index < 0) {
        // Only this controller counts the quits; a negative count can only come from a damaged store.
        Log::Warning("Builder: the stored quit count \"ThreeExitTimingIndex\" " + std::to_string(index) +
                     " is negative; counting from 0");
        index = 0;
    }
    // Once three quits are stored the count stays at 3 and nothing more is written or sent.
    if (index >= kExitTimingsKept) return;
    Prefs::SetString("ThreeExitTiming" + std::to_string(index), exitTiming);
    // This quit's stage was stored just above, so the third quit can read all three back. Stages
    // of "5", "5" and "5" are sent as "5 5 5".
    if (index == kExitTimingsKept - 1) {
        std::string joined;
        for (int i = 0; i < kExitTimingsKept; ++i)
            joined += (i > 0 ? " " : "") + Prefs::GetString("ThreeExitTiming" + std::to_string(i));
        Send(RecordItem::ThreeExitTiming, joined);
    }
    Prefs::SetInt("ThreeExitTimingIndex", index + 1);
}

void Builder::RecordPlayTime() {
    const double minutes = std::floor(engine::Time::unscaledTimeExact() / 60.0);
    // The limit is applied while the value is still a double, because converting a double that is
    // out of range to int is undefined.
    const int gameMinute = static_cast<int>(std::min(minutes, static_cast<double>(std::numeric_limits<int>::max())));
    Prefs::SetInt("GameMinute", gameMinute);
    const int run = Prefs::GetInt("GameTime");
    static constexpr RecordItem kRunRecords[] = {RecordItem::FirstGameTime, RecordItem::SecondGameTime,
                                                 RecordItem::ThirdGameTime};
    // "GameTime" counts the runs that have ended, so 0, 1 and 2 choose the first, second and third
    // record. A fourth run, or a negative stored count, sends none but still raises the counter.
    if (run >= 0 && run < static_cast<int>(std::size(kRunRecords))) Send(kRunRecords[run], std::to_string(gameMinute));
    Prefs::SetInt("GameTime", rules::SaturatingAdd(run, 1));
    // The total adds whole minutes per run, and the seconds left over are lost each time. A run of
    // 125 seconds turns a total of 10 into 12, and one of 59 seconds adds nothing.
    const int total = rules::SaturatingAdd(Prefs::GetInt("GameTotalMinute"), gameMinute);
    Prefs::SetInt("GameTotalMinute", total);
    Send(RecordItem::GameTimeNum, std::to_string(total));
}

void Builder::OnDestroy() {
    // A newer controller may already have put itself here in its Awake; destroying an older one
    // must not clear that pointer.
    if (Instance == this) Instance = nullptr;
    ComponentEx::OnDestroy();
}

void Builder::HandleNotification(const nuvel::bus::INotification& notification) {
    if (notification.Name() == "Award") Award();
}
