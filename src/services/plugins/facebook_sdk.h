#pragma once
// The social plug-in: reports app activation at set-up and on every resume, initialising its service
// first when needed. This machine has no social service, so activation is a log line. Not installed by
// the manager's set-up.
#include "services/manager/sdk_base.h"

namespace nuvel::sdk {

class FacebookSDK : public SDKBase {
public:
    void OnInit() override { ActivateApp(); }
    void OnResume() override { ActivateApp(); }

    bool IsInitialized() const { return initialized_; }
    int Activations() const { return activations_; }

private:
    void ActivateApp();

    bool initialized_ = false;
    int activations_ = 0;
};

}  // namespace nuvel::sdk
