// The screen controller's creation, first activation and developer keys, the two shades, and the
// mechanism every panel opens and closes through.
#include "screens/setting.h"

#include <nlohmann/json.hpp>

#include "board/block_control.h"
#include "board/seams.h"
#include "platform/input.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "screens/audio_manager.h"

using engine::GameObject;
using engine::Log;
using engine::Prefs;
using engine::Sequence;
using engine::Tween;
using engine::Wait;

namespace {

// What a button of the scene can call, by the name the scene gives.
using Handler = void (*)(Setting&);
// The table is built on the first call and shared from then on. The keys are the names the scene
// writes for its buttons, so renaming one here without the scene leaves that button without a
// listener, with a warning from WireButtons. The lambdas capture nothing, which is what lets them
// convert to the plain function pointer Handler.
const std::map<std::string, Handler>& Handlers() {
    static const std::map<std::string, Handler> handlers = {
        {"Shade", [](Setting& s) { s.Shade(); }},
        {"Close", [](Setting& s) { s.Close(); }},
        {"Later", [](Setting& s) { s.Later(); }},
        {"Menu", [](Setting& s) { s.Menu(); }},
        {"Music", [](Setting& s) { s.Music(); }},
        {"Sound", [](Setting& s) { s.Sound(); }},
        {"Shake", [](Setting& s) { s.Shake(); }},
        {"Continuebtn", [](Setting& s) { s.Continuebtn(); }},
        {"NewStart", [](Setting& s) { s.NewStart(); }},
        {"Main_Start", [](Setting& s) { s.Main_Start(); }},
        {"SkipGuidance", [](Setting& s) { s.SkipGuidance(); }},
        {"Like", [](Setting& s) { s.Like(); }},
        {"Rank", [](Setting& s) { s.Rank(); }},
        {"Mail", [](Setting& s) { s.Mail(); }},
        {"Send", [](Setting& s) { s.Send(); }},
        {"ReturnPanel", [](Setting& s) { s.ReturnPanel(); }},
        {"Return", [](Setting& s) { s.Return(); }},
        {"PuzzleChallenge", [](Setting& s) { s.PuzzleChallenge(); }},
        {"BlockPuzzle0", [](Setting& s) { s.BlockPuzzle0(); }},
        {"BlockPuzzle1", [](Setting& s) { s.BlockPuzzle1(); }},
        {"BlockPuzzle2", [](Setting& s) { s.BlockPuzzle2(); }},
        {"Now", [](Setting& s) { s.Now(); }},
        {"ChallengeRullClose", [](Setting& s) { s.ChallengeRullClose(); }},
        {"FailExit", [](Setting& s) { s.FailExit(); }},
        {"FailReplay", [](Setting& s) { s.FailReplay(); }},
        {"RestartCurChallenge", [](Setting& s) { s.RestartCurChallenge(); }},
        {"BoomTipCheck", [](Setting& s) { s.BoomTipCheck(); }},
        {"WatchAD", [](Setting& s) { s.WatchAD(); }},
        {"ResurgenceAD", [](Setting& s) { s.ResurgenceAD(); }},
        {"ResurgenceNoThanks", [](Setting& s) { s.ResurgenceNoThanks(); }},
        {"TrophyClose", [](Setting& s) { s.TrophyClose(); }},
        {"SettlementClose", [](Setting& s) { s.SettlementClose(); }},
        {"Reset", [](Setting& s) { s.Reset(); }},
        {"AwardBtn0", [](Setting& s) { s.AwardBtn0(); }},
        {"AwardBtn1", [](Setting& s) { s.AwardBtn1(); }},
        {"AwardBtn2", [](Setting& s) { s.AwardBtn2(); }},
        {"ChallengeContinue", [](Setting& s) { s.ChallengeContinue(); }},
        {"Prop", [](Setting& s) { s.Prop(); }},
        {"PropFree", [](Setting& s) { s.PropFree(); }},
        {"GetItemsOK", [](Setting& s) { s.GetItemsOK(); }},
    };
    return handlers;
}

// Does nothing while no board exists, so panels can open and close without one.
void SetBoardInput(bool on) {
    if (BlockControl::Instance) BlockControl::Instance->isuse = on;
}

engine::Image* ImageOf(GameObject* object) { return object ? object->GetComponent<engine::Image>() : nullptr; }

// Fades a shade's image to alpha in the panel time, first landing any fade still running on it.
void FadeShade(GameObject* shade, float alpha) {
    engine::Image* image = ImageOf(shade);
    if (!image) return;
    // Without this an opening fade and a closing fade could both drive the alpha of one image, one
    // towards 0.5 and the other towards 0.
    Tween::Kill(image, true);
    Tween::Fade(image, alpha, Setting::kPanelTime);
}

void ScaleTo(GameObject* panel, float scale) {
    if (panel) panel->transform().SetLocalScale({scale, scale, scale});
}

}  // namespace

