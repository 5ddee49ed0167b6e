/*
 * Mirrors the ad network's overlay state onto a page of scene objects. Awake looks the children up
 * by path, connects the two buttons to the network and subscribes; from then on the per-frame
 * Update and the four ad callbacks all end in Refresh, which reads the network's state and makes
 * the page match. The buttons don't touch the page themselves: they tell the network, and the page
 * follows at a later Refresh. A child that isn't found only costs its own part of the display.
 */
#include "screens/ad_overlay.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace {

engine::AdNetwork& Network() { return engine::AdNetwork::Instance(); }

constexpr const char* kRewardedHeadline = "Your video is playing";
constexpr const char* kInterstitialHeadline = "A word from our sponsor";
constexpr const char* kRewardedNote = "Watch to the end to get your reward.\nClosing now gives no reward.";
constexpr const char* kInterstitialNote = "The game goes on when it ends.";

}  // namespace

// The listener base is built fresh and the private fields keep their defaults. A copied listening_
// of true would let OnDestroy remove a subscription this object never made.
AdvertisementOverlay::AdvertisementOverlay(const AdvertisementOverlay& other)
    : engine::Behaviour<AdvertisementOverlay>(other),
      engine::AdListener(),
      screenPath(other.screenPath),
      secondsPath(other.secondsPath),
      ringPath(other.ringPath),
      headlinePath(other.headlinePath),
      notePath(other.notePath),
      closePath(other.closePath),
      cardPath(other.cardPath) {}

void AdvertisementOverlay::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "screen", screenPath);
    engine::ReadField(values, "seconds", secondsPath);
    engine::ReadField(values, "ring", ringPath);
    engine::ReadField(values, "headline", headlinePath);
    engine::ReadField(values, "note", notePath);
    engine::ReadField(values, "close", closePath);
    engine::ReadField(values, "card", cardPath);
}

engine::GameObject* AdvertisementOverlay::Child(const std::string& path, const char* what) const {
    engine::Transform* found = gameObject().transform().Find(path);
    if (!found) engine::Log::Warning(std::string("AdvertisementOverlay: no ") + what + " at '" + path + "'");
    return found ? &found->gameObject() : nullptr;
}

void AdvertisementOverlay::Awake() {
    screen_ = Child(screenPath, "page");
    if (engine::GameObject* o = Child(secondsPath, "count-down")) seconds_ = o->GetComponent<engine::Text>();
    if (engine::GameObject* o = Child(ringPath, "count-down ring")) ring_ = o->GetComponent<engine::Image>();
    if (engine::GameObject* o = Child(headlinePath, "headline")) headline_ = o->GetComponent<engine::Text>();
    if (engine::GameObject* o = Child(notePath, "note")) note_ = o->GetComponent<engine::Text>();
    // Closing early forfeits a rewarded video's reward; a tap on the ad itself is the interstitial's click.
    if (engine::GameObject* o = Child(closePath, "close button"))
        if (auto* button = o->GetComponent<engine::Button>())
            button->onClick.AddListener([] { Network().CloseOverlay(); });
    if (engine::GameObject* o = Child(cardPath, "ad card"))
        if (auto* button = o->GetComponent<engine::Button>())
            button->onClick.AddListener([] { Network().ClickOverlay(); });
    // Subscribing after the lookups means a callback finds the pointers already set. The Refresh
    // below then brings the page in line with an ad that is already running, or hides a page the
    // scene left active.
    Network().AddListener(this);
    listening_ = true;
    Refresh();
}

void AdvertisementOverlay::OnDestroy() {
    // The network was given a raw pointer to this object, so it has to be withdrawn before the
    // object goes.
    if (listening_) Network().RemoveListener(this);
    listening_ = false;
}

bool AdvertisementOverlay::shown() const { return screen_ && screen_->activeSelf(); }

void AdvertisementOverlay::Refresh() {
    const engine::AdOverlay& ad = Network().Overlay();
    if (screen_ && screen_->activeSelf() != ad.visible) screen_->SetActive(ad.visible);
    if (!ad.visible) {
        // -1 means no ad is drawn, so the next ad writes its texts again even when it is of the
        // same kind.
        shownSeconds_ = -1;
        return;
    }
    // The count-down shows whole seconds still to go: 5 at the start, 1 in the last second.
    const int seconds = static_cast<int>(std::ceil(ad.secondsLeft));
    // With 3.2 seconds left the number is 4 and stays so until 3.0; the text is written only when
    // it changes, while the ring moves with every call.
    if (seconds_ && seconds != shownSeconds_) seconds_->text = std::to_string(seconds);
    if (ring_) ring_->fillAmount = ad.secondsLeft / engine::AdNetwork::kOverlaySeconds;
    // Has to come before the two assignments below, which overwrite the values it compares with.
    if (shownSeconds_ < 0 || ad.rewarded != shownRewarded_) {
        if (headline_) headline_->text = ad.rewarded ? kRewardedHeadline : kInterstitialHeadline;
        if (note_) note_->text = ad.rewarded ? kRewardedNote : kInterstitialNote;
    }
    shownSeconds_ = seconds;
    shownRewarded_ = ad.rewarded;
}
