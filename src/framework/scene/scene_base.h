#pragma once
// The scene root: starts the service layer when it is created, signs in to the game services and makes
// the online-time reporter's object when it first becomes active, and forwards the application's pause,
// resume, quit and every frame to SDKManager.
#include "framework/scene/component_ex.h"

namespace nuvel {

class SceneBase : public BehaviourEx<SceneBase> {
public:
    static constexpr const char* kTypeName = "SceneBase";
    static constexpr const char* kOnlineTimeObjectName = "OnlineTime";

    // The live scene root, or null.
    static inline SceneBase* Instance = nullptr;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

protected:
    // First activation, after the base's own steps.
    virtual void OnFirstActivation() {}
    // Every frame, after the service layer has had it.
    virtual void OnEveryFrame() {}

private:
    // Gives the "OnlineTime" object its online-time reporter.
    static void AddOnlineTimeReporter(engine::GameObject& onlineTime);
};

}  // namespace nuvel
