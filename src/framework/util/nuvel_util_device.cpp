// NuvelUtil: pop-ups, haptics and addresses.
#include <algorithm>
#include <climits>

#include "framework/util/native_popups.h"
#include "framework/util/nuvel_util.h"
#include "platform/device.h"
#include "platform/log.h"

namespace nuvel {
namespace {

int ClampMilliseconds(long milliseconds) {
    return static_cast<int>(std::clamp<long>(milliseconds, 0, INT_MAX));
}

}  // namespace

void NuvelUtil::ShowMessage(const std::string& title, const std::string& message, const std::string& ok,
                            NativeAnswer callback) {
    NativeInGameMessage::Show(title, message, ok, std::move(callback));
}

void NuvelUtil::ShowDialog(const std::string& title, const std::string& message, const std::string& yes,
                           const std::string& no, NativeAnswer callback) {
    NativeInGameDialog::Show(title, message, yes, no, std::move(callback));
}

void NuvelUtil::ShowRateUs(const std::string& title, const std::string& message, const std::string& rate,
                           const std::string& remind, const std::string& declined, NativeAnswer callback) {
    NativeInGameRateUs::Show(title, message, rate, remind, declined, std::move(callback));
}

void NuvelUtil::Vibrate(long milliseconds) { engine::Device::Vibrate(ClampMilliseconds(milliseconds)); }

void NuvelUtil::Vibrate(const std::vector<long>& pattern, int repeat) {
    // The device layer takes single vibrations only, each recorded at once: the pattern's on segments
    // (odd positions; even ones are pauses) go to it in order, and a repeating pattern plays one pass,
    // since nothing here could stop an endless one.
    for (std::size_t i = 1; i < pattern.size(); i += 2) engine::Device::Vibrate(ClampMilliseconds(pattern[i]));
    if (repeat >= 0) engine::Log::Info("NuvelUtil: a repeating vibration pattern plays once on this device");
}

// A vibration on this device is over when it is recorded, so there is nothing left to cancel.
void NuvelUtil::CancelVibrate() {}

void NuvelUtil::Vibrate(VibrateType /*type*/) {}
void NuvelUtil::TapEngineNotification(TapEngineNotificationType /*type*/) {}
void NuvelUtil::TapEngineSelection() {}
void NuvelUtil::TapEngineImpact(TapEngineImpactType /*type*/) {}
void NuvelUtil::OpenURL(const std::string& /*url*/) {}

}  // namespace nuvel
