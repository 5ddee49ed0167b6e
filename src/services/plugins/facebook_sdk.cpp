/*
 * Counts and logs each activation; the first also marks the service initialised, and that flag is
 * never cleared here.
 */
#include "services/plugins/facebook_sdk.h"

#include "platform/log.h"

namespace nuvel::sdk {

void FacebookSDK::ActivateApp() {
    if (!initialized_) {
        initialized_ = true;
        engine::Log::Info("FacebookSDK: initialised");
    }
    ++activations_;
    engine::Log::Info("FacebookSDK: app activated");
}

}  // namespace nuvel::sdk
