/*
 * Builds notifications in their two forms and renders them as text, with BodyText trying one exact
 * body type after another.
 */
#include "framework/bus/notification.h"

#include <cstdint>
#include <sstream>

#include "framework/scene/singleton.h"

namespace nuvel::bus {

Notification::Notification(std::string name, std::any body, std::string type)
    : name_(std::move(name)), body_(std::move(body)), type_(std::move(type)) {}

// Param is present even when the list passed in is empty; body and type stay empty.
Notification::Notification(std::string name, std::vector<std::any> param)
    : name_(std::move(name)), param_(std::move(param)) {}

std::string Notification::ToString() const {
    return "Notification Name: " + name_ + "\nBody:" + (body_.has_value() ? BodyText(body_) : "null") +
           "\nType:" + (type_.empty() ? "null" : type_);
}

namespace {

template <class T> bool Print(const std::any& body, std::ostringstream& out) {
    // The cast matches the exact type and converts nothing, so a short holding 5 is not printed as
    // a number and ends up as its type name.
    if (const T* value = std::any_cast<T>(&body)) {
        out << *value;
        return true;
    }
    return false;
}

}  // namespace

std::string BodyText(const std::any& body) {
    if (!body.has_value()) return "null";
    if (const auto* text = std::any_cast<std::string>(&body)) return *text;
    if (const auto* text = std::any_cast<const char*>(&body)) return *text ? *text : "null";
    if (const auto* flag = std::any_cast<bool>(&body)) return *flag ? "true" : "false";
    std::ostringstream out;
    // Stops at the first type that matches. Floating values use the stream's default six
    // significant digits, so 0.1234567 gives 0.123457.
    if (Print<int>(body, out) || Print<unsigned>(body, out) || Print<long>(body, out) ||
        Print<unsigned long>(body, out) || Print<long long>(body, out) || Print<unsigned long long>(body, out) ||
        Print<float>(body, out) || Print<double>(body, out) || Print<char>(body, out))
        return out.str();
    return ReadableTypeName(body.type());
}

}  // namespace nuvel::bus
