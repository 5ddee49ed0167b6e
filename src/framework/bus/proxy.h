#pragma once
#include <any>
#include <string>

#include "framework/bus/interfaces.h"
#include "framework/bus/notifier.h"

namespace nuvel::bus {

// A named data holder kept in the Model.
class Proxy : public Notifier, public IProxy {
public:
    static constexpr const char* NAME = "Proxy";

    // An empty name is taken as no name: the proxy is called NAME.
    explicit Proxy(std::string proxyName = NAME, std::any data = {});

    const std::string& ProxyName() const override { return proxyName_; }
    const std::any& Data() const override { return data_; }
    void SetData(std::any data) override { data_ = std::move(data); }
    void OnRegister() override {}
    void OnRemove() override {}

    using Notifier::SendNotification;

private:
    std::string proxyName_;
    std::any data_;
};

}  // namespace nuvel::bus
