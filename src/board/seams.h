#pragma once
// Narrow stand-ins for components that come later. Each call stays at its place in the board's
// sequences; the stand-in does nothing (or the least that keeps play honest) until the real component
// replaces it. One struct per later component, named as that component and its operations.
#include <string>
#include <vector>

#include "screens/audio_manager.h"
#include "screens/setting.h"

namespace engine {
class GameObject;
}  // namespace engine

// ---- Board input side ------------------------------------------------------------------------------

// The tutorial pointer.
struct FingerControl {
    // Will be the pointer's one instance; none until it exists.
    static inline FingerControl* Instance = nullptr;
    // Will stop every hint: the pointer and the hold box's arrow hidden.
    void FingerDisappear() {}
    // Will stand the pointer down when the player presses the rotate switch.
    static void BreakIn() {}
    // Will hide the pointer while a piece is held.
    static void Hide() {}
    // Will show the pointer again after a piece went back.
    static void Show() {}
    // Will stop the pointer's running tweens.
    static void StopTweens() {}
    // Will restart the pointer's current tutorial step (steps 0 to 2).
    static void RestartStep() {}
    // Will point at dragging the piece into the hold box.
    static void FingerMove(const engine::GameObject* /*piece*/) {}
    // Will start the rotation guide on a stuck piece that a turn would free.
    static void RotationGuide(const engine::GameObject* /*piece*/) {}
    // Will hide the tutorial's arrows (leaving for the start screen).
    static void HideArrows() {}
    // Will turn off the image of the tutorial's coin finger (a challenge starts before the coin hint
    // was used).
    static void HideCoinFinger() {}
};

// The scripted tutorial's placement follow-up.
struct Tutorial {
    // Will stop the skip-tutorial button from taking touches while a tutorial piece is laid.
    static void SkipButtonOff() {}
    // Will advance the tutorial step, clear the board and run the next staged step.
    static void AfterPlacement() {}
};

// The screen controller (Setting) and the sounds (AudioManager) live in screens/.

// ---- Board dealing and scoring side ----------------------------------------------------------------

// The choice of the day's three challenges (TimeTool's draw by day and history, and the cards shown
// from the stored keys).
struct DailyChallenges {
    // Will draw the day's cards by difficulty and history. Until then every day offers the same three:
    // card 0 the easy remove-every-block level 102, card 1 the easy flower level 101, card 2 the hard
    // remove-every-block level 0. The choice is stored as the draw stores it ("TodayTarget", "TodayLevelId",
    // "ChallengeInfoTitle" + card) and a card won today stays cleared ("IsCleard" + card).
    static void Choose();
};

// The daily-challenge calendar.
struct Calendar {
    // Will be the day of the year of the calendar day last chosen (0 before any); set by tests until then.
    static inline int chosenDay = 0;
    static int totalLevel() { return chosenDay; }
    // Will be year + ":" + month + ":" + day of the daily challenge being played.
    static std::string ChallengeDate() { return ""; }
    // Will open the daily challenge's success once the score reaches its target.
    static void TargetTest() {}
    // Will show the daily challenge's score on its own text.
    static void ShowScore(int /*score*/) {}
    // Will show or hide the calendar's object obj[index] (0 and 1: its entry buttons on the start
    // screen, 2 and 3: its game screen's parts).
    static void ShowObj(int /*index*/, bool /*shown*/) {}
    // Will show or hide the calendar's game title gameTitle[index] (0 the endless game's, 1 the day's).
    static void ShowGameTitle(int /*index*/, bool /*shown*/) {}
    // Will tell whether gameTitle[index] is shown; until the calendar exists the endless game's title
    // is, and the day's is not.
    static bool GameTitleShown(int index) { return index == 0; }
    // Will show or hide the calendar's bottom bar.
    static void ShowBottom(bool /*shown*/) {}
    // Will put the calendar's screen back as the start screen shows it.
    static void UIChange() {}
    // Will end the daily challenge whose tray is stuck (its own failure, in place of the revive).
    static void CalendarFail() {}
};

// The board's bottom bar (bottom of Builder), shown in the challenge games.
struct BoardBottom {
    // Will show or hide the bar.
    static void SetActive(bool /*shown*/) {}
};

