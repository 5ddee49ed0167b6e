/*
 * Keeps the lists of cameras and box colliders in the current Context, converts between screen
 * pixels and world space, and casts rays against the colliders. Components add themselves to the
 * lists and take themselves out through their lifecycle methods, and Camera::main and
 * Physics::Raycast walk those lists. The conversions read only the camera's position, so the view
 * looks along +z. ScreenPointToRay gives a ray of unit direction, which is what makes the
 * distances in Raycast world units.
 */
#include "platform/camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/context.h"
#include "platform/json_values.h"
#include "platform/screen.h"

namespace engine {
namespace {

// The world's enabled cameras and colliders.
struct CameraLists {
    // Plain pointers that own nothing, so a component must be removed before it dies. The order is
    // that of enabling, which Camera::main falls back on.
    std::vector<Camera*> cameras;
    std::vector<BoxCollider*> colliders;
};

std::vector<Camera*>& Cameras() { return Context::Current().Get<CameraLists>().cameras; }
std::vector<BoxCollider*>& Colliders() { return Context::Current().Get<CameraLists>().colliders; }

// An item that is not in the list is no error, so OnDestroy may follow OnDisable.
template <class T> void Remove(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}  // namespace

void Camera::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "orthographic", orthographic);
    ReadField(values, "orthographicSize", orthographicSize);
    ReadField(values, "minimumWidth", minimumWidth);
    ReadField(values, "fieldOfView", fieldOfView);
    ReadField(values, "cullingMask", cullingMask);
    ReadField(values, "depth", depth);
    if (auto it = values.find("layers"); it != values.end() && it->is_array()) {
        // A layers array replaces any cullingMask read above: [0, 3] gives 1 + 8 = 9. Entries that
        // are not integers are skipped.
        cullingMask = 0;
        for (auto& layer : *it)
            if (layer.is_number_integer()) cullingMask |= 1 << layer.get<int>();
    }
}

void Camera::OnEnable() { Cameras().push_back(this); }
void Camera::OnDisable() { Remove(Cameras(), this); }
void Camera::OnDestroy() { Remove(Cameras(), this); }

const std::vector<Camera*>& Camera::all() { return Cameras(); }

// The first enabled camera tagged MainCamera wins, else the first one enabled; null when there is
// none.
Camera* Camera::main() {
    for (Camera* camera : Cameras())
        if (camera->gameObject().CompareTag("MainCamera")) return camera;
    return Cameras().empty() ? nullptr : Cameras().front();
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

// Grows the view on narrow screens so that minimumWidth still fits: with size 5, minimumWidth 10
// and aspect 0.5 the half height becomes 10, and the full width 20 * 0.5 = 10.
float Camera::ViewHalfHeight() const { return std::max(orthographicSize, 0.5f * minimumWidth / aspect()); }

// screen.z is the distance in front of the eye along z, not a world coordinate. In perspective a
// distance of 0 gives the eye itself for every pixel.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Vector3 eye = transform().position();
    // Maps pixels to -1..1 across the screen: x = 600 on a width of 800 gives 0.5.
    const float nx = screen.x / static_cast<float>(Screen::width()) * 2 - 1;
    const float ny = screen.y / static_cast<float>(Screen::height()) * 2 - 1;
    if (orthographic)
        return {eye.x + nx * ViewHalfHeight() * aspect(), eye.y + ny * ViewHalfHeight(), eye.z + screen.z};
    const float halfHeight = std::tan(fieldOfView * 0.5f * kDegToRad) * screen.z;
    return {eye.x + nx * halfHeight * aspect(), eye.y + ny * halfHeight, eye.z + screen.z};
}

