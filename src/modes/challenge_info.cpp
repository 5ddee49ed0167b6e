/*
 * Fills one card of the challenge page from two inputs: the day's choice handed to Show, and the
 * star count kept in the preferences. Load takes the part paths from the scene values, and Awake
 * turns them into pointers once, leaving null for a part that isn't found, so the later methods
 * test each pointer before using it. Setting picks its picture from the target that Show stored,
 * so Show has to run first for the card to match its challenge.
 */
#include "modes/challenge_info.h"


#include <nlohmann/json.hpp>

#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"

using engine::GameObject;

namespace {

constexpr const char* kLockedPicture = "Material/UnLock";

void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

void ChallengeInfo::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "needstar", needstar);
    engine::ReadField(values, "picture", picturePath_);
    engine::ReadField(values, "title", titlePath_);
    engine::ReadField(values, "intro", introPath_);
    engine::ReadField(values, "start", startPath_);
    engine::ReadField(values, "cleard", cleardPath_);
    // "type" names the component itself in scene data.
    engine::ReadField(values, "typeimage", typePath_);
    engine::ReadField(values, "kindname", kindnamePath_);
}

// An empty path gives null silently, so a scene can leave a part out on purpose; a path that leads
// nowhere gives null with a warning. An unknown key also ends as null, because no path is chosen.
GameObject* ChallengeInfo::Part(const char* key) const {
    const std::string* path = nullptr;
    const std::string_view name = key;
    if (name == "picture") path = &picturePath_;
    if (name == "title") path = &titlePath_;
    if (name == "intro") path = &introPath_;
    if (name == "start") path = &startPath_;
    if (name == "cleard") path = &cleardPath_;
    if (name == "type") path = &typePath_;
    if (name == "kindname") path = &kindnamePath_;
    if (!path || path->empty()) return nullptr;
    engine::Transform* found = transform().Find(*path);
    if (!found) engine::Log::Warning("ChallengeInfo: card '" + gameObject().name() + "' has no '" + *path + "' for " + key);
    return found ? &found->gameObject() : nullptr;
}

void ChallengeInfo::Awake() {
    auto image = [this](const char* key) {
        GameObject* part = Part(key);
        return part ? part->GetComponent<engine::Image>() : nullptr;
    };
    auto text = [this](const char* key) {
        GameObject* part = Part(key);
        return part ? part->GetComponent<engine::Text>() : nullptr;
    };
    picture = image("picture");
    title = text("title");
    intro = text("intro");
    start = Part("start");
    cleard = Part("cleard");
    type = image("type");
    kindname = text("kindname");
}

void ChallengeInfo::Show(Target kind, int levelId, int goalCount, bool cleared) {
    // Any kind other than Gather is stored as Cleard, so the later choices have just two cases.
    target = kind == Target::Gather ? Target::Gather : Target::Cleard;
    levelindex = levelId;
    goal = goalCount;
    iscleard = cleared;
    if (type) type->SetSprite(target == Target::Gather ? "Material/Flower" : "Material/Common");
    if (title) title->text = "x" + std::to_string(goal);
    if (kindname) kindname->text = target == Target::Gather ? "Gather the flowers" : "Clear the blocks";
    SetActive(cleard, iscleard);
}

bool ChallengeInfo::Unlocked() const { return engine::Prefs::GetInt("TodayStar") >= needstar; }

// The cleared mark is left alone here, since Show sets it. With the default paths the kind's words
// sit below the type image, so they appear and vanish with it.
void ChallengeInfo::Setting() {
    const int stars = engine::Prefs::GetInt("TodayStar");
    if (Unlocked()) {
        SetActive(intro ? &intro->gameObject() : nullptr, false);
        SetActive(title ? &title->gameObject() : nullptr, true);
        SetActive(start, true);
        SetActive(type ? &type->gameObject() : nullptr, true);
        if (picture) picture->SetSprite(target == Target::Gather ? "Material/Gather" : "Material/Cleard");
        return;
    }
    if (picture) picture->SetSprite(kLockedPicture);
    SetActive(intro ? &intro->gameObject() : nullptr, true);
    SetActive(title ? &title->gameObject() : nullptr, false);
    SetActive(start, false);
    SetActive(type ? &type->gameObject() : nullptr, false);
    // Reached only when locked, so this is at least 1: needstar 5 with 3 stars gives "2 stars",
    // with 4 stars "1 star".
    const int missing = needstar - stars;
    if (intro)
        intro->text = "You also need to collect\n" + std::to_string(missing) + (missing == 1 ? " star" : " stars") +
                      " to unlock this challenge";
}
