/*
 * Shows a pop-up from a template and carries the pressed button back to the caller as an answer.
 * Show() makes a holder object with the texts and callback, and ShowView() instantiates the view
 * under a canvas and has Initialize() wire its buttons. A press then travels as index text from
 * the view's Press() to the holder's OnButton(), where AnswerOf() turns it into the kind's answer.
 * Holder and view are separate objects, linked only by the holder's id, and each destroys itself
 * after a press. The order of captions, button paths and answer indices must agree for each kind.
 */
#include "framework/util/native_popups.h"

#include <nlohmann/json.hpp>

#include "framework/util/util_components.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace nuvel {
namespace {

constexpr const char* kTemplateFolder = "Prefabs/Popups/";

// The first enabled canvas of the world, else its object named "Canvas"; null when there is neither.
engine::GameObject* FindCanvas(const engine::World& world) {
    // The canvas list is not limited to one world, so each entry is checked against the world
    // asked for.
    for (engine::Canvas* canvas : engine::Canvas::all())
        if (canvas->gameObject().world() == &world && canvas->isActiveAndEnabled()) return &canvas->gameObject();
    return world.Find("Canvas");
}

void ReadPaths(const nlohmann::json& values, const char* key, std::vector<std::string>& paths) {
    auto it = values.find(key);
    if (it == values.end()) return;
    if (!it->is_array()) {
        engine::Log::Error(std::string("pop-up view: '") + key + "' should be a list of paths");
        return;
    }
    // A list in the data replaces the earlier paths entirely, while a missing key or a wrong type
    // leaves them alone.
    paths.clear();
    // An entry that is not a string becomes an empty path instead of being skipped, so later
    // entries keep their button index: ["A", 5, "C"] gives "A", "", "C".
    for (const auto& path : *it) paths.push_back(path.is_string() ? path.get<std::string>() : std::string());
}

}  // namespace

// --- Views ---

PopupsView::PopupsView(const PopupsView& other)
    : ComponentEx(other),
      titlePath(other.titlePath),
      messagePath(other.messagePath),
      buttonPaths(other.buttonPaths),
      captionPaths(other.captionPaths) {}

void PopupsView::Load(const nlohmann::json& values) {
    ComponentEx::Load(values);
    if (auto it = values.find("title"); it != values.end() && it->is_string()) titlePath = it->get<std::string>();
    if (auto it = values.find("message"); it != values.end() && it->is_string()) messagePath = it->get<std::string>();
    ReadPaths(values, "buttons", buttonPaths);
    ReadPaths(values, "captions", captionPaths);
}

// Resolves and checks every reference before writing a text or adding a listener, so a false
// return leaves no button wired. The caller is left to remove the view.
bool PopupsView::Initialize(const std::string& titleText, const std::string& messageText,
                            const std::vector<std::string>& captionTexts, ButtonCallback callback) {
    // An empty path stands for the view's own object; a path that is not found, or an object
    // without a text, gives null.
    const auto textAt = [this](const std::string& path) -> engine::Text* {
        engine::Transform* found = path.empty() ? &transform() : transform().Find(path);
        return found ? found->gameObject().GetComponent<engine::Text>() : nullptr;
    };
    const int count = ButtonCount();
    // Surplus paths are accepted and ignored: a two-button kind with three paths uses the first
    // two. Too few would make the indexing below run past the end.
    if (static_cast<int>(buttonPaths.size()) < count || static_cast<int>(captionPaths.size()) < count) {
        engine::Log::Error(std::string(TypeName()) + ": the template names fewer than " + std::to_string(count) +
                           " buttons and captions");
        return false;
    }
    titleLabel = textAt(titlePath);
    messageLabel = textAt(messagePath);
    buttons.clear();
    captionLabels.clear();
    for (int i = 0; i < count; ++i) {
        engine::Transform* button = transform().Find(buttonPaths[static_cast<std::size_t>(i)]);
        buttons.push_back(button ? button->gameObject().GetComponent<engine::Button>() : nullptr);
        captionLabels.push_back(textAt(captionPaths[static_cast<std::size_t>(i)]));
    }
    for (int i = 0; i < count; ++i) {
        if (!buttons[static_cast<std::size_t>(i)] || !captionLabels[static_cast<std::size_t>(i)]) {
            engine::Log::Error(std::string(TypeName()) + ": button " + std::to_string(i) +
                               " or its caption is missing");
            return false;
        }
    }
    if (!titleLabel || !messageLabel) {
        engine::Log::Error(std::string(TypeName()) + ": the title or the message text is missing");
        return false;
    }

    title = titleText;
    message = messageText;
    captions = captionTexts;
    // Fits the captions to the buttons, so the indexing below is in range: one caption for three
    // buttons leaves the other two blank, and extra captions are dropped.
    captions.resize(static_cast<std::size_t>(count));
    titleLabel->text = title;
    messageLabel->text = message;
    callbacks.assign(static_cast<std::size_t>(count), callback);
    for (int i = 0; i < count; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        captionLabels[slot]->text = captions[slot];
        // The index is captured by value, so each button keeps its own number after the loop has
        // moved on.
        buttons[slot]->onClick.AddListener([this, i] { Press(i); });
    }
    return true;
}

void PopupsView::Press(int index) {
    // A second press before the end-of-frame destroy would answer twice.
    if (answered_ || index < 0 || index >= static_cast<int>(callbacks.size())) return;
    // Set before the callback runs, so a press triggered from inside the callback is refused as
    // well.
    answered_ = true;
    // The copy keeps the function alive for the whole call, even if the call changes callbacks.
    const ButtonCallback callback = callbacks[static_cast<std::size_t>(index)];
    if (callback) callback(std::to_string(index));
    engine::Destroy(&gameObject());
}

