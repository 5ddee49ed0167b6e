// The board's challenge side: the cells a level lays out, locks that break and blocks that fly off a
// cleared line, the flowers and stars they give, the growing goal of a Common level, the win and loss
// test, the level's tray and the stars of dealt pieces.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "board/block_control.h"
#include "board/block_prop.h"
#include "board/builder.h"
#include "board/grid.h"
#include "board/seams.h"
#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/rect_transform.h"
#include "platform/render_components.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "screens/audio_manager.h"
#include "screens/setting.h"

using engine::ChildAt;
using engine::GameObject;
using engine::Prefs;
using engine::Tween;
using engine::Vector3;
using engine::Wait;

namespace {

constexpr float kFlightSeconds = 3.0f;  // a flying block is gone from the screen by then
constexpr float kCollectSeconds = 0.3f;  // a flower or star on its way to the goal or the star bar
constexpr float kFlowerDrop = 0.5f;      // a flower shows below its cell

GameObject* BlockVisual(GameObject* cell) { return ChildAt(cell, 1); }

void PlayParticles(GameObject* object) {
    if (auto* particles = object ? object->GetComponent<engine::ParticleSystem>() : nullptr) particles->Play();
}

// The flying block, its wait and its spin are looks: they draw on a sequence of their own, made from
// the cell and the frame, so that a clear never changes which pieces are dealt later.
class FlightDice {
public:
    FlightDice(const GameObject& cell, int frame)
        : engine_(static_cast<std::uint32_t>(cell.id() * 2654435761u) ^ static_cast<std::uint32_t>(frame * 40503u)) {}
    // A whole number in [min, maxExclusive).
    int Whole(int min, int maxExclusive) {
        return min + static_cast<int>(engine_() % static_cast<std::uint32_t>(maxExclusive - min));
    }
    // A number in [min, max].
    float Between(float min, float max) {
        return min + (max - min) * static_cast<float>(engine_()) / static_cast<float>(std::mt19937::max());
    }

private:
    std::mt19937 engine_;
};

}  // namespace

// --- scene references ---

void Builder::FindLevelReferences() {
    jumpblockcycle = FindPath("jumpblockcycle");
    jumpblockemploy = FindPath("jumpblockemploy");
    flowerlibrary = FindPath("flowerlibrary");
    floweremploy = FindPath("floweremploy");
    starlibrary = FindPath("starlibrary");
    staremploy = FindPath("staremploy");
    starpos = FindPaths("starpos");
    barstar = FindPaths("barstar");
}

GameObject* Builder::TakeFromPool(GameObject* pool, const char* templatePath, GameObject* parent, Vector3 at) {
    GameObject* object = ChildAt(pool, 0);
    if (!object) {
        const GameObject* templ = engine::Resources::LoadTemplate(templatePath);
        if (!templ) return nullptr;
        object = engine::Instantiate(*templ, parent ? &parent->transform() : nullptr);
    }
    object->transform().SetParent(parent ? &parent->transform() : nullptr);
    object->transform().SetPosition(at);
    object->transform().SetRotation(engine::Quaternion::identity());
    object->SetActive(true);
    return object;
}

void Builder::BackToPool(GameObject* object, GameObject* pool) {
    if (!object) return;
    Tween::Kill(object);
    object->SetActive(false);
    if (pool) object->transform().SetParent(&pool->transform());
    else engine::Destroy(object);
}

Vector3 Builder::WorldPlaceOf(GameObject* target, Vector3 fallback) const {
    if (!target) return fallback;
    const engine::RectTransform* rect = target->rectTransform();
    if (!rect) return target->transform().position();
    // A place on the canvas: the world point under its centre, at the flier's depth.
    const engine::Camera* camera = cameras.empty() ? nullptr : cameras[0];
    if (!camera) return fallback;
    const engine::Rect screen = rect->ScreenRect();
    const Vector3 cameraAt = camera->gameObject().transform().position();
    Vector3 world = camera->ScreenToWorldPoint({screen.x + screen.width / 2, screen.y + screen.height / 2,
                                                fallback.z - cameraAt.z});
    world.z = fallback.z;
    return world;
}

// --- laying out a level ---

void Builder::LayOutLevelCell(GameObject* cell, int code, bool flag) {
    Grid* grid = cell ? cell->GetComponent<Grid>() : nullptr;
    GameObject* visual = BlockVisual(cell);
    if (!grid || !visual) return;
    grid->isstar = flag;
    if (code == 0) {
        grid->gridblockdata = 0;
        ShowLock(cell, 0);
        visual->SetActive(false);
        return;
    }
    visual->SetActive(true);
    grid->gridblockdata = code;
    // The flag is a flower in a challenge and a star on a calendar day.
    const Look carried = IsEndless(mode) ? looks_.star : looks_.targetFlower;
    SetLook(ChildAt(visual, 0), flag ? carried : looks_.underBlock);
    ShowLock(cell, code);
}

