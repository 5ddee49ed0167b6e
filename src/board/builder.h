#pragma once
// The board controller: builds the board and owns its cells, finds and clears full lines, scores, deals
// the tray and runs the start-up of the game screen. One class, implemented in one file per concern:
// builder_grid.cpp (board and templates), builder_clear.cpp (lines and scoring), builder_deal.cpp (tray
// fills and difficulty), builder_lifecycle.cpp (creation, first activation, developer keys, the play
// statistics of a quit).
#include <array>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/enums.h"
#include "board/rules.h"
#include "modes/level_manager.h"
#include "framework/scene/component_ex.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class Camera;
class Slider;
class Tween;
class Text;
struct Material;
}  // namespace engine
class ChallengeInfo;
class Grid;
class SnapshotKeys;

class Builder : public nuvel::BehaviourEx<Builder> {
public:
    static constexpr const char* kTypeName = "Builder";
    static inline Builder* Instance = nullptr;
    static constexpr int kSize = rules::kSize;

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void Start() override;
    void Update() override;
    // Records the play statistics: where the player left, and the minutes of this run and of all runs.
    void OnApplicationQuit() override;
    void OnDestroy() override;
    // The daily set-up runs when "Award" is sent (developer key R).
    std::vector<std::string> ListNotificationInterests() override { return {"Award"}; }
    void HandleNotification(const nuvel::bus::INotification& notification) override;

    // --- what is played ---
    Mode mode = Mode::Start;
    Target target = Target::None;
    float zoom = 0.55f;  // scale of pieces resting in the tray or the hold box

    // --- scene references (found once, in Awake, from the paths of the scene values) ---
    engine::GameObject* gridall = nullptr;
    engine::GameObject* blockbuilder = nullptr;
    engine::GameObject* box = nullptr;
    engine::GameObject* underblockcycle = nullptr;
    engine::GameObject* rotaterbuilder = nullptr;
    engine::GameObject* shadebuilder = nullptr;
    engine::GameObject* block_shade = nullptr;
    std::vector<engine::Camera*> cameras;
    std::vector<engine::GameObject*> modetotal;  // 0 start screen, 1 endless game, 2 challenge game
    std::vector<engine::GameObject*> nearobj;
    engine::GameObject* startLoading = nullptr;  // the loading cover, hidden at the end of the first frame
    engine::GameObject* skipGuidance = nullptr;
    // The start screen's challenge button (its child 0 holds the unlocked face and its animation) and
    // its two faces; unlockScore is the locked face's progress towards unlocking.
    engine::GameObject* challengebtn = nullptr;
    engine::GameObject* startchallengebtn = nullptr;
    engine::GameObject* startchallengebtnUnlock = nullptr;
    engine::Text* unlockScore = nullptr;

    // --- the board ---
    std::array<std::array<Grid*, kSize>, kSize> gridstate{};  // [row][col]
    std::map<int, std::vector<engine::GameObject*>> rowdic;   // row -> its cells, column 0 first
    std::map<int, std::vector<engine::GameObject*>> coldic;   // column -> its cells, row 0 first
    rules::FillArray gridfill{};                              // 1 empty, 0 occupied
    std::vector<rules::CellOffset> blockInfo;

    // --- lines and scoring ---
    std::vector<engine::GameObject*> removeobjs;  // row cells first; a locked crossing cell twice
    std::vector<int> removejump;                  // full rows
    std::vector<int> removejumpcol;               // full columns
    int removescore = 0;
    int streak = 0;
    std::string scoretext = "Score";
    std::string bestscoretext = "BestScore";
    engine::Text* score = nullptr;
    engine::Text* bestscore = nullptr;
    engine::Text* calendarText = nullptr;
    engine::Text* coin = nullptr;
    bool isClear = false;
    bool isLevel = false;
    bool awarding = false;
    engine::GameObject* greatPanelObj = nullptr;
    engine::GameObject* scorePanelObj = nullptr;
    engine::GameObject* greatemploy = nullptr;
    engine::GameObject* shake = nullptr;
    engine::GameObject* clearTheScreen = nullptr;
    engine::GameObject* lihua = nullptr;
    engine::GameObject* boardlibrary = nullptr;
    engine::GameObject* boardemploy = nullptr;

