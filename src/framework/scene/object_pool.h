#pragma once
// A pool of plain objects. The idle stack is safe to use from several threads; Count and Capacity are
// then snapshots, and the test of Count against Capacity and the push are two steps, so concurrent
// releases may briefly keep a few more than Capacity.
#include <atomic>
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "framework/scene/poolable.h"

namespace nuvel {

template <class U>
    requires std::derived_from<U, IPoolable>
class ObjectPool {
public:
    using Factory = std::function<std::unique_ptr<U>()>;
    static constexpr int kDefaultCapacity = 16;

    explicit ObjectPool(Factory factory, int capacity = kDefaultCapacity)
        : factory_(std::move(factory)), capacity_(capacity) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // An idle item, or a new one from the factory; InUse and told OnPoolableAllocated.
    std::unique_ptr<U> Allocate() {
        std::unique_ptr<U> item = Pop();
        if (!item) item = factory_();
        item->SetAllocateState(AllocateState::InUse);
        item->OnPoolableAllocated();
        return item;
    }

    // Told OnPoolableReleased, then kept while the pool has room (and the item is still InUse), else
    // dropped. A kept item is marked Recycled until it is allocated again.
    void Release(std::unique_ptr<U> target) {
        if (!target) return;
        target->OnPoolableReleased();
        if (target->allocateState() != AllocateState::InUse || Count() >= Capacity()) return;
        target->SetAllocateState(AllocateState::Recycled);
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(target));
    }

    // Drops every idle item.
    void Clear() {
        std::vector<std::unique_ptr<U>> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(items_);
        }
    }

    int Count() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(items_.size());
    }
    int Capacity() const { return capacity_.load(); }
    void SetCapacity(int capacity) { capacity_.store(capacity); }

private:
    std::unique_ptr<U> Pop() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return nullptr;
        std::unique_ptr<U> item = std::move(items_.back());
        items_.pop_back();
        return item;
    }

    Factory factory_;
    std::atomic<int> capacity_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<U>> items_;
};

}  // namespace nuvel