// The inverse of ScreenToWorldPoint, with the distance from the eye returned in z.
Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 eye = transform().position();
    const float distance = world.z - eye.z;
    float halfHeight = ViewHalfHeight();
    // A point level with the eye would make the height 0 and the divisions below fail, so it is
    // projected as if at distance 1.
    if (!orthographic) halfHeight = std::tan(fieldOfView * 0.5f * kDegToRad) * (distance == 0 ? 1 : distance);
    const float nx = (world.x - eye.x) / (halfHeight * aspect());
    const float ny = (world.y - eye.y) / halfHeight;
    return {(nx + 1) * 0.5f * static_cast<float>(Screen::width()), (ny + 1) * 0.5f * static_cast<float>(Screen::height()),
            distance};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    if (orthographic) {
        // Orthographic rays are parallel, so the pixel moves the origin, on the near plane, and
        // not the direction.
        Vector3 origin = ScreenToWorldPoint({screen.x, screen.y, nearClip});
        return {origin, {0, 0, 1}};
    }
    const Vector3 eye = transform().position();
    // Any depth in front of the eye gives the same direction; 1 also keeps the vector from having
    // zero length.
    const Vector3 far = ScreenToWorldPoint({screen.x, screen.y, 1});
    Vector3 direction = far - eye;
    return {eye, direction / direction.Magnitude()};
}

void BoxCollider::Load(const nlohmann::json& values) {
    Component::Load(values);
    ReadField(values, "center", center);
    ReadField(values, "size", size);
}

// Registered from Awake to OnDestroy, unlike cameras, so all() also holds disabled colliders and
// users must filter them as Raycast does.
void BoxCollider::Awake() { Colliders().push_back(this); }
void BoxCollider::OnDestroy() { Remove(Colliders(), this); }
const std::vector<BoxCollider*>& BoxCollider::all() { return Colliders(); }

Vector3 BoxCollider::WorldMin() const {
    const Vector3 scale = transform().lossyScale();
    const Vector3 c = transform().TransformPoint(center);
    const Vector3 half = Vector3::Scale(size, scale) * 0.5f;
    // The absolute value keeps the minimum below the maximum under a negative scale: size 2 at
    // scale -3 gives a half extent of 3.
    return {c.x - std::fabs(half.x), c.y - std::fabs(half.y), c.z - std::fabs(half.z)};
}

Vector3 BoxCollider::WorldMax() const {
    const Vector3 scale = transform().lossyScale();
    const Vector3 c = transform().TransformPoint(center);
    const Vector3 half = Vector3::Scale(size, scale) * 0.5f;
    return {c.x + std::fabs(half.x), c.y + std::fabs(half.y), c.z + std::fabs(half.z)};
}

// Returns the nearest hit within maxDistance, or nothing. The direction must have unit length for
// distances to be world units.
std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
    std::optional<RaycastHit> best;
    for (BoxCollider* collider : Colliders()) {
        // Bit n of the mask admits layer n, so a mask of 8 admits only layer 3.
        if (!collider->isActiveAndEnabled() || !((layerMask >> collider->gameObject().layer()) & 1)) continue;
        const Vector3 lo = collider->WorldMin();
        const Vector3 hi = collider->WorldMax();
        // Slab test.
        float tNear = 0;
        // Starting from 0..maxDistance rules out boxes behind the origin or too far off; an origin
        // inside a box hits at distance 0.
        float tFar = maxDistance;
        const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
        const float dir[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
        const float mins[3] = {lo.x, lo.y, lo.z};
        const float maxs[3] = {hi.x, hi.y, hi.z};
        bool hit = true;
        for (int axis = 0; axis < 3 && hit; ++axis) {
            // A ray parallel to this pair of faces never crosses them, so it can hit only if it
            // starts between them; this also avoids dividing by zero.
            if (std::fabs(dir[axis]) < 1e-9f) {
                hit = origin[axis] >= mins[axis] && origin[axis] <= maxs[axis];
                continue;
            }
            float t1 = (mins[axis] - origin[axis]) / dir[axis];
            float t2 = (maxs[axis] - origin[axis]) / dir[axis];
            // A negative direction meets the maximum face first, so the two are put in order of
            // entry and exit.
            if (t1 > t2) std::swap(t1, t2);
            tNear = std::max(tNear, t1);
            tFar = std::min(tFar, t2);
            // The ray must be inside all three slabs at once: x over 2..5 and y over 6..8 gives
            // tNear 6 and tFar 5, a miss.
            hit = tNear <= tFar;
        }
        // At equal distances the collider registered first is kept.
        if (!hit || (best && best->distance <= tNear)) continue;
        best = RaycastHit{collider, &collider->transform(), ray.origin + ray.direction * tNear, tNear};
    }
    return best;
}

}  // namespace engine