    // --- the bomb: one holder per tray slot (children 0 to 2) and one for the hold box (child 3) ---
    engine::GameObject* boombuilder = nullptr;

    // --- dealing ---
    std::vector<const engine::GameObject*> blocks;  // templates of the next fill, slot order
    std::vector<bool> blockstate;                   // per chosen template: fits somewhere
    std::vector<int> usableareas;                   // per chosen template: 0, 1 or 2 (two or more) places
    int usableNum = 0;
    std::array<int, 6> fixationBlock{25, 23, 25, 24, 13, 25};
    std::array<int, 6> fixationBlock2{25, 12, 20, 24, 23, 13};
    bool starswtich = false;
    engine::GameObject* levelUp = nullptr;
    int multiple = 1;  // developer keys only

    // --- board and templates ---
    void GridBuilder();
    void ResetGrid();
    rules::Board Codes() const;                       // the 100 cell codes now, [row][col]
    engine::GameObject* Cell(int row, int col) const;  // null outside the board
    const engine::GameObject* Block(const std::string& name);
    const engine::GameObject* Block(int index);
    const engine::GameObject* Block(int min, int max);  // "Prefabs/" + a draw from min to max inclusive
    // A resting instance of the template from underblockcycle, or a new one.
    engine::GameObject* Creation(const engine::GameObject* templ);
    // Hides a piece and rests it in underblockcycle, where a later Creation of its template finds it.
    void Recycle(engine::GameObject* piece) const;
    engine::GameObject* Creation(int index);
    engine::GameObject* Creation(const std::string& name);
    engine::Material* Material(const std::string& name);  // "Material/" + name
    void RelativePos(engine::GameObject* piece);  // vector2Ints from world cell positions at scale 1
    void BlockInfo(int index);                    // appends the template's offsets to blockInfo
    rules::FillArray CopyArray(const rules::FillArray& array) const;
    // The cell offsets of template N (computed once from the template's cells).
    std::span<const rules::CellOffset> TemplateOffsets(int index);

    // --- lines and scoring ---
    // cells: the board cells (column, row) the piece covers; count: its number of cells.
    void DicIndexes(const std::vector<rules::CellOffset>& cells, int count, bool preview);
    void PreviewRemoveEffect();
    void ExitPreviewRemoveEffect();
    engine::Sequence RemoveEffect(int count);
    engine::Sequence AddScore(int lines, int count);
    void PlaceScore(int count);
    engine::Sequence Great(int bonus, std::string word);
    void ScoreText(engine::GameObject* popup, int bonus);
    engine::Sequence AddScoreBounce();
    void ClearTheScreen();
    void ClearTheScreenPanel(std::function<void(bool)> followUp);
    engine::Sequence ClearTheScreenPanel2(std::function<void(bool)> followUp);
    void BoardState(engine::GameObject* cell);
    int JudgeRemove(const rules::FillArray& array) const { return rules::JudgeRemove(array); }
    std::string StreakKey() const;  // "Steak" + the mode's name (+ the date of a daily challenge)

    // --- dealing ---
    void Normal();
    void BlockBuilder();
    // The choice of BlockBuilder without the dealing: fills blocks, blockstate and usableareas with an
    // accepted fill (true), or leaves them with a refused one (false).
    bool ChooseFill();
    int MaxRemoveBlock(int score);
    rules::CellOffset SelectBlock(int upperLimit, rules::ExcludedRange first, rules::ExcludedRange second);
    void BlockConfiguration();
    void BlockConfiguration2();
    void BlockConfiguration3();
    void BlockConfiguration4();
    void BlockConfiguration5();
    void BlockConfiguration6();
    bool DetectionExist();
    engine::Sequence BlockGenerate();
    // Rests a piece in a tray slot unturned, at the tray's scale on the slot's floor line, shown, with
    // its shadow.
    void RestInSlot(engine::GameObject* piece, engine::GameObject* slot);
    void LevelUp();

