#pragma once
// The feedback panel's note after Send: "sending" while the mail is on its way, then "sent" with the
// thank-you, or "not sent" with a Try again button that brings the form back with the player's words.
// Lives on the mail panel's root; finds its parts by path in Awake:
//   Form/Send (its button is off while a mail is in flight, since a second mail would be dropped),
//   Form/Input, Thanks (the note), Thanks/Icon, Thanks/Note, Thanks/Detail, Thanks/Retry.
// The words of a mail that failed stay in memory only; the form shows them again when the panel is
// opened next or Try again is pressed.
#include <string>

#include "platform/object.h"

namespace engine {
class Button;
class Image;
class InputField;
class Text;
}  // namespace engine

class FeedbackNote : public engine::Behaviour<FeedbackNote> {
public:
    static constexpr const char* kTypeName = "FeedbackNote";
    static inline FeedbackNote* Instance = nullptr;

    enum class State { Idle, Sending, Sent, Failed };

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

    // Send was pressed with text: kept until the mail is known to be sent.
    void Sending(std::string text);
    void Sent();
    void Failed(const std::string& reason);
    // The form again, holding the words that did not go out.
    void Retry();

    State state() const { return state_; }
    static const char* StateName(State state);

private:
    void Show(State state);
    void RestoreText();

    engine::Button* send_ = nullptr;
    engine::InputField* input_ = nullptr;
    engine::GameObject* form_ = nullptr;
    engine::GameObject* note_ = nullptr;
    engine::GameObject* icon_ = nullptr;
    engine::Vector3 iconHome_{};
    engine::Text* title_ = nullptr;
    engine::Text* detail_ = nullptr;
    engine::GameObject* retry_ = nullptr;

    State state_ = State::Idle;
    std::string keptText_;
};