// ---- scene values and references ------------------------------------------------------------------

void Setting::Load(const nlohmann::json& values) {
    // Only strings are stored here; no object is looked up before Awake, which turns paths_ into
    // references and buttons_ into listeners. A value that is neither a string nor the "buttons"
    // object is passed over.
    Component::Load(values);
    if (!values.is_object()) return;
    for (const auto& [key, value] : values.items()) {
        // The component's own type name is also a string and would otherwise land in paths_ as if
        // it were an object path.
        if (key == "type") continue;
        if (key == "buttons" && value.is_object()) {
            for (const auto& [path, handler] : value.items())
                if (handler.is_string()) buttons_[path] = handler.get<std::string>();
        } else if (value.is_string()) {
            paths_[key] = value.get<std::string>();
        }
    }
}

GameObject* Setting::FindPath(const std::string& key) const {
    auto given = paths_.find(key);
    // A key the scene leaves out, or gives as an empty path, means the part is not there and
    // yields null without a word. A path that is given but leads nowhere is logged below.
    if (given == paths_.end() || given->second.empty()) return nullptr;
    engine::World* world = gameObject().world();
    GameObject* object = world ? world->Find(given->second) : nullptr;
    if (!object) Log::Warning("Setting: no object at '" + given->second + "' for " + key);
    return object;
}

engine::Image* Setting::FindImage(const std::string& key) const {
    GameObject* object = FindPath(key);
    engine::Image* image = ImageOf(object);
    // at() cannot throw here: object is non-null only if FindPath found key in paths_.
    if (object && !image) Log::Warning("Setting: '" + paths_.at(key) + "' has no image for " + key);
    return image;
}

// A part that is not found stays null, which is why the code that uses these references tests them
// first.
void Setting::FindReferences() {
    shade = FindPath("shade");
    normalshade = FindPath("normalshade");
    menu = FindPath("menu");
    puzzlepage = FindPath("puzzlepage");
    puzzlechallenge = FindPath("puzzlechallenge");
    proppanel = FindPath("proppanel");
    mailpanel = FindPath("mailpanel");
    boomtip = FindPath("boomtip");
    returnpanel = FindPath("returnpanel");
    complete = FindPath("complete");
    challengetarget = FindPath("challengetarget");
    calendartarget = FindPath("calendartarget");
    resurgence = FindPath("resurgence");
    trophy = FindPath("trophy");
    settlement = FindPath("settlement");
    fail = FindPath("fail");
    award = FindPath("award");
    getitemsBG = FindPath("getitemsBG");
    loadAD = FindPath("loadAD");
    challengeRull = FindPath("challengeRull");
    startpanel = FindPath("startpanel");
    normalpanel = FindPath("normalpanel");
    musicswitch = FindPath("musicswitch");
    soundswitch = FindPath("soundswitch");
    shakeswitch = FindPath("shakeswitch");
    musicstate = FindImage("musicstate");
    soundstate = FindImage("soundstate");
    shakestate = FindImage("shakestate");
    check = FindPath("check");
}

void Setting::WireButtons() {
    engine::World* world = gameObject().world();
    // A bad entry costs only its own button: it is logged and the loop goes on with the next.
    for (const auto& [path, name] : buttons_) {
        auto handler = Handlers().find(name);
        if (handler == Handlers().end()) {
            Log::Warning("Setting: '" + path + "' asks for an unknown handler '" + name + "'");
            continue;
        }
        GameObject* object = world ? world->Find(path) : nullptr;
        auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
        if (!button) {
            Log::Warning("Setting: no button at '" + path + "' for " + name);
            continue;
        }
        const Handler call = handler->second;
        // The function pointer is captured by value, so the listener does not depend on the map
        // iterator. It also holds a bare this and may only be called while this Setting exists.
        button->onClick.AddListener([this, call] { call(*this); });
    }
}

// ---- lifecycle --------------------------------------------------------------------------------------

void Setting::Awake() {
    ComponentEx::Awake();
    Instance = this;
    FindReferences();
    FindChallengeReferences();
    FindGameOverReferences();
    FindRewardReferences();
    WireButtons();
    if (const engine::Material* box = engine::Resources::LoadMaterial("Material/Box")) boxLook_ = box->color;
}

