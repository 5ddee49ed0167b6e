#pragma once
// Our own in-app review: a small in-game prompt ("Rate" / "Later") that the UI layer draws from Prompt().
// Rating opens the store page, market://details?id=<package>, through Device::OpenUrl. Main thread only.
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class ReviewOutcome { Rated, Later };

struct ReviewPromptState {
    bool visible = false;
};

class ReviewPrompt {
public:
    static ReviewPrompt& Instance();

    // A package name is letters, digits, '_' and '.'; anything else is refused (logged) and rating then
    // opens nothing.
    void Init(const std::string& packageName);
    // Empty until a valid Init.
    const std::string& storeUrl() const { return storeUrl_; }

    // Shows the prompt. A request while it is already up only adds its callback to the waiting ones.
    void RequestReview(std::function<void(ReviewOutcome)> done = {});
    const ReviewPromptState& Prompt() const { return prompt_; }
    // The player's answer: hides the prompt, opens the store page on rate, then calls back.
    void Choose(bool rate);

    // Back to uninitialised and hidden (tests).
    void Reset();

private:
    std::string storeUrl_;
    ReviewPromptState prompt_;
    std::vector<std::function<void(ReviewOutcome)>> waiting_;
};

}  // namespace engine