void Builder::ShowChallengeProgress(int done) {
    if (challengetitle) challengetitle->text = std::to_string(done) + "/" + std::to_string(targetnum);
    if (Setting::Instance) Setting::Instance->TitleAdaptive(done, targetnum);
}

void Builder::LevelFill() {
    for (const std::string& name : curLevelData.TrayPieces()) blocks.push_back(Block(name));
}

// --- a cell of a cleared line ---

void Builder::JumpBlockGenerate(GameObject* cell) {
    if (cell) StartSequence(JumpBlockGenerate2(cell));
}

engine::Sequence Builder::JumpBlockGenerate2(GameObject* cell) {
    Grid* grid = cell->GetComponent<Grid>();
    GameObject* visual = BlockVisual(cell);
    if (!grid || !visual) co_return;
    // The flier wears the block's own look (a flower block stays pink in the air).
    GameObject* body = ChildAt(visual, 0);
    const auto* bodyLook = body ? body->GetComponent<engine::MeshRenderer>() : nullptr;
    const GameObject* top = ChildAt(body, 0);
    const auto* topLook = top ? top->GetComponent<engine::MeshRenderer>() : nullptr;
    const Look flown{bodyLook ? bodyLook->material : looks_.underBlock.body, topLook ? topLook->material : looks_.underBlock.top};

    // 1. A lock broke (or a double lock lost one): the block stays.
    // 2. Otherwise the block is gone: it counts in a Common level.
    ShowClearedCode(cell);
    if (grid->gridblockdata != 0) co_return;
    if (target == Target::Cleard) {
        initialtarget += 1;
        ShowChallengeProgress(initialtarget);
        if (GoalReached()) StartSequence(StopInputAtGoal());
    }

    // 3. The flying block, still.
    const Vector3 at = cell->transform().position();
    GameObject* flier = TakeFromPool(jumpblockcycle, "Prefabs/JumpBlock", jumpblockemploy, at);
    const std::uint64_t flierId = flier ? flier->id() : 0;
    auto* physics = flier ? flier->GetComponent<engine::Rigidbody>() : nullptr;
    if (physics) {
        physics->isKinematic = true;
        physics->velocity = Vector3::zero();
        physics->angularVelocity = Vector3::zero();
    }
    if (flier) SetLook(ChildAt(flier, 0), flown);

    // 4.
    FlightDice dice(*cell, engine::Time::frameCount());
    co_await Wait(dice.Between(0.1f, 0.2f));

    // 5. What the block carried.
    if (addstarswitch && grid->isstar) {
        if (target == Target::Gather) {
            const Vector3 below{at.x, at.y - kFlowerDrop, at.z - 0.3f};
            if (GameObject* flower = TakeFromPool(flowerlibrary, "Prefabs/Flower", floweremploy, below)) starcount.push_back(flower);
        } else if (target == Target::None) {
            Prefs::SetInt("BarStar", rules::SaturatingAdd(Prefs::GetInt("BarStar"), 1));
            Prefs::SetInt("AllStar", rules::SaturatingAdd(Prefs::GetInt("AllStar"), 1));
            const Vector3 below{at.x, at.y - kFlowerDrop, at.z - 0.3f};
            if (GameObject* star = TakeFromPool(starlibrary, "Prefabs/Star", staremploy, below)) starcount.push_back(star);
            grid->isstar = false;
        }
    }

    // 6. Off it goes.
    engine::World* world = gameObject().world();
    auto alive = [world](std::uint64_t id) { return id != 0 && world && world->IsAlive(id) ? world->FindById(id) : nullptr; };
    physics = alive(flierId) ? alive(flierId)->GetComponent<engine::Rigidbody>() : nullptr;
    if (physics) {
        physics->isKinematic = false;
        const Vector3 push{static_cast<float>(dice.Whole(-4, 4)), dice.Between(5.0f, 10.0f), dice.Between(-5.0f, -1.0f)};
        physics->AddForce(push, engine::ForceMode::Impulse);
        physics->angularVelocity = {static_cast<float>(dice.Whole(-360, 360)), static_cast<float>(dice.Whole(-360, 360)),
                                    static_cast<float>(dice.Whole(-360, 360))};
    }

    // 7. Its way back to the pool is housekeeping that "settle" need not wait for.
    if (!flierId) co_return;
    const engine::SequenceHandle back = StartSequence(LandFlier(flierId));
    if (back && world) world->sequences().SetBackground(back);
}

engine::Sequence Builder::LandFlier(std::uint64_t flierId) {
    co_await Wait(kFlightSeconds);
    engine::World* world = gameObject().world();
    GameObject* landed = world && world->IsAlive(flierId) ? world->FindById(flierId) : nullptr;
    if (!landed) co_return;
    if (auto* still = landed->GetComponent<engine::Rigidbody>()) {
        still->isKinematic = true;
        still->velocity = Vector3::zero();
        still->angularVelocity = Vector3::zero();
    }
    BackToPool(landed, jumpblockcycle);
}

