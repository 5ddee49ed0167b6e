#pragma once
// One card of the challenge page: which of the day's challenges it offers (its kind and level), whether
// it has been won today, and how many stars of the day ("TodayStar") unlock it. Setting() shows the card
// locked (a lock picture and how many stars are still missing) or unlocked (its kind, its goal count and
// its start button); the cleared mark shows when the card has been won.
//
// Scene values: "needstar" (a whole number), and the card's parts by path below the card: "picture",
// "title", "intro", "start", "cleard", "typeimage" (the type image) and "kindname" (the kind in words, shown with the type).
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "board/enums.h"
#include "platform/object.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class ChallengeInfo : public engine::Behaviour<ChallengeInfo> {
public:
    static constexpr const char* kTypeName = "ChallengeInfo";

    void Load(const nlohmann::json& values) override;
    void Awake() override;

    Target target = Target::Cleard;
    int levelindex = 0;  // the level identifier the card plays
    int goal = 0;        // the level's goal count, shown as its title ("x" + goal)
    bool iscleard = false;
    int needstar = 0;

    engine::Image* picture = nullptr;
    engine::Text* title = nullptr;
    engine::Text* intro = nullptr;
    engine::GameObject* start = nullptr;
    engine::GameObject* cleard = nullptr;
    engine::Image* type = nullptr;
    engine::Text* kindname = nullptr;

    // The card's kind, level, goal count and cleared mark, as the day's choice gives them.
    void Show(Target kind, int levelId, int goalCount, bool cleared);
    // The locked or unlocked look for today's stars.
    void Setting();
    // Does nothing: the card's button starts the challenge through the screen controller.
    void Enter() {}
    // Whether today's stars unlock the card.
    bool Unlocked() const;

private:
    engine::GameObject* Part(const char* key) const;
    std::string picturePath_ = "Picture", titlePath_ = "Title", introPath_ = "Intro", startPath_ = "Start",
                cleardPath_ = "Cleard", typePath_ = "Type",
                kindnamePath_ = "Type/KindName";
};
