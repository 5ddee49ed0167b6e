/*
 * Shows a promotion as a sheet that slides up over a fading shade, and tells two callbacks what
 * the player did. Awake finds the parts by path and wires the buttons, so it has to run before
 * Init. Init sets the picture, address and callbacks and starts the slide; taps then lead to
 * OnRecommendClick or CloseRecommend. _handleAble opens the view to taps in Init and shuts it when
 * closing begins, and results go out through Report.
 */
#include "services/online/ui_recommend.h"

#include <nlohmann/json.hpp>

#include "platform/device.h"
#include "platform/json_values.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "services/online/recommend_util.h"

namespace Recommend {

// Copies the paths alone. The objects found, the picture and the callbacks belong to the source,
// and the copy finds its own parts in its own Awake.
UIRecommend::UIRecommend(const UIRecommend& other)
    : engine::Behaviour<UIRecommend>(other),
      sheetPath(other.sheetPath),
      shadePath(other.shadePath),
      picturePath(other.picturePath),
      namePath(other.namePath),
      playPath(other.playPath),
      laterPath(other.laterPath),
      closePath(other.closePath) {}

void UIRecommend::Load(const nlohmann::json& values) {
    Component::Load(values);
    engine::ReadField(values, "sheet", sheetPath);
    engine::ReadField(values, "shade", shadePath);
    engine::ReadField(values, "picture", picturePath);
    engine::ReadField(values, "name", namePath);
    engine::ReadField(values, "play", playPath);
    engine::ReadField(values, "later", laterPath);
    engine::ReadField(values, "close", closePath);
}

// A missing part is logged and given as null, so the view works on with the parts it has.
engine::GameObject* UIRecommend::Child(const std::string& path, const char* what) const {
    engine::Transform* found = gameObject().transform().Find(path);
    if (!found) engine::Log::Warning(std::string("UIRecommend: no ") + what + " at '" + path + "'");
    return found ? &found->gameObject() : nullptr;
}

void UIRecommend::Wire(const std::string& path, const char* what, void (UIRecommend::*handler)()) {
    if (engine::GameObject* object = Child(path, what))
        if (auto* button = object->GetComponent<engine::Button>()) button->onClick.AddListener([this, handler] { (this->*handler)(); });
}

void UIRecommend::Awake() {
    sheet_ = Child(sheetPath, "sheet");
    shade_ = Child(shadePath, "shade");
    if (engine::GameObject* o = Child(picturePath, "picture")) img = o->GetComponent<engine::Image>();
    if (engine::GameObject* o = Child(namePath, "name line")) name_ = o->GetComponent<engine::Text>();
    canvas_ = gameObject().GetComponent<engine::Canvas>();
    // The picture and the play button share one handler, as do the two ways of closing.
    Wire(picturePath, "picture", &UIRecommend::OnRecommendClick);
    Wire(playPath, "play button", &UIRecommend::OnRecommendClick);
    Wire(laterPath, "not-now button", &UIRecommend::CloseRecommend);
    Wire(closePath, "close button", &UIRecommend::CloseRecommend);
}

float UIRecommend::CanvasHeight() const {
    // Without a canvas, the portrait reference height that FitOrientation uses stands in.
    return canvas_ ? canvas_->Size().y : 1136.0f;
}

void UIRecommend::Init(const std::string& picture, const std::string& storeUrl, Callback get, Callback post) {
    picture_ = std::make_unique<engine::Sprite>();
    picture_->path = picture;
    picture_->file = picture;
    // The image holds a bare pointer into picture_, so it has to be set again as soon as picture_
    // is replaced.
    if (img) img->sprite = picture_.get();
    _handleAble = true;
    Getcallback = std::move(get);
    PostCallback = std::move(post);
    url = storeUrl;
    if (!sheet_) {
        Report(RecommendResult::show);
        return;
    }
    // Comes before the height is read, because it changes the canvas's reference resolution.
    FitOrientation();
    // The sheet starts below the screen, whatever the screen's height.
    engine::Tween::Kill(sheet_);
    engine::Vector3 below = sheet_->transform().localPosition();
    below.y = -CanvasHeight();
    sheet_->transform().SetLocalPosition(below);
    sheet_->SetActive(true);
    engine::Tween::MoveLocalY(sheet_, 0, kSlideSeconds).SetEase(engine::Ease::Linear).SetUpdate(true);
    if (shade_) {
        shade_->SetActive(true);
        if (auto* cover = shade_->GetComponent<engine::Image>()) {
            engine::Color clear = cover->color;
            clear.a = 0;
            cover->color = clear;
            engine::Tween::Fade(cover, kShadeAlpha, kSlideSeconds).SetUpdate(true);
        }
    }
    // Sent last, when the view is fully set up, but at the start of the slide, not at its end.
    Report(RecommendResult::show);
}

void UIRecommend::FitOrientation() {
    auto* rect = sheet_->rectTransform();
    if (engine::Device::IsPortrait()) {
        if (canvas_) canvas_->referenceResolution = {640, 1136};
        sheet_->transform().SetLocalEulerAngles({0, 0, 0});
        if (rect) {
            rect->anchorMin = {0, 0};
            rect->anchorMax = {1, 1};
            rect->sizeDelta = {0, 0};
        }
        return;
    }
    if (canvas_) canvas_->referenceResolution = {1136, 640};
    sheet_->transform().SetLocalEulerAngles({0, 0, -90});
    if (rect && canvas_) {
        rect->anchorMin = {0.5f, 0.5f};
        rect->anchorMax = {0.5f, 0.5f};
        const engine::Vector2 size = canvas_->Size();
        // The sheet is turned by a quarter, so its sides are swapped: a canvas of 1136 x 640 needs
        // a sheet of 640 x 1136. With both anchors in the middle, sizeDelta is the size itself.
        rect->sizeDelta = {size.y, size.x};
    }
}

void UIRecommend::SetGameName(const std::string& name) {
    if (!name_) return;
    name_->text = name;
    // An empty name hides the line; a later name brings it back.
    name_->gameObject().SetActive(!name.empty());
}

void UIRecommend::OnRecommendClick() {
    if (!_handleAble) return;
    // The address is checked first, so one that fails is not handed to the device. A click is
    // reported only once the store has opened, and the sheet is not closed here.
    if (!Util::IsOpenableAddress(url) || !engine::Device::OpenUrl(url)) {
        engine::Log::Warning("UIRecommend: the store address cannot be opened; the tap does nothing");
        return;
    }
    Report(RecommendResult::click);
}

void UIRecommend::CloseRecommend() {
    if (!_handleAble) return;
    // Cleared at once, so a second tap during the slide cannot start another close and report it
    // twice.
    _handleAble = false;
    if (!sheet_) {
        Report(RecommendResult::close);
        return;
    }
    engine::Tween::Kill(sheet_);
    engine::Tween::MoveLocalY(sheet_, -CanvasHeight(), kSlideSeconds)
        .SetEase(engine::Ease::Linear)
        .SetUpdate(true)
        .OnComplete([this] {
            // Hidden before the report, because a callback may call Init again; in the other order
            // this would hide the new show.
            sheet_->SetActive(false);
            if (shade_) shade_->SetActive(false);
            Report(RecommendResult::close);
        });
    if (shade_)
        if (auto* cover = shade_->GetComponent<engine::Image>()) engine::Tween::Fade(cover, 0, kSlideSeconds).SetUpdate(true);
}

void UIRecommend::ReleasePicture() {
    // The image lets go first, or it would point at a sprite that no longer exists.
    if (img) img->sprite = nullptr;
    picture_.reset();
}

// Stays true during the closing slide, since the sheet is switched off at its end.
bool UIRecommend::shown() const { return sheet_ && sheet_->activeSelf(); }

void UIRecommend::Report(RecommendResult result) const {
    // Copies: a callback may Init the view again.
    const Callback get = Getcallback;
    // Taken before get runs, so that this result still reaches the post callback of its own show
    // if get sets new ones.
    const Callback post = PostCallback;
    if (get) get(result);
    if (post) post(result);
}

}  // namespace Recommend
