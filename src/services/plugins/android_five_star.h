#pragma once
// The in-app review: a scene component made at the first sign-in that asks the player for a review.
// The answer is logged and reported nowhere else.
#include "platform/object.h"

namespace nuvel::sdk {

class AndroidFiveStar : public engine::Behaviour<AndroidFiveStar> {
public:
    static constexpr const char* kTypeName = "AndroidFiveStar";
    // The live review component, or null.
    static inline AndroidFiveStar* Instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    // Starts the review sequence.
    void OpenReview();
    engine::Sequence ShowReview();
};

}  // namespace nuvel::sdk
