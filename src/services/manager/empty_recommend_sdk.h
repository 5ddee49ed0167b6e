#pragma once
// Holds the cross-promotion place in the plug-in list until the cross-promotion plug-in replaces it:
// it prepares nothing and has nothing to recommend.
#include "services/manager/sdk_base.h"

namespace nuvel::sdk {

class EmptyRecommendSDK : public SDKBase, public IAR {
public:
    void ShowRecommend(RecommendCallback callback) override {
        if (callback) callback(RecommendResult::NONE);
    }
};

}  // namespace nuvel::sdk
