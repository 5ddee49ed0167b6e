/*
 * Holds one review prompt, up or hidden, and the callbacks waiting for its answer. Init builds the
 * address a rating opens, RequestReview queues a callback and raises the prompt, and Choose hides
 * it, opens the address on a rating and hands the outcome to the waiting callbacks.
 */
#include "platform/vendor/review.h"

#include <algorithm>
#include <cctype>

#include "platform/device.h"
#include "platform/log.h"

namespace engine {
namespace {

bool IsPackageName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        // isalnum is undefined for negative values, which bytes above 127 become where char is
        // signed; the cast prevents that.
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
    });
}

}  // namespace

ReviewPrompt& ReviewPrompt::Instance() {
    static ReviewPrompt prompt;
    return prompt;
}

void ReviewPrompt::Init(const std::string& packageName) {
    if (!IsPackageName(packageName)) {
        Log::Error("ReviewPrompt: '" + packageName + "' is not a package name; rating will open nothing");
        storeUrl_.clear();
        return;
    }
    storeUrl_ = "market://details?id=" + packageName;
}

void ReviewPrompt::RequestReview(std::function<void(ReviewOutcome)> done) {
    if (done) waiting_.push_back(std::move(done));
    if (prompt_.visible) return;
    prompt_.visible = true;
    Log::Info("ReviewPrompt: asking for a review");
}

void ReviewPrompt::Choose(bool rate) {
    if (!prompt_.visible) {
        Log::Warning("ReviewPrompt: an answer without a prompt; ignored");
        return;
    }
    // Hidden before the callbacks run: while it is still true, a RequestReview made from one would
    // return early without raising a new prompt.
    prompt_.visible = false;
    if (rate) {
        if (storeUrl_.empty()) Log::Warning("ReviewPrompt: no store address to open");
        else Device::OpenUrl(storeUrl_);
    }
    Log::Info(std::string("ReviewPrompt: the player chose ") + (rate ? "to rate" : "later"));
    // Taken out first: a callback may ask again, and its request belongs to the next prompt.
    auto callbacks = std::move(waiting_);
    waiting_.clear();
    for (auto& callback : callbacks) callback(rate ? ReviewOutcome::Rated : ReviewOutcome::Later);
}

void ReviewPrompt::Reset() { *this = ReviewPrompt(); }

}  // namespace engine
