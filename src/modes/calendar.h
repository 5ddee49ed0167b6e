#pragma once
// The daily-challenge calendar: a month grid of day cells from January to the current month, the choice
// of the day, the level every day of the year plays, starting and resuming a day's board, the tabs of the
// start page, and (calendar_result.cpp) a day's result, the success animation, the coin reward and the
// month's trophies. One class, implemented in calendar.cpp and calendar_result.cpp.
//
// Every day of the year has its board: calendar level "CalendarLevel"+N + 1 (N the day of the year),
// played with the endless rules until its score reaches targetScore. The day's keys append N; the won
// marks append the date, year + ":" + month + ":" + day.
//
// Scene values: one object path per scene reference below (a list of paths for the lists), the numbers
// interval_LR, interval_TB, circulation and targetScore, and "dayTemplate" (the day cell's template).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/scene/component_ex.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class Button;
class Image;
class Slider;
class Text;
struct Material;
}  // namespace engine

class Calendar : public nuvel::BehaviourEx<Calendar> {
public:
    static constexpr const char* kTypeName = "Calendar";
    static inline Calendar* Instance = nullptr;

    // The day cell's template.
    static constexpr const char* kDayTemplate = "Prefabs/Date/Day";
    // The number colour of a day that has not come yet.
    static constexpr float kFutureRed = 63.0f / 255, kFutureGreen = 35.0f / 255, kFutureBlue = 23.0f / 255;
    // How opaque a day that has not come yet is drawn, with its cell.
    static constexpr float kFutureFade = 0.45f;

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // --- the date ---
    int year = 0, month = 0, day = 0;           // shown and selected; month and year change while browsing
    int curYear = 0, curMonth = 0, curDay = 0;  // today, read once at first activation
    int totalLevel = 0;                         // the day of the year of the selected date (1 to 366)
    int targetScore = 800;
    float interval_LR = 90;
    float interval_TB = 50;
    int circulation = 10;
    bool isPlay = true;
    int thisYear = 0;  // days of the current year, counted when the levels are assigned

    // --- result state (calendar_result.cpp) ---
    bool isAccount = false;
    bool isSuccess = false;
    bool firstSuccess = false;
    int lastDay = 0;
    int lastCoin = 0;

    // --- scene references ---
    std::vector<engine::GameObject*> panel;  // 0 the start page, 1 the calendar page
    std::vector<engine::GameObject*> btn;    // tabs: 0 home, 1 calendar; child 1 of each is its highlight
    std::vector<engine::GameObject*> btnLR;  // previous and next month
    engine::GameObject* _dateParent = nullptr;
    engine::Text* _dateTitle = nullptr;
    engine::Image* curBtnImg = nullptr;
    engine::Image* lastBtnImg = nullptr;
    engine::GameObject* calendarPlay = nullptr;
    engine::GameObject* calendarPanel = nullptr;
    engine::GameObject* commonPanel = nullptr;
    engine::GameObject* bottom = nullptr;  // the start page's tab bar
    engine::GameObject* specialArea = nullptr;
    engine::Slider* slider = nullptr;
    engine::Text* totalText = nullptr;
    engine::Text* finallyText = nullptr;
    engine::Image* calendarTrophy = nullptr;
    std::vector<engine::Material*> trophyImg;
    std::vector<engine::GameObject*> boxs;  // tier markers 0 copper, 1 silver, 2 gold
    engine::GameObject* trophyEffect = nullptr;
    // 0 the calendar tab's reminder, 1 the calendar page's play group, 2 the day's parts of the game
    // screen, 3 the best score's crown (both endless games).
    std::vector<engine::GameObject*> obj;
    std::vector<engine::GameObject*> gameTitle;  // 0 the endless game's score, 1 the day's title
    engine::Text* calendarText = nullptr;
    engine::GameObject* noPlaceLeft = nullptr;
    engine::GameObject* challengeSuccess = nullptr;
    engine::GameObject* calendarAccount = nullptr;
    engine::GameObject* victorybtn = nullptr;
    engine::GameObject* defeatbtn = nullptr;
    engine::GameObject* defeatRestart = nullptr;
    engine::GameObject* returnCalendar = nullptr;
    engine::GameObject* returnCalendar_Success = nullptr;
    engine::GameObject* defeatText = nullptr;
    engine::Text* repetitionText = nullptr;
    engine::GameObject* successAniPanel = nullptr;
    engine::GameObject* collectBtn = nullptr;
    engine::GameObject* collectPanel = nullptr;
    engine::GameObject* collectReturnBtn = nullptr;
    std::vector<engine::GameObject*> collectObject;
    engine::GameObject* settleJumpCalendar = nullptr;