void Setting::Start() {
    fullscreenAD = 0;
    isShowRewardedVideo = true;
    // UIOpen scales a panel towards 1 from whatever scale it has, so these start at 0 to grow from
    // nothing. A mechanism panel missing from this list opens the first time from the scene's own
    // scale; after that UIClose has left it at 0.
    for (GameObject* panel : {award, menu, puzzlepage, puzzlechallenge, resurgence, trophy, settlement, fail})
        ScaleTo(panel, 0);
    if (proppanel) proppanel->transform().SetLocalPosition({0, 0, 0});
    // The stored value is inverted: 1 means the switch is off.
    ShowSwitch(musicswitch, musicstate, Prefs::GetInt("Music") == 1, true);
    ShowSwitch(soundswitch, soundstate, Prefs::GetInt("Sound") == 1, true);
    ShowSwitch(shakeswitch, shakestate, Prefs::GetInt("Shake") == 1, true);
}

void Setting::Update() {
    // Developer keys of a hardware keyboard; letters typed into the feedback form are not keys.
    if (engine::UiInput::focused()) return;
    if (engine::Input::GetKeyDown(engine::KeyCode::B)) BoomTip();
    if (engine::Input::GetKeyDown(engine::KeyCode::L)) GetItems();
    if (engine::Input::GetKeyDown(engine::KeyCode::N)) StartSequence(DailyPuzzleAppear());
    if (engine::Input::GetKeyDown(engine::KeyCode::J)) DailyPuzzleBack();
}

void Setting::OnDestroy() {
    // If another Setting has already taken Instance in its Awake, the old one going away must not
    // clear it.
    if (Instance == this) Instance = nullptr;
    ComponentEx::OnDestroy();
}

// ---- the panel mechanism ----------------------------------------------------------------------------

GameObject* Setting::PanelOf(ObjClose kind) const {
    switch (kind) {
        case ObjClose::Menu: return menu;
        case ObjClose::PuzzlePage: return puzzlepage;
        case ObjClose::PuzzleChallenge: return puzzlechallenge;
        case ObjClose::ChallengeTarget: return challengetarget;
        case ObjClose::ReturnFalse: return returnpanel;
        case ObjClose::Complete: return complete;
        case ObjClose::Prop: return proppanel;
        case ObjClose::Mail: return mailpanel;
        case ObjClose::BoomTip: return boomtip;
        case ObjClose::CalendarTarget: return calendartarget;
        // These kinds have no panel. UIClose accepts the null, waits out the panel time and still
        // clears allswitch.
        case ObjClose::None:
        case ObjClose::ReturnTrue: return nullptr;
    }
    return nullptr;
}

void Setting::UI(GameObject* panel, ObjClose kind) {
    // click covers the time from the start of opening to the start of closing, and allswitch the
    // time from the end of opening to the end of closing. Together they leave no gap in which a
    // second panel could start.
    if (allswitch || click || !topswitch) return;
    if (!panel) {
        // A panel the scene does not have yet: nothing opens, and the shade stays as it is.
        Log::Warning("Setting: no panel in the scene for kind " + std::to_string(static_cast<int>(kind)));
        return;
    }
    StartSequence(UIOpen(panel, kind));
}

Sequence Setting::UIOpen(GameObject* panel, ObjClose kind) {
    if (kind != ObjClose::ChallengeTarget && kind != ObjClose::CalendarTarget) AudioManager::PlaySFX("block_tap");
    SetBoardInput(false);
    // ShadeClose reads objclose to learn which panel to close, so it is set before the shade
    // appears.
    objclose = kind;
    Shade();
    panel->SetActive(true);
    Tween::Scale(panel, 1.0f, kPanelTime).SetEase(engine::Ease::OutBack);
    co_await Wait(kPanelTime);
    // From here UI refuses further panels, even after the bomb tip has closed, until topswitch is
    // set again.
    if (kind == ObjClose::BoomTip) topswitch = false;
    allswitch = true;
}

Sequence Setting::UIClose(GameObject* panel, ObjClose kind) {
    if (panel) Tween::Scale(panel, 0.0f, kPanelTime);
    co_await Wait(kPanelTime);
    if (panel) panel->SetActive(false);
    // Cleared before the hooks below run, because UI would drop a panel they open while it is
    // still set.
    allswitch = false;
    if (kind == ObjClose::Complete) {
        // The extra 0.1 s lets ShadeClose finish: it clears shadeswitch 0.3 s after the closing
        // began, and the hook runs at about 0.4 s. A panel opened while shadeswitch was still set
        // would get no shade.
        co_await Wait(0.1f);
        CompleteClosed();
        co_return;  // board input stays off for what the decision opens
    }
    if (kind == ObjClose::PuzzleChallenge) {
        co_await Wait(0.1f);
        PuzzleChallengeClosed();
    }
    // During a settlement the board stays locked even though a panel has closed.
    if (effect != Effect::Settlement) SetBoardInput(true);
}

