#pragma once
#include <any>
#include <optional>
#include <string>
#include <vector>

#include "framework/bus/interfaces.h"

namespace nuvel::bus {

// Made by the sender for one dispatch and shared by every receiver of it. Carries either a body and a
// type or a parameter list, depending on the constructor.
class Notification : public INotification {
public:
    explicit Notification(std::string name, std::any body = {}, std::string type = {});
    Notification(std::string name, std::vector<std::any> param);

    // "Notification Name: <name>\nBody:<body or null>\nType:<type or null>"; the parameter list is left out.
    std::string ToString() const override;
    const std::string& Name() const override { return name_; }
    const std::any& Body() const override { return body_; }
    void SetBody(std::any body) override { body_ = std::move(body); }
    const std::string& Type() const override { return type_; }
    void SetType(std::string type) override { type_ = std::move(type); }
    const std::optional<std::vector<std::any>>& Param() const override { return param_; }
    void SetParam(std::optional<std::vector<std::any>> param) override { param_ = std::move(param); }

private:
    std::string name_;
    std::any body_;
    std::string type_;
    std::optional<std::vector<std::any>> param_;
};

// The text form of a notification body: strings as they are, numbers and booleans in their usual
// decimal or true/false form, anything else by its type name (the way an object without a text form
// of its own shows itself).
std::string BodyText(const std::any& body);

}  // namespace nuvel::bus