    // --- the tool panel (builder_tools.cpp) ---
    engine::GameObject* prop = nullptr;        // the tool panel: rotate switch, its hint, the coin counter
    engine::GameObject* coingroove = nullptr;  // the coin counter's holder, as wide as the balance needs
    // Tweens the counter's width to fit "Coin".
    void RotaterCoin();
    // Reveals (true) or hides (false) the tool panel until it has been revealed once ("InvokeRotator").
    void RotaterFade(bool state);

    // --- saved boards (modes/board_resume.cpp) ---
    // Rebuild the stored board, tray and hold box of the endless game (a new game instead when the
    // stored one has ended, "CurState" 2) and of the calendar day being played; the tray slides in and
    // takes picks again after 0.3 s.
    engine::Sequence MistakeFirst();
    engine::Sequence CalendarMistakeFirst();
    // The stored endless game has ended: a fresh tray on the empty board, the best score kept.
    void NewGameInPlaceOfResume();

    // --- lifecycle ---
    // The clear-board panel outside a placement (developer key C).
    void PlayClearTheScreenPanel();
    // The best-score badge of the start panel, placed by its number of digits.
    void StartPanelAdapter();
    // The star bar as stored: its first "LastBarStar" stars and its fill.
    void StarInitialAdaptive();

    int ScoreValue() const;  // the stored score of scoretext

    // --- the settlement's star bar (the game over shows it) ---
    engine::Text* startext = nullptr;      // stars still missing from the star bar
    engine::Slider* starslider = nullptr;  // the bar's fill

    // --- the day's challenge cards and the challenge game's title (the challenge screens use them) ---
    // The challenge page's three cards, in order; each card's kind, level and cleared mark.
    std::vector<ChallengeInfo*> challengelevel;
    // The star totals ("TodayStar") at which card 0, 1 and 2 unlock; set with the scene.
    std::vector<int> condition;
    // The challenge game's progress text: the count done, "/", the goal count.
    engine::Text* challengetitle = nullptr;
    // Reads condition from the scene values.
    void ReadCondition(const nlohmann::json& values);

    // The body and top materials of one block look ("Star" and "Star 1").
    struct Look {
        engine::Material* body = nullptr;
        engine::Material* top = nullptr;
    };
    struct Looks {
        Look underBlock, star, gray, starGray, light, lightStar, targetFlower, lightFlower;
        Look lock, doubleLock, lightLock, lightDoubleLock;
    };
    const Looks& looks() const { return looks_; }
    // Gives a block body (a renderer whose child 0 is the top face) a look.
    static void SetLook(engine::GameObject* body, Look look);
    // The cell offsets of any piece template, measured once.
    std::span<const rules::CellOffset> TemplateOffsets(const engine::GameObject* templ);

    // ---- challenge levels (builder_levels.cpp) -------------------------------------------------------
    // The level being played and its goal: targetnum grows with every piece laid in a Common level,
    // initialtarget counts the blocks removed or the flowers gathered. A challenge is won once the
    // progress reaches the goal (also when one clear passes over it).
    LevelData curLevelData;
    int targetnum = 0;
    int initialtarget = 0;
    // The flowers or stars of the last clears, on their way to the goal icon or the star bar.
    std::vector<engine::GameObject*> starcount;
    bool addstarswitch = true;  // a removed block gives its flower or star (off while the settlement wipes)
    // Pools (inactive holders) and flight parents of the flying blocks, flowers and stars.
    engine::GameObject* jumpblockcycle = nullptr;
    engine::GameObject* jumpblockemploy = nullptr;
    engine::GameObject* flowerlibrary = nullptr;
    engine::GameObject* floweremploy = nullptr;
    engine::GameObject* starlibrary = nullptr;
    engine::GameObject* staremploy = nullptr;
    // The star bar: its three positions and the markers of the first two, when the scene has them.
    std::vector<engine::GameObject*> starpos;
    std::vector<engine::GameObject*> barstar;

