/*
 * Keeps a name-to-proxy map behind one lock and tells a proxy when it enters or leaves. The map
 * holds plain pointers and deletes nothing.
 */
#include "framework/bus/model.h"

namespace nuvel::bus {

Model::Model() {
    if (instance_) throw SingletonError(Singleton_MSG);
    instance_ = this;
    InitializeModel();
}

Model& Model::getInstance(const std::function<std::unique_ptr<Model>()>& factory) {
    // Lives for the whole process: ownership goes to instance_ (set by the constructor).
    if (!instance_) factory().release();
    return *instance_;
}

void Model::RegisterProxy(IProxy* proxy) {
    if (!proxy) return;
    {
        std::lock_guard lock(mutex_);
        proxyMap_[proxy->ProxyName()] = proxy;
    }
    // Called with the lock released, because the mutex is not recursive and the proxy may call
    // back into the Model.
    proxy->OnRegister();
}

IProxy* Model::RetrieveProxy(const std::string& proxyName) {
    std::lock_guard lock(mutex_);
    auto it = proxyMap_.find(proxyName);
    return it == proxyMap_.end() ? nullptr : it->second;
}

IProxy* Model::RemoveProxy(const std::string& proxyName) {
    IProxy* removed = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto it = proxyMap_.find(proxyName);
        if (it == proxyMap_.end()) return nullptr;
        removed = it->second;
        proxyMap_.erase(it);
    }
    // The entry is already gone here, so the proxy can register again under the same name from
    // OnRemove.
    removed->OnRemove();
    return removed;
}

bool Model::HasProxy(const std::string& proxyName) {
    std::lock_guard lock(mutex_);
    return proxyMap_.count(proxyName) != 0;
}

}  // namespace nuvel::bus
