/*
 * Small value types for points, colours and rotations, with arithmetic that can largely run at
 * compile time. Rotations are held as quaternions: Euler() builds one from degrees, Rotate() turns
 * a vector by it, and EulerAngles() reads degrees back, brought into range by Repeat360(). The
 * quaternion code assumes unit length and does not normalise, so a caller who fills in x, y, z and
 * w by hand must keep to that.
 */
#pragma once
// Vectors, colours and rotations in the engine's conventions: y up, z away from the camera, angles in
// degrees, Euler angles applied z first, then x, then y.
#include <cmath>

namespace engine {

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vector2&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y); }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    // z defaults to 0, so {3, 4} lies in the z = 0 plane and has Magnitude() 5.
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    // t is not clamped: between 0 and 10, t = 0.5 gives 5 and t = 1.5 gives 15.
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    // White with alpha 0, not black, so a Lerp from white() changes only the alpha: halfway is {1,
    // 1, 1, 0.5}.
    static constexpr Color clear() { return {1, 1, 1, 0}; }
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    // The axis must have length 1, as it is scaled without being normalised. Half the angle is
    // used because Rotate() applies the quaternion on both sides of the vector.
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        const float half = degrees * kDegToRad * 0.5f;
        const float s = std::sin(half);
        return {axis.x * s, axis.y * s, axis.z * s, std::cos(half)};
    }
    // z, then x, then y, as the engine vocabulary expects.
    static Quaternion Euler(Vector3 degrees) {
        // In a product the right-hand rotation acts first, so z stands last.
        return AngleAxis(degrees.y, {0, 1, 0}) * AngleAxis(degrees.x, {1, 0, 0}) * AngleAxis(degrees.z, {0, 0, 1});
    }
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    constexpr Quaternion operator*(Quaternion q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Negating the vector part gives the inverse for unit quaternions only; the length is not
    // divided out.
    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }
    Vector3 Rotate(Vector3 v) const {
        const Quaternion p{v.x, v.y, v.z, 0};
        const Quaternion r = *this * p * Inverse();
        return {r.x, r.y, r.z};
    }
    // Euler angles in 0..360, the inverse of Euler().
    Vector3 EulerAngles() const;
};

// fmod keeps the sign, so -90 stays -90 and then becomes 270. Values just under 360 snap to 0, so
// a rounding error of -0.0001 reads as 0 and not as 359.9999.
inline float Repeat360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 359.9995f) r = 0;
    return r;
}

inline Vector3 Quaternion::EulerAngles() const {
    // Rotation matrix entries for the z-x-y order.
    const float sinX = 2 * (w * x - y * z);
    float ex;
    float ey;
    float ez;
    // Within about 0.8 degrees of x = 90 or -90, y and z turn about nearly the same axis and
    // cannot be told apart. y takes the whole turn and z becomes 0: Euler({90, 30, 10}) reads back
    // as {90, 20, 0}. This also keeps a sine rounded above 1 away from asin.
    if (std::fabs(sinX) >= 0.9999f) {
        ex = std::copysign(90.0f, sinX);
        ey = std::atan2(2 * (w * y - x * z), 1 - 2 * (y * y + z * z)) * kRadToDeg;
        ez = 0;
    } else {
        ex = std::asin(sinX) * kRadToDeg;
        ey = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y)) * kRadToDeg;
        ez = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z)) * kRadToDeg;
    }
    return {Repeat360(ex), Repeat360(ey), Repeat360(ez)};
}

}  // namespace engine
