#pragma once
// Process-wide service objects that are mediators on the bus (NuvelUtil, SDKManager). Made on the first
// Instance(), named by SingletonName(), registered with the facade and then told OnSingletonInit() once;
// never removed from the bus and never destroyed.
//
//   class NuvelUtil : public nuvel::Singleton<NuvelUtil> {
//       friend class nuvel::Singleton<NuvelUtil>;   // when the constructor is private
//   public:
//       std::string SingletonName() const override { return "NuvelUtil"; }
//       void OnSingletonInit() override {}
//   };
#include <atomic>
#include <mutex>
#include <string>
#include <typeinfo>

#include "framework/bus/facade.h"
#include "framework/bus/mediator.h"

namespace nuvel {

// The readable name of a type, for defaults and log lines.
std::string ReadableTypeName(const std::type_info& type);

class ISingleton {
public:
    virtual ~ISingleton() = default;
    virtual void OnSingletonInit() = 0;
    virtual std::string SingletonName() const = 0;
};

template <class T> class Singleton : public bus::Mediator, public ISingleton {
public:
    static T& Instance() {
        if (T* existing = _instance.load(std::memory_order_acquire)) return *existing;
        // Recursive: OnSingletonInit may reach Instance() again, which then finds the stored instance.
        std::lock_guard lock(creation_);
        if (T* existing = _instance.load(std::memory_order_acquire)) return *existing;
        T* made = new T();
        _instance.store(made, std::memory_order_release);
        made->SetMediatorName(made->SingletonName());
        bus::Facade::getInstance().RegisterMediator(made);
        made->OnSingletonInit();
        return *made;
    }
    static T& getInstance() { return Instance(); }

    void OnSingletonInit() override {}
    std::string SingletonName() const override { return ReadableTypeName(typeid(T)); }

protected:
    Singleton() = default;

private:
    static inline std::atomic<T*> _instance{nullptr};
    static inline std::recursive_mutex creation_;
};

}  // namespace nuvel
