#include "services/plugins/android_five_star.h"

#include <memory>
#include <optional>

#include "framework/util/config.h"
#include "platform/log.h"
#include "platform/vendor/review.h"
#include "platform/world.h"

namespace nuvel::sdk {

void AndroidFiveStar::Awake() {
    Instance = this;
    // The store page is the application's own, named by its identifier.
    if (const auto appId = Config::ID().GetValue("AppId"); appId && !appId->empty()) {
        engine::ReviewPrompt::Instance().Init(*appId);
    } else {
        engine::Log::Warning("AndroidFiveStar: no \"AppId\" in the configuration; rating opens no store page");
    }
}

void AndroidFiveStar::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void AndroidFiveStar::OpenReview() {
    const engine::SequenceHandle handle = StartSequence(ShowReview());
    // It waits for the player, which a settling world must not wait for.
    if (handle && gameObject().world()) gameObject().world()->sequences().SetBackground(handle);
}

engine::Sequence AndroidFiveStar::ShowReview() {
    // Shared with the prompt's callback, which may outlive this component and its sequence.
    auto outcome = std::make_shared<std::optional<engine::ReviewOutcome>>();
    engine::ReviewPrompt::Instance().RequestReview([outcome](engine::ReviewOutcome answer) { *outcome = answer; });
    const std::optional<engine::ReviewOutcome>* answer = outcome.get();  // kept alive by the frame's outcome
    co_await engine::Until([answer] { return answer->has_value(); });
    engine::Log::Info(std::string("AndroidFiveStar: review flow finished (") +
                      (**outcome == engine::ReviewOutcome::Rated ? "rated" : "later") + ")");
}

}  // namespace nuvel::sdk
