#pragma once
// The glue between the game's ad moments and the service layer: a rewarded video shown through the
// plug-in manager with its results turned into one callback, and the interstitial step of a moment.
// One shared instance, made on first use; it keeps nothing between calls (each video keeps its own
// callback and reward flag until it ends). Main thread only.
#include <functional>

class Util {
public:
    static Util& Instance();

    // Shows a rewarded video and calls back once with whether it was watched to the end. While the
    // video is on screen the wait panel is closed, the music is silenced (nothing stored) and
    // "FirstExitTiming" is "1"; when it ends the music is as the player left it and "FirstExitTiming" is
    // "5". A video that cannot be shown (none ready, an interstitial on screen, a failed show, no
    // network) ends like a wait that timed out: the wait panel closes, what the wait paused runs again,
    // and the callback gets false.
    void ShowRewardedVideo(std::function<void(bool)> callback);

    // The interstitial step of a moment. The game shows no interstitial: the wait panel closes and exit
    // runs at once; enter is never called.
    void ShowInterstitial(std::function<void()> enter, std::function<void()> exit);

private:
    Util() = default;
};
