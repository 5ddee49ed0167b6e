#pragma once
// Cameras and ray casts. A camera looks along +z from its position; orthographic cameras map the screen
// onto 2 x orthographicSize world units of height, perspective ones onto their vertical field of view.
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace engine {

struct Ray {
    Vector3 origin;
    Vector3 direction;
};

class Camera : public Behaviour<Camera> {
public:
    static constexpr const char* kTypeName = "Camera";
    void Load(const nlohmann::json& values) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    bool orthographic = true;
    float orthographicSize = 10.6f;
    // World width an orthographic camera keeps whole on screens narrower than it: the view grows
    // taller instead of cutting the sides off. 0 keeps the height fixed on every shape.
    float minimumWidth = 0;
    float fieldOfView = 60.0f;
    int cullingMask = -1;  // bit per layer
    float depth = 0;
    float nearClip = 0.3f;

    float aspect() const;
    // Half the world height an orthographic camera shows on this screen.
    float ViewHalfHeight() const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;  // z: distance from the camera
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    bool Draws(int layer) const { return (cullingMask >> layer) & 1; }

    // The camera tagged "MainCamera", else the first enabled one.
    static Camera* main();
    static const std::vector<Camera*>& all();
};

class BoxCollider : public Behaviour<BoxCollider> {
public:
    static constexpr const char* kTypeName = "BoxCollider";
    void Load(const nlohmann::json& values) override;
    // Listed from creation to destruction, so that a collider switched on or off by its enabled flag
    // alone is cast against exactly while it is enabled on an active object.
    void Awake() override;
    void OnDestroy() override;

    Vector3 center;
    Vector3 size{1, 1, 1};

    // World-space axis-aligned bounds (rotation is ignored: colliders here are upright boxes).
    Vector3 WorldMin() const;
    Vector3 WorldMax() const;
    static const std::vector<BoxCollider*>& all();
};

struct RaycastHit {
    BoxCollider* collider = nullptr;
    Transform* transform = nullptr;
    Vector3 point;
    float distance = 0;
};

class Physics {
public:
    // The nearest enabled collider on an active object that the ray meets.
    static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = 1e9f, int layerMask = -1);
};

}  // namespace engine
