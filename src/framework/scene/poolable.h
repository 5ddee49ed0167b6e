#pragma once
// What a pool needs of the things it keeps.
#include <cstdint>

namespace nuvel {

enum class AllocateState : std::int32_t { InUse = 0, Recycled = 1 };

// A plain object kept by ObjectPool.
class IPoolable {
public:
    virtual ~IPoolable() = default;
    virtual AllocateState allocateState() const = 0;
    virtual void SetAllocateState(AllocateState state) = 0;
    virtual void OnPoolableAllocated() = 0;
    virtual void OnPoolableReleased() = 0;
};

// A scene component kept by SceneObjectPool; told whether it was made new or taken from the pool.
class IPoolableEx {
public:
    virtual ~IPoolableEx() = default;
    virtual AllocateState allocateState() const = 0;
    virtual void SetAllocateState(AllocateState state) = 0;
    virtual void OnPoolableAllocated(bool isReuse) = 0;
    virtual void OnPoolableReleased() = 0;
};

class Poolable : public IPoolable {
public:
    AllocateState allocateState() const override { return allocateState_; }
    void SetAllocateState(AllocateState state) override { allocateState_ = state; }
    void OnPoolableAllocated() override {}
    void OnPoolableReleased() override {}

private:
    AllocateState allocateState_ = AllocateState::InUse;
};

}  // namespace nuvel