    // --- the month grid and the choice of the day ---
    void CalendarGenerate(int y, int m);
    void Focus(bool boo);
    void CalendarLevel();
    // Tapping a day cell: the cell's highlight and its number.
    void SelectDay(engine::Image* highlight, int number);

    // --- buttons ---
    void HomeBtn();
    void CalendarBtn();
    void Switch_L();
    void Switch_R();
    void CalendarPlay();
    void JumpCalendar();

    // --- what the board's sequences ask of the day being played ---
    // year + ":" + month + ":" + day of the selected date.
    std::string ChallengeDate() const;
    static std::string DateKey(int y, int m, int d);
    // The day is won once: "Score"+N at targetScore while "CalendarChallenge" is 0.
    void TargetTest();
    void ShowScore(int score);
    void ShowObj(int index, bool shown);
    void ShowGameTitle(int index, bool shown);
    bool GameTitleShown(int index) const;
    void ShowBottom(bool shown);
    // Whether a date has been won.
    static bool IsWon(int y, int m, int d);
    // The tier the month's won count w of n days gives: 0 none, 1 copper, 2 silver, 3 gold.
    static int TrophyTier(int won, int days);
    // The sprite folder of a tier: "Sketch", "Copper", "Silver" or "Gold".
    static const char* TierFolder(int tier);

    // The day number and the date of the day being played: 0 and "" when the scene has no calendar.
    static int PlayedDay() { return Instance ? Instance->totalLevel : 0; }
    static std::string PlayedDate() { return Instance ? Instance->ChallengeDate() : std::string(); }

    // What the state dump shows of the calendar.
    nlohmann::ordered_json State() const;

    // ---- results and trophies (calendar_result.cpp) ---------------------------------------------------
    void CalendarSuccess();
    void CalendarFail();
    engine::Sequence CalendarSuccess_Open();
    engine::Sequence CalendarFail_Open();
    engine::Sequence CalendarAccount(bool boo);
    engine::Sequence AccountAni();
    engine::Sequence SuccessAni();
    engine::Sequence CalendarFlyCoin();
    engine::Sequence CalendarFlyCoin2(int index);
    engine::Sequence UpgradeTrophy();
    engine::Sequence UpgradeTrophy2(int index);
    void DefeatRestart();
    void DefeatRestart2();
    void CalendarFailReturn();
    void CalendarSuccessReturn();
    void CalendarSuccessReturn2();
    void ReturnCalendar();
    void Collect();
    void CollectReturn();
    void UIChange();
    // The result side of the state dump, added to the calendar's field.
    void ResultState(nlohmann::ordered_json& state) const;

    // The month and year of the date last won (lastDay): the success animation stamps, pays and
    // upgrades that date, while the selection has already moved on to the next day to play.
    int lastYear = 0;
    int lastMonth = 0;
    // The success animation is paying coins; their flight hides its panel when it ends.
    bool coinFlight = false;
    // The collection's scene pictures, shown for the months without a trophy.
    std::vector<std::string> collectPictures;
    // The running count-up of the percentage: a new result panel stops one left running.
    engine::SequenceHandle percentCount{};

private:
    // The banner's shade darkens, its ribbon sweeps in, and it goes.
    engine::Sequence OpenBanner(engine::GameObject* banner);
    // Shows loss message "Serial" alone and moves "Serial" on to the next one.
    void ShowLossMessage();
    // The cell of the date last won, when the grid shows its month.
    engine::GameObject* PlayedCell() const;
    // The cell of the date last won shows its done mark (true) or its number.
    void ShowStamped(bool stamped);

public:
    // ---- end of results and trophies -----------------------------------------------------------------

private:
    void FindReferences();
    void WireButtons();
    engine::GameObject* FindPath(const std::string& key) const;
    std::vector<engine::GameObject*> FindPaths(const std::string& key) const;
    engine::Text* FindText(const std::string& key) const;
    // Sets the progress, the trophy look and the tier markers of the shown month.
    void ShowProgress(int won, int days);
    void ShowTrophy(int tier);
    // The trophy's two materials (the cup and its glow) in a tier's look for month m.
    void SetTrophyMaterials(int tier, int m);
    void ShowTierMarkers(int reached);
    void PlaceGlint(bool shown);
    // The day cell of a date of the shown month, null when the grid does not hold it.
    engine::GameObject* DayCell(int d) const;
    // Lays out the selected day's board: fresh from its level, or resumed.
    void StartDay(int n);

    std::map<std::string, std::vector<std::string>> paths_;  // scene value -> object paths
    std::string dayTemplate_ = kDayTemplate;
    bool started_ = false;
};
