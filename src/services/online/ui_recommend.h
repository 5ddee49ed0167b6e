#pragma once
// The cross promotion's view: a sheet over the whole game that slides up from below the screen with a
// card holding the promoted game's picture and name, a bright "Play now" that opens its store page
// (as a tap on the picture does) and a quiet "Not now" and close button that slide it away again.
//
// Children, by path from this object: "Shade" (the dark cover behind the sheet), "Sheet" (what
// slides), "Sheet/Card/Picture" (the picture, a button), "Sheet/Card/Name", "Sheet/Card/Play",
// "Sheet/Card/Later" and "Sheet/Close".
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/object.h"
#include "platform/resources.h"
#include "services/online/recommend_records.h"

namespace engine {
class Canvas;
class Image;
class Text;
}  // namespace engine

namespace Recommend {

class UIRecommend : public engine::Behaviour<UIRecommend> {
public:
    static constexpr const char* kTypeName = "UIRecommend";
    using Callback = std::function<void(RecommendResult)>;
    static constexpr float kSlideSeconds = 0.2f;
    static constexpr float kShadeAlpha = 0.7f;

    UIRecommend() = default;
    // A copy takes the scene values, never the references or the callbacks.
    UIRecommend(const UIRecommend& other);

    std::string sheetPath = "Sheet";
    std::string shadePath = "Shade";
    std::string picturePath = "Sheet/Card/Picture";
    std::string namePath = "Sheet/Card/Name";
    std::string playPath = "Sheet/Card/Play";
    std::string laterPath = "Sheet/Card/Later";
    std::string closePath = "Sheet/Close";

    void Load(const nlohmann::json& values) override;
    void Awake() override;

    // Shows the picture file with the store address url; both callbacks hear every result.
    void Init(const std::string& picture, const std::string& url, Callback Getcallback, Callback PostCallback);
    // The promoted game's name under its picture (empty hides the line).
    void SetGameName(const std::string& name);
    // The picture's and "Play now"'s handler: opens the store page.
    void OnRecommendClick();
    // "Not now" and the close button: slides the sheet away.
    void CloseRecommend();
    // Lets go of the picture once the view is closed.
    void ReleasePicture();

    engine::Image* img = nullptr;
    Callback Getcallback;
    Callback PostCallback;
    std::string url;
    bool _handleAble = true;

    bool shown() const;
    engine::GameObject* sheet() const { return sheet_; }

private:
    engine::GameObject* Child(const std::string& path, const char* what) const;
    void Wire(const std::string& path, const char* what, void (UIRecommend::*handler)());
    void Report(RecommendResult result) const;
    // In a landscape screen the portrait sheet is turned to stand along the long side.
    void FitOrientation();
    float CanvasHeight() const;

    engine::GameObject* sheet_ = nullptr;
    engine::GameObject* shade_ = nullptr;
    engine::Text* name_ = nullptr;
    engine::Canvas* canvas_ = nullptr;
    std::unique_ptr<engine::Sprite> picture_;
};

}  // namespace Recommend
