/*
 * Stands between the framework and the scene's promotion: a request goes down to the live
 * instance, and each result comes back through Translate. The lambda keeps its own copy of the
 * callback, so the caller's may be gone before the promotion answers.
 */
#include "services/online/app_recommend_sdk.h"

#include "services/online/app_recommend.h"

namespace nuvel::sdk {

RecommendResult AppRecommendSDK::Translate(Recommend::RecommendResult result) {
    switch (result) {
        case Recommend::RecommendResult::none: return RecommendResult::NONE;
        case Recommend::RecommendResult::show: return RecommendResult::DISPLAY;
        case Recommend::RecommendResult::close: return RecommendResult::DISMISS;
        case Recommend::RecommendResult::click: return RecommendResult::CLICK;
    }
    // Reached by a value outside the enumerators, such as one cast from an integer.
    return RecommendResult::NONE;
}

void AppRecommendSDK::ShowRecommend(RecommendCallback callback) {
    Recommend::AppRecommend* recommend = Recommend::AppRecommend::Instance;
    if (!recommend) {
        if (callback) callback(RecommendResult::NONE);
        return;
    }
    recommend->ShowRecommand([callback](Recommend::RecommendResult result) {
        if (callback) callback(Translate(result));
    });
}

}  // namespace nuvel::sdk
