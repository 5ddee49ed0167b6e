#pragma once
// The three pop-up kinds, drawn by the game's own UI: a message with one button, a yes/no dialog and a
// rate-us prompt with three buttons.
//
// A holder (NativeInGameMessage, NativeInGameDialog, NativeInGameRateUs) lives on a scene object named
// after its kind and keeps the texts and the caller's callback. ShowView() puts the kind's view, made from
// the template "Prefabs/Popups/<view type>", under the UI canvas (the first enabled canvas of the
// scene, else the object named "Canvas"). A pressed button hands its index text ("0", "1", "2") to the
// holder and the view destroys itself; the holder turns the index into the answer, calls the callback
// if there is one and destroys itself. With no canvas or no template nothing is shown (logged) and the
// holder stays until the scene goes.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/scene/component_ex.h"
#include "framework/util/native_types.h"
#include "platform/object.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace nuvel {

// --- Views ---

// Scene data of a view: {"type": "PopupsDialogView", "title": "Panel/Title", "message": "Panel/Message",
//   "buttons": ["Panel/Yes", "Panel/No"], "captions": ["Panel/Yes/Label", "Panel/No/Label"]}
// Paths are relative to the view's own object; buttons and captions are in index order.
class PopupsView : public ComponentEx {
public:
    using ButtonCallback = std::function<void(const std::string& index)>;

    PopupsView() = default;
    // A template copy: the paths, not the texts, callbacks or listeners.
    PopupsView(const PopupsView& other);

    void Load(const nlohmann::json& values) override;

    // Shows the texts (captions in button order) and makes every button report to callback. False
    // (logged) when the template lacks a text or a button the kind needs.
    bool Initialize(const std::string& titleText, const std::string& messageText,
                    const std::vector<std::string>& captionTexts, ButtonCallback callback);
    // What a press of button index does: the callback gets its index text, then the view goes.
    void Press(int index);

    // How many buttons the kind has.
    virtual int ButtonCount() const = 0;

    // Template references.
    std::string titlePath;
    std::string messagePath;
    std::vector<std::string> buttonPaths;
    std::vector<std::string> captionPaths;

    // Resolved by Initialize.
    engine::Text* titleLabel = nullptr;
    engine::Text* messageLabel = nullptr;
    std::vector<engine::Button*> buttons;
    std::vector<engine::Text*> captionLabels;

    std::string title;
    std::string message;
    std::vector<std::string> captions;
    std::vector<ButtonCallback> callbacks;

private:
    bool answered_ = false;
};

class PopupsMessageView : public PopupsView {
public:
    static constexpr const char* kTypeName = "PopupsMessageView";
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PopupsMessageView>(*this); }
    int ButtonCount() const override { return 1; }
};

class PopupsDialogView : public PopupsView {
public:
    static constexpr const char* kTypeName = "PopupsDialogView";
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PopupsDialogView>(*this); }
    int ButtonCount() const override { return 2; }
};

class PopupsRateUsView : public PopupsView {
public:
    static constexpr const char* kTypeName = "PopupsRateUsView";
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PopupsRateUsView>(*this); }
    int ButtonCount() const override { return 3; }
};

// --- Holders ---

class InGameAlertBase : public engine::Component {
public:
    // Steps 2 to 4 of showing: the canvas, the view under it, the texts and the button callback. False
    // (logged) when nothing could be shown.
    bool ShowView();
    // The view's index text -> the kind's answer -> the caller's callback; then the holder goes.
    void OnButton(const std::string& index);

    // The answer of a button index text of this kind; nothing for an index the kind does not have.
    virtual std::optional<NativeMessageType> AnswerOf(const std::string& index) const = 0;
    // "Prefabs/Popups/" + the view's type name.
    virtual std::string ViewTemplatePath() const = 0;

    std::string title;
    std::string message;
    std::vector<std::string> captions;  // in button order
    NativeAnswer callback;

protected:
    // Step 1 for every kind: a new object named after the kind, in the current scene, with a T holder.
    // Null (logged) when there is no scene.
    template <class T> static T* Create(const std::string& title, const std::string& message,
                                        std::vector<std::string> captions, NativeAnswer callback);
};

class NativeInGameMessage : public InGameAlertBase {
public:
    static constexpr const char* kTypeName = "NativeInGameMessage";
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<NativeInGameMessage>(*this); }
    std::optional<NativeMessageType> AnswerOf(const std::string& index) const override;
    std::string ViewTemplatePath() const override;

    static void Show(const std::string& title, const std::string& message, const std::string& ok = "OK",
                     NativeAnswer callback = {});
};

class NativeInGameDialog : public InGameAlertBase {
public:
    static constexpr const char* kTypeName = "NativeInGameDialog";
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<NativeInGameDialog>(*this); }
    std::optional<NativeMessageType> AnswerOf(const std::string& index) const override;
    std::string ViewTemplatePath() const override;

    static void Show(const std::string& title, const std::string& message, const std::string& yes = "Yes",
                     const std::string& no = "No", NativeAnswer callback = {});
};

class NativeInGameRateUs : public InGameAlertBase {
public:
    static constexpr const char* kTypeName = "NativeInGameRateUs";
    const char* TypeName() const override { return kTypeName; }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<NativeInGameRateUs>(*this); }
    std::optional<NativeMessageType> AnswerOf(const std::string& index) const override;
    std::string ViewTemplatePath() const override;

    static void Show(const std::string& title, const std::string& message, const std::string& rate,
                     const std::string& remind, const std::string& declined, NativeAnswer callback = {});
};

}  // namespace nuvel