    // A cell of a cleared line, its code already lowered: a lock breaks, or the block flies off and
    // gives its flower or star.
    void JumpBlockGenerate(engine::GameObject* cell);
    engine::Sequence JumpBlockGenerate2(engine::GameObject* cell);
    // The after-clear work: flowers fly to the goal icon, stars to the star bar position i.
    engine::Sequence FlowerMove(int i);
    engine::Sequence StarMove(int i);
    // The win and loss test of a challenge; clears awarding.
    void ChallengeState();
    // Maybe gives a dealt piece a star (the endless and calendar deals, the bomb's piece).
    void AppearStar(engine::GameObject* piece);
    int FieldStarCount() const;
    // The star chance for a draw ran (0 to 9) at the running board's score.
    bool StarRan(int ran) const;
    static bool StarRan(int ran, int score);
    // A Common level's goal grows by the cells of a laid piece.
    void CountPlacedCells(int count);
    // The challenge fill: the level's first 3 + divide pieces, in slot order.
    void LevelFill();
    // One board cell as a level lays it out: code, flag, block look and lock.
    void LayOutLevelCell(engine::GameObject* cell, int code, bool flag);
    // The progress title: done + "/" + targetnum, its parts placed for the numbers.
    void ShowChallengeProgress(int done);
    bool GoalReached() const { return initialtarget >= targetnum; }
    // Some tray slot holds a piece that fits.
    bool AnyUsablePiece() const;

private:
    void FindLevelReferences();
    // The first resting object of pool, else a new instance of the template, put in flight under
    // parent at a world position with no rotation.
    engine::GameObject* TakeFromPool(engine::GameObject* pool, const char* templatePath, engine::GameObject* parent,
                                     engine::Vector3 at);
    static void BackToPool(engine::GameObject* object, engine::GameObject* pool);
    // Where a flower or star flies: the goal icon's or a star bar position's world place.
    engine::Vector3 WorldPlaceOf(engine::GameObject* target, engine::Vector3 fallback) const;
    engine::Sequence StopInputAtGoal();
    // A flying block goes back to its pool once it has left the screen.
    engine::Sequence LandFlier(std::uint64_t flierId);

public:
    // ---- end of challenge levels ---------------------------------------------------------------------

    // ---- the day's challenges and the star bar (modes/builder_daily.cpp) ------------------------------
    // The daily set-up: the count-down, the history, a new day's challenges, the cards and the daily
    // gift. Runs at the first activation and on the "Award" notification.
    void Award();
    // The star bar update after a clear (endless and calendar games), then the unlock checks; ends the
    // after-clear work (awarding).
    engine::Sequence GetCoin();
    // The treasure of a full star bar: one coin, and the tool panel revealed.
    engine::Sequence BarBoxAni();
    // Opens the challenge page on the first playable card up to index.
    void ChallengeBtnAppear(int index);
    // The star bar: its fill image is the second child; the treasure's animation plays "box" and "box3".
    engine::GameObject* awardbarslider = nullptr;
    engine::GameObject* treasurebox = nullptr;
    // The treasure coin's way under flyCoinParent: out of the box, up, and onto the coin counter.
    std::vector<engine::Vector2> movepath;
    engine::GameObject* flyCoinParent = nullptr;
    engine::GameObject* addtext = nullptr;  // "+1" over the coin counter when the treasure pays
    // The star bar's fill amount after step 1 and 2 of its three (the third is the full bar).
    static constexpr float kBarStep1 = 0.38f;
    static constexpr float kBarStep2 = 0.7f;
    // The score that unlocks the challenges, or the smaller score once this many games have ended.
    static constexpr int kUnlockScore = 1000;
    static constexpr int kUnlockGamesScore = 100;
    static constexpr int kUnlockGames = 3;
    // Reads movepath from the scene values; finds the star bar's objects.
    void ReadDailyValues(const nlohmann::json& values);
    void FindDailyReferences();
    // The challenges unlock when the endless game has met its score (or its games and the smaller
    // score) after the tutorial: the start screen's challenge button opens, card 0 is playable.
    bool UnlockDue() const;
    void UnlockChallenges();
    // ---- end of the day's challenges and the star bar -----------------------------------------------

    // ---- the calendar day on the game screen (the calendar sets these from its own scene values) -----
    engine::Text* calendarGameTime = nullptr;    // the day's date, "MMMM d"
    engine::GameObject* flowingLight = nullptr;  // the glint over the month's trophy
    engine::GameObject* bottom = nullptr;        // the board's bottom bar, hidden in the challenge games
    // ---- end of the calendar day ---------------------------------------------------------------------

