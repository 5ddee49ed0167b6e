/*
 * Acts on gaining focus only; the empty callback discards the recommendation's result.
 */
#include "screens/ar_manager.h"

#include "services/manager/sdk_manager.h"

void ARManager::OnApplicationFocus(bool focus) {
    if (!focus) return;
    nuvel::sdk::SDKManager::Instance().ShowRecommend([](nuvel::sdk::RecommendResult) {});
}
