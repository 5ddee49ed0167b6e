#include "framework/scene/scene_base.h"

#include "platform/log.h"
#include "platform/world.h"
#include "services/manager/sdk_manager.h"
#include "services/online/online_time_http.h"

namespace nuvel {

using sdk::SDKManager;

void SceneBase::Awake() {
    ComponentEx::Awake();
    Instance = this;
    // This game has one scene, so surviving scene changes asks nothing more of the root object.
    // Making the manager sets it up already; the call states that the scene root is what starts it.
    SDKManager::Instance().OnInit();
}

void SceneBase::Start() {
    SDKManager::Instance().Login();
    engine::World* world = gameObject().world();
    if (!world) world = engine::World::Current();
    if (world) AddOnlineTimeReporter(*world->CreateObject(kOnlineTimeObjectName));
    OnFirstActivation();
}

void SceneBase::AddOnlineTimeReporter(engine::GameObject& onlineTime) { onlineTime.AddComponent<OnlineTimeHttp>(); }

void SceneBase::Update() {
    SDKManager::Instance().OnUpdate();
    OnEveryFrame();
}

void SceneBase::OnApplicationPause(bool paused) {
    if (paused) {
        engine::Log::Info("SceneBase: application paused");
        SDKManager::Instance().OnPause();
    } else {
        engine::Log::Info("SceneBase: application resumed");
        SDKManager::Instance().OnResume();
    }
}

void SceneBase::OnApplicationQuit() {
    engine::Log::Info("SceneBase: application quits");
    SDKManager::Instance().OnDestroy();
}

void SceneBase::OnDestroy() {
    if (Instance == this) Instance = nullptr;
    ComponentEx::OnDestroy();
}

}  // namespace nuvel