// --- Holders ---

template <class T>
T* InGameAlertBase::Create(const std::string& title, const std::string& message, std::vector<std::string> captions,
                           NativeAnswer callback) {
    // The template's body is in this source file, so a new kind needs its Show() here too, or the
    // linker will not find its Create().
    engine::World* world = engine::World::Current();
    if (!world) {
        engine::Log::Error(std::string(T::kTypeName) + ": no scene to show the pop-up in");
        return nullptr;
    }
    engine::GameObject* object = world->CreateObject(T::kTypeName);
    T* holder = object->AddComponent<T>();
    holder->title = title;
    holder->message = message;
    holder->captions = std::move(captions);
    holder->callback = std::move(callback);
    return holder;
}

bool InGameAlertBase::ShowView() {
    engine::World* world = gameObject().world();
    // A holder without a world is treated like a world without a canvas, and the error below
    // covers both.
    engine::GameObject* canvas = world ? FindCanvas(*world) : nullptr;
    if (!canvas) {
        engine::Log::Error(std::string(TypeName()) + ": no canvas in the scene, the pop-up is not shown");
        return false;
    }
    // The templates name the view types, which must be known before the first template is read.
    RegisterUtilComponents();
    const engine::GameObject* viewTemplate = engine::Resources::LoadTemplate(ViewTemplatePath());
    if (!viewTemplate) return false;
    engine::GameObject* viewObject = engine::Instantiate(*viewTemplate, &canvas->transform(), false);
    // Looked up by the base type, so the template decides which view is used, and with it how many
    // buttons are required.
    auto* view = viewObject->GetComponent<PopupsView>();
    if (!view) {
        engine::Log::Error(ViewTemplatePath() + " has no pop-up view");
        // Removed at once, because an end-of-frame destroy would leave the unusable view on the
        // canvas until then.
        engine::DestroyImmediate(viewObject);
        return false;
    }
    // The holder may be gone by the time a button is pressed (a scene change); find it again by id.
    const std::uint64_t holderId = gameObject().id();
    const auto answer = [world, holderId](const std::string& index) {
        // The id must be checked first, since the result of FindById() is dereferenced without a
        // null test.
        if (!world->IsAlive(holderId)) return;
        if (auto* holder = world->FindById(holderId)->GetComponent<InGameAlertBase>()) holder->OnButton(index);
    };
    if (!view->Initialize(title, message, captions, answer)) {
        engine::DestroyImmediate(viewObject);
        return false;
    }
    return true;
}

// The holder goes whether or not the index has an answer, because the view that reported it is
// going too. In a dialog, "1" becomes NO, the callback receives NO, and then the holder is
// destroyed. An unknown index is logged and the callback is not called.
void InGameAlertBase::OnButton(const std::string& index) {
    const std::optional<NativeMessageType> answer = AnswerOf(index);
    if (!answer) {
        engine::Log::Error(std::string(TypeName()) + ": no answer for button '" + index + "'");
    } else if (callback) {
        callback(*answer);
    }
    engine::Destroy(&gameObject());
}

std::optional<NativeMessageType> NativeInGameMessage::AnswerOf(const std::string& index) const {
    if (index == "0") return NativeMessageType::OK;
    return std::nullopt;
}

// The indices follow the caption order that Show() passes, yes and then no; changing one order
// means changing the other.
std::optional<NativeMessageType> NativeInGameDialog::AnswerOf(const std::string& index) const {
    if (index == "0") return NativeMessageType::YES;
    if (index == "1") return NativeMessageType::NO;
    return std::nullopt;
}

std::optional<NativeMessageType> NativeInGameRateUs::AnswerOf(const std::string& index) const {
    if (index == "0") return NativeMessageType::RATE;
    if (index == "1") return NativeMessageType::REMIND;
    if (index == "2") return NativeMessageType::DECLINED;
    return std::nullopt;
}

// Gives "Prefabs/Popups/PopupsMessageView": the template must carry the view type's name, so
// renaming the type means renaming the template.
std::string NativeInGameMessage::ViewTemplatePath() const {
    return std::string(kTemplateFolder) + PopupsMessageView::kTypeName;
}
std::string NativeInGameDialog::ViewTemplatePath() const {
    return std::string(kTemplateFolder) + PopupsDialogView::kTypeName;
}
std::string NativeInGameRateUs::ViewTemplatePath() const {
    return std::string(kTemplateFolder) + PopupsRateUsView::kTypeName;
}

void NativeInGameMessage::Show(const std::string& title, const std::string& message, const std::string& ok,
                               NativeAnswer callback) {
    // Create() gives null without a scene, and ShowView()'s result is not passed on, so a caller
    // whose pop-up could not be shown gets no callback.
    if (auto* holder = Create<NativeInGameMessage>(title, message, {ok}, std::move(callback))) holder->ShowView();
}

void NativeInGameDialog::Show(const std::string& title, const std::string& message, const std::string& yes,
                              const std::string& no, NativeAnswer callback) {
    if (auto* holder = Create<NativeInGameDialog>(title, message, {yes, no}, std::move(callback))) {
        holder->ShowView();
    }
}

void NativeInGameRateUs::Show(const std::string& title, const std::string& message, const std::string& rate,
                              const std::string& remind, const std::string& declined, NativeAnswer callback) {
    // The list order sets the button numbers: remind is second, so its button reports "1", which
    // AnswerOf() reads as REMIND.
    if (auto* holder = Create<NativeInGameRateUs>(title, message, {rate, remind, declined}, std::move(callback))) {
        holder->ShowView();
    }
}

}  // namespace nuvel
