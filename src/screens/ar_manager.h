#pragma once
// The cross promotion's scene component: whenever the application gains focus it asks the service
// layer to show the recommendation of other games, and does nothing with the answer.
#include "platform/object.h"

class ARManager : public engine::Behaviour<ARManager> {
public:
    static constexpr const char* kTypeName = "ARManager";
    void OnApplicationFocus(bool focus) override;
};
