#pragma once
// The day's three challenges: which kind, difficulty and level each card gets on a new day, the history
// of the last twelve draws that keeps a level from coming back too soon, the cards shown from the
// stored choice, the count-down to midnight on the challenge page and the play-time milestones of a
// first run.
//
// Scene values: "timepanel" (scene path of the count-down's text).
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/enums.h"
#include "modes/level_manager.h"
#include "platform/object.h"
#include "platform/sequence.h"

namespace engine {
class Text;
struct DateTime;
}  // namespace engine

// One draw of the history: its kind (Cleard or Gather) and level.
struct ChallengeLevel {
    Target target = Target::Cleard;
    int levelId = 0;
};

// The difficulty of a card.
enum class Level { Easy = 0, Hard = 1 };

class TimeTool : public engine::Behaviour<TimeTool> {
public:
    static constexpr const char* kTypeName = "TimeTool";
    static inline TimeTool* Instance = nullptr;
    // The history holds the last twelve draws ("CLT" and "CLL" + 0, the oldest, to 11).
    static constexpr int kHistory = 12;
    static constexpr int kCards = 3;
    // The easy levels of each kind, first and last identifier.
    static constexpr int kEasyCommonFirst = 102, kEasyCommonLast = 108;
    static constexpr int kEasyFlowerFirst = 101, kEasyFlowerLast = 107;
    // The first-run milestones stop counting here (seconds).
    static constexpr int kMilestoneEnd = 600;

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    engine::Text* timepanel = nullptr;
    LevelData createlevel;                       // the record drawn last
    std::vector<ChallengeLevel> challengelevel;  // the history, oldest first
    int commonHardTotal = 30;
    int flowerHardTotal = 14;
    int timer = 0;  // seconds counted by the first-run milestones

    // Replaces the history held here by the twelve stored draws (a fresh install: twelve (Cleard, 0)).
    void LoadHistory();
    // A new day's three cards, then the history stored.
    void ChooseChallengeLevel();
    // The difficulty of card index on day "TotalDay".
    Level LevelSet(int index);
    // Card index gets a kind and a level of that kind and difficulty.
    void SingelChallengeLevel(int index, Level level);
    // Draws a level of the kind for card index and stores it as that card's and as the newest draw.
    LevelData CleardLevel(int index, Level level);
    LevelData FlowerLevel(int index, Level level);
    // Writes the history to "CLT" + j and "CLL" + j.
    void RecoreChallengeLevel();
    // The three cards shown from the stored choice, and the challenge badge.
    void Initiazation();
    // Starts the count-down to midnight (once; later calls leave the running one).
    void TimeUpdate();
    engine::Sequence TimeUpdate2();
    // The count-down as shown: the time left until the next local midnight, cut to whole seconds,
    // hh:mm:ss. fraction is the part of now's second that has passed.
    static std::string TimeLeftText(const engine::DateTime& now, double fraction = 0);

    // The identifier to play for a kind and difficulty: a random one that is not in the history with that
    // kind, else (every identifier is there) the one whose latest draw lies furthest back.
    static int DrawLevelId(Target kind, int first, int last, const std::vector<ChallengeLevel>& history);

private:
    LevelData DrawLevel(int index, Level level, Target kind);
    engine::Sequence RecordFirstStart();
    std::string timepanelPath_;
    engine::SequenceHandle countdown_{};
};