// The placement that reached a Common goal gives the pick back when it ends, in this frame; the pick
// is taken away again before any later frame reads the pointer, so no piece is laid after the win.
engine::Sequence Builder::StopInputAtGoal() {
    co_await engine::EndOfFrame{};
    if (BlockControl::Instance && IsChallenge(mode) && GoalReached()) BlockControl::Instance->isuse = false;
}

// --- the after-clear work ---

engine::Sequence Builder::FlowerMove(int /*i*/) {
    // Flowers of later clears that land while these fly are gathered in the same run.
    while (!starcount.empty()) {
        const std::vector<GameObject*> flowers = std::move(starcount);
        starcount.clear();
        // 1. They count at once; the text catches up one flower at a time.
        int shown = initialtarget;
        initialtarget += static_cast<int>(flowers.size());
        if (GoalReached() && BlockControl::Instance) BlockControl::Instance->isuse = false;
        // 2.
        GameObject* icon = Setting::Instance && Setting::Instance->target ? &Setting::Instance->target->gameObject() : nullptr;
        for (GameObject* flower : flowers) {
            AudioManager::PlaySFX("block_star");
            const Vector3 from = flower->transform().position();
            Tween::Move(flower, WorldPlaceOf(icon, from + Vector3{0, 4, 0}), kCollectSeconds);
            co_await Wait(kCollectSeconds);
            BackToPool(flower, flowerlibrary);
            shown += 1;
            ShowChallengeProgress(shown);
            PlayParticles(ChildAt(ChildAt(icon, 0), 0));
        }
    }
    // 3.
    ChallengeState();
}

engine::Sequence Builder::StarMove(int i) {
    const std::vector<GameObject*> stars = std::move(starcount);
    starcount.clear();
    for (GameObject* star : stars) {
        AudioManager::PlaySFX("block_star");
        const std::size_t at = static_cast<std::size_t>(std::clamp(i, 0, 2));
        GameObject* place = at < starpos.size() ? starpos[at] : nullptr;
        const Vector3 from = star->transform().position();
        Tween::Move(star, WorldPlaceOf(place, from + Vector3{0, 4, 0}), kCollectSeconds);
        co_await Wait(kCollectSeconds);
        BackToPool(star, starlibrary);
        if (i == 0 || i == 1) {
            if (static_cast<std::size_t>(i) < barstar.size() && barstar[static_cast<std::size_t>(i)])
                barstar[static_cast<std::size_t>(i)]->SetActive(true);
        } else {
            for (GameObject* marker : barstar)
                if (marker) marker->SetActive(false);
        }
        i = i >= 2 ? 0 : i + 1;
    }
}

void Builder::ChallengeState() {
    if (target == Target::Cleard || target == Target::Gather) {
        if (GoalReached()) {
            AudioManager::PlaySFX("block_new");
            if (Setting::Instance) Setting::Instance->Complete();
        } else if (!AnyUsablePiece()) {
            AudioManager::PlaySFX("block_lose");
            if (Setting::Instance) Setting::Instance->Fail();
        }
    }
    awarding = false;
}

bool Builder::AnyUsablePiece() const {
    if (!blockbuilder) return false;
    for (const auto& slot : blockbuilder->transform().children()) {
        const GameObject* piece = ChildAt(slot.get(), 0);
        const auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
        if (prop && prop->isusable) return true;
    }
    return false;
}

// --- the growing goal of a Common level ---

void Builder::CountPlacedCells(int count) {
    targetnum = rules::SaturatingAdd(targetnum, count);
    ShowChallengeProgress(initialtarget);
}

// --- stars on dealt pieces ---

int Builder::FieldStarCount() const {
    int stars = 0;
    for (const auto& row : gridstate)
        for (const Grid* grid : row)
            if (grid && grid->isstar) ++stars;
    return stars;
}

bool Builder::StarRan(int ran, int score) {
    if (score <= 1500) return ran <= 2;
    if (score <= 2000) return ran <= 3;
    return ran <= 4;
}

bool Builder::StarRan(int ran) const { return StarRan(ran, ScoreValue()); }

void Builder::AppearStar(GameObject* piece) {
    auto* prop = piece ? piece->GetComponent<BlockProp>() : nullptr;
    GameObject* cells = ChildAt(piece, 0);
    if (!prop || !cells || cells->transform().childCount() == 0) return;
    if (!starswtich || FieldStarCount() > 2 || !StarRan(engine::Random::Range(0, 10))) return;
    prop->starpos = engine::Random::Range(0, cells->transform().childCount());
    prop->isstar = true;
    SetLook(ChildAt(cells, prop->starpos), prop->isusable ? looks_.star : looks_.starGray);
    starswtich = false;
}
