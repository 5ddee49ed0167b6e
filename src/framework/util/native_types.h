#pragma once
// The answers of the native pop-ups, the haptic kinds and the device-service interfaces NuvelUtil offers.
#include <cstdint>
#include <functional>
#include <string>

namespace nuvel {

enum class NativeMessageType : std::int32_t { OK = 0, YES = 1, NO = 2, RATE = 3, REMIND = 4, DECLINED = 5 };
enum class TapEngineNotificationType : std::int32_t { SUCCESS = 0, WARNING = 1, ERROR = 2 };
enum class TapEngineImpactType : std::int32_t { LIGHT = 0, MIDIUM = 1, HEAVY = 2 };
enum class VibrateType : std::int32_t { NORMAL = 0, PEEK = 1, POP = 2, CONTINUE = 3 };

// What a pop-up hands back to its caller; an empty function means nobody listens.
using NativeAnswer = std::function<void(NativeMessageType)>;

class INativePopups {
public:
    virtual ~INativePopups() = default;
    virtual void ShowMessage(const std::string& title, const std::string& message, const std::string& ok = "OK",
                             NativeAnswer callback = {}) = 0;
    virtual void ShowDialog(const std::string& title, const std::string& message, const std::string& yes,
                            const std::string& no, NativeAnswer callback = {}) = 0;
    virtual void ShowRateUs(const std::string& title, const std::string& message, const std::string& rate,
                            const std::string& remind, const std::string& declined, NativeAnswer callback = {}) = 0;
};

class INativeUrl {
public:
    virtual ~INativeUrl() = default;
    virtual void OpenURL(const std::string& url) = 0;
};

class IVibrate {
public:
    virtual ~IVibrate() = default;
    virtual void Vibrate(VibrateType type) = 0;
    virtual bool IsVibrateEnabled() = 0;
    virtual void SetVibrateEnabled(bool enabled) = 0;
};

}  // namespace nuvel