// click changes when a move starts and shadeswitch when it ends, 0.3 s later. As
// click/shadeswitch, closed is false/false, opening true/false, open true/true and closing
// false/true. Only the two states where they agree lead to a move, so a tap in mid-fade is
// ignored.
void Setting::Shade() {
    if (isWait) return;
    if (click && shadeswitch) {
        StartSequence(ShadeClose());
    } else if (!click && !shadeswitch) {
        StartSequence(ShadeOpen());
    }
}

Sequence Setting::ShadeOpen() {
    // Set before the wait, so that Shade and UI already see the shade as busy during the fade.
    click = true;
    if (shade) shade->SetActive(true);
    FadeShade(shade, kShadeAlpha);
    co_await Wait(kPanelTime);
    shadeswitch = true;
}

Sequence Setting::ShadeClose() {
    // Shade has tested this already; the test here covers a start that does not go through Shade.
    if (isWait) co_return;
    click = false;
    FadeShade(shade, 0);
    // UIClose gets its own copy of the kind, since for some kinds it runs on to about 0.4 s while
    // objclose is cleared at 0.3 s.
    const ObjClose kind = objclose;
    StartSequence(UIClose(PanelOf(kind), kind));
    // This hook runs as the closing begins; its partner PuzzleChallengeClosed follows from UIClose
    // once the page is gone.
    if (kind == ObjClose::PuzzleChallenge) PuzzleChallengeClosing();
    // The bar resumes at the start of the closing, not after the fade. With reboot cleared it is
    // left as it is.
    if (kind == ObjClose::BoomTip && reboot)
        if (BlockControl* control = BlockControl::Instance) {
            control->barswitch = true;
            control->ProcessBar_P();
        }
    co_await Wait(kPanelTime);
    objclose = ObjClose::None;
    // Hidden only after the fade, as an inactive shade could not show it.
    if (shade) shade->SetActive(false);
    shadeswitch = false;
}

// The tap sounds even when Shade then ignores it, for example while isWait is set.
void Setting::Close() {
    AudioManager::PlaySFX("block_tap");
    Shade();
}

// One flag decides here, and it changes only when a fade has ended. A call within the 0.3 s of an
// opening therefore opens again instead of closing.
void Setting::NormalShade() {
    if (normalshadeswitch) {
        NormalShadeClose();
    } else {
        NormalShadeOpen();
    }
}

void Setting::NormalShadeOpen() { StartSequence(NormalShadeOpen2()); }
void Setting::NormalShadeClose() { StartSequence(NormalShadeClose2()); }

Sequence Setting::NormalShadeOpen2() {
    if (normalshade) normalshade->SetActive(true);
    FadeShade(normalshade, kShadeAlpha);
    co_await Wait(kPanelTime);
    normalshadeswitch = true;
}

// Only the shade goes. Unlike ShadeClose this closes no panel and leaves click and objclose alone,
// so the panel in front needs its own closing sequence.
Sequence Setting::NormalShadeClose2() {
    FadeShade(normalshade, 0);
    co_await Wait(kPanelTime);
    if (normalshade) normalshade->SetActive(false);
    normalshadeswitch = false;
}

// While isWait is set, Shade and ShadeClose return at once, so Close has no effect on the panel
// either. Later is the way out before the 2 s are over.
Sequence Setting::WaitTime() {
    isWait = true;
    co_await Wait(2.0f);
    isWait = false;
}

void Setting::Later() {
    // Has to come before Shade, which would otherwise return without closing. A WaitTime still
    // running only clears the flag once more.
    isWait = false;
    AudioManager::PlaySFX("block_tap");
    Shade();
}

// ---- the dump ---------------------------------------------------------------------------------------

std::vector<std::string> Setting::OpenPanels() const {
    const std::pair<const char*, GameObject*> panels[] = {
        {"menu", menu},           {"mailpanel", mailpanel},
        {"puzzlepage", puzzlepage}, {"puzzlechallenge", puzzlechallenge},
        {"proppanel", proppanel},   {"boomtip", boomtip},
        {"returnpanel", returnpanel}, {"complete", complete},
        {"challengetarget", challengetarget}, {"calendartarget", calendartarget},
        {"resurgence", resurgence}, {"trophy", trophy},
        {"settlement", settlement}, {"fail", fail},
        {"award", award},           {"getitemsBG", getitemsBG},
        {"loadAD", loadAD},         {"challengeRull", challengeRull},
    };
    std::vector<std::string> open;
    // References that are null are skipped. activeInHierarchy takes the parents into account, so a
    // panel that is active itself under a hidden parent is not listed.
    for (const auto& [name, panel] : panels)
        if (panel && panel->activeInHierarchy()) open.emplace_back(name);
    return open;
}
