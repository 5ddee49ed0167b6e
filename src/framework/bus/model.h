#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/bus/interfaces.h"

namespace nuvel::bus {

// Proxies by name. Lives for the whole process.
class Model : public IModel {
public:
    static constexpr const char* Singleton_MSG = "Model Singleton already constructed!";

    // Throws SingletonError when a Model exists; the existing one stays in place.
    Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // The existing Model, or the one factory makes (called once, when there is none).
    static Model& getInstance(const std::function<std::unique_ptr<Model>()>& factory);

    virtual void InitializeModel() {}
    // A proxy already registered under the name is replaced without being told.
    void RegisterProxy(IProxy* proxy) override;
    IProxy* RetrieveProxy(const std::string& proxyName) override;
    IProxy* RemoveProxy(const std::string& proxyName) override;
    bool HasProxy(const std::string& proxyName) override;

private:
    static inline Model* instance_ = nullptr;
    std::mutex mutex_;
    std::map<std::string, IProxy*> proxyMap_;
};

}  // namespace nuvel::bus
