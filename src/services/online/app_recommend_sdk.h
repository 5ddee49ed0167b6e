#pragma once
// The cross-promotion plug-in: the manager's way to the promotion. ShowRecommend asks the live
// AppRecommend to show and passes its results on as the framework's (none -> NONE, show -> DISPLAY,
// close -> DISMISS, click -> CLICK); with no promotion in the scene it answers NONE at once.
#include "services/manager/sdk_base.h"
#include "services/online/recommend_records.h"

namespace nuvel::sdk {

class AppRecommendSDK : public SDKBase, public IAR {
public:
    static RecommendResult Translate(Recommend::RecommendResult result);
    void ShowRecommend(RecommendCallback callback) override;
};

}  // namespace nuvel::sdk
