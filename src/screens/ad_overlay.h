#pragma once
// What a player sees while the ad network shows an ad: a full-screen "Advertisement" page over the whole
// game with the ad's card, a count-down of its seconds and a close button. Closing a rewarded video
// before the count-down ends forfeits its reward; watching it to the end grants it. The page follows
// the network: it opens and closes with the ad, in the same frame, whoever asked for it.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"
#include "platform/vendor/ad_network.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class AdvertisementOverlay : public engine::Behaviour<AdvertisementOverlay>, private engine::AdListener {
public:
    static constexpr const char* kTypeName = "AdvertisementOverlay";

    AdvertisementOverlay() = default;
    // A copy takes the scene values, never the references or the network subscription.
    AdvertisementOverlay(const AdvertisementOverlay& other);

    // Children, by path from this object.
    std::string screenPath = "Screen";
    std::string secondsPath = "Screen/Timer/Seconds";
    std::string ringPath = "Screen/Timer/Ring";
    std::string headlinePath = "Screen/Card/Headline";
    std::string notePath = "Screen/Note";
    std::string closePath = "Screen/Close";
    std::string cardPath = "Screen/Card";

    void Load(const nlohmann::json& values) override;
    void Awake() override;
    void OnDestroy() override;
    void Update() override { Refresh(); }

    // Shows or hides the page and sets its count-down from the ad on screen now.
    void Refresh();
    bool shown() const;

private:
    void OnRewardedVideoOpened() override { Refresh(); }
    void OnRewardedVideoClosed() override { Refresh(); }
    void OnInterstitialOpened() override { Refresh(); }
    void OnInterstitialClosed() override { Refresh(); }
    engine::GameObject* Child(const std::string& path, const char* what) const;

    engine::GameObject* screen_ = nullptr;
    engine::Text* seconds_ = nullptr;
    engine::Image* ring_ = nullptr;
    engine::Text* headline_ = nullptr;
    engine::Text* note_ = nullptr;
    bool listening_ = false;
    int shownSeconds_ = -1;
    bool shownRewarded_ = false;
};