    // ---- the tutorial (modes/builder_tutorial.cpp) ----------------------------------------------------
    // Runs the tutorial step "Guidance" names, or ends the tutorial (3).
    void Guidance();
    // Lay out step 0 (a four-cell bar into column 5) and step 1 (a square into the centre): the board
    // with its visible and blocking cells, the piece in the middle slot, the slide-in, the finger.
    engine::Sequence Guidance0();
    engine::Sequence Guidance1();
    // After a tutorial piece has been laid and its lines cleared: the next step (or the end, with its 10
    // coins) after the board has been emptied and a second has passed.
    engine::Sequence GuidancePlaced();
    // The tutorial is over from now on: "Guidance" 3 and "GuideFinish" 1 are stored in the same frame,
    // so no restart can find one without the other; the finish is reported once.
    static void StoreGuidanceFinished();
    // The skip button (child 0 of skipGuidance) takes touches or not.
    void SkipGuidanceInteractable(bool interactable);
    // A tutorial step is being laid out: its own second stage gives the pick back.
    bool guidancelaying = false;
    // The hold box's own colour, put back when the tutorial's grey look ends.
    engine::Color guidanceBoxLook = engine::Color::white();

private:
    engine::Sequence GuidanceStep(int step);
    engine::Sequence GuidanceAfterPanel();
    // The step's piece may be picked and the finger shows the way.
    void GuidanceStepReady();
    void LayOutGuidanceBoard(int step);
    void WireSkipGuidance();

public:
    // ---- end of the tutorial -------------------------------------------------------------------------

private:
    engine::Sequence Startup();
    // The challenge button's locked look: plain image, no touches, the locked face.
    void ShowChallengeLocked();
    void WireChallengeButton();
    // The quit statistics: the exit stage of the first quit and of the first three, then the minutes.
    void RecordExitTiming();
    void RecordPlayTime();
    engine::Sequence ShowScoreLater();
    engine::Sequence LevelUpDisplay();
    engine::Sequence BoardStateReturn(engine::GameObject* effect);
    void ApplyTallLayout();
    void Adaptive();
    void FindReferences();
    engine::GameObject* FindPath(const std::string& key) const;
    std::vector<engine::GameObject*> FindPaths(const std::string& key) const;
    engine::Text* FindText(const std::string& key) const;
    void PoolDraw(int pool);
    void DrawFill();
    void FindLooks();
    void ShowClearedCode(engine::GameObject* cell);
    void LightBlock(engine::GameObject* cell);
    void RestoreBlock(engine::GameObject* cell);
    void HidePopups();
    engine::Vector3 PopupPosition() const;
    void KeepPopupsLegible(engine::GameObject* word, engine::GameObject* points) const;
    void ShakeBoard();
    void DeveloperKeys();
    // The resume's first step: board, tray, hold box and stars from the keys, input off, the tray's
    // slide-in started (its tweens are returned so the second step can land them).
    std::vector<engine::Tween> LayOutSnapshot(const SnapshotKeys& keys, bool calendar);
    // The resume's second step: resting places, input on, the tray re-evaluated (or dealt when empty).
    void FinishResume(std::vector<engine::Tween>& slides);
    // A fresh instance of the saved piece template name under parent, or null (logged) for a name
    // that is no piece template.
    engine::GameObject* ResumePiece(const std::string& name, engine::GameObject* parent);
    // The cell's lock overlay for its code: a double lock for 3, a lock for 2, none otherwise.
    void ShowLock(engine::GameObject* cell, int code);
    // The endless tray's slide-in: the slot and shadow holders put out to the left, then tweened to
    // their places in 0.3 s (the tweens are returned so that the caller can land them).
    void PutTrayOut();
    std::vector<engine::Tween> SlideTrayIn();

    std::map<std::string, std::vector<std::string>> paths_;  // scene value -> object paths
    std::map<int, std::span<const rules::CellOffset>> templateOffsets_;  // views of offsetsByTemplate_
    std::map<const engine::GameObject*, std::vector<rules::CellOffset>> offsetsByTemplate_;
    std::vector<rules::CellOffset> previewCells_;  // the covered cells of the last preview
    Looks looks_;
    std::vector<int> pieceLit_;                    // scratch of the preview: piece cells to light
};
