/*
 * Shows the player what became of a feedback mail, moving between idle, sending, sent and failed.
 * Sending, Sent and Failed each call Show first, which resets the icon and sets the texts, and
 * then start their own animation on that icon. The typed words are held in keptText_ from Sending
 * until Sent clears them, so Retry, or reopening the panel on its form after a failure, can put
 * them back.
 */
#include "screens/feedback_note.h"

#include <utility>

#include "platform/log.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "screens/audio_manager.h"
#include "services/feedback/feed_back.h"

using engine::GameObject;
using engine::Tween;

namespace {

struct Look {
    const char* icon;
    const char* title;
    const char* detail;
};

Look LookOf(FeedbackNote::State state) {
    switch (state) {
        case FeedbackNote::State::Sending: return {"UI/Icons/MailSending", "Sending...", "Your message is on its way."};
        case FeedbackNote::State::Failed:
            return {"UI/Icons/MailFailed", "Not sent", "Your words are kept. Try again when you are online."};
        // Idle has no look of its own and shares the thank-you below, which also serves as the
        // return for values outside the enum.
        case FeedbackNote::State::Sent:
        case FeedbackNote::State::Idle: break;
    }
    return {"UI/Icons/Heart", "Thank you!", "Your message has been sent. We read every one."};
}

// The sending icon breathes while the mail is out; a background loop, so waiting for the screen to be
// still does not wait for the network.
constexpr float kBreathScale = 1.12f;
// Time for one direction: the icon grows from 1 to 1.12 in 0.55 seconds and shrinks back in
// another 0.55, so a full breath takes 1.1 seconds.
constexpr float kBreathTime = 0.55f;
constexpr float kPopFrom = 0.55f;
constexpr float kPopTime = 0.35f;

}  // namespace

const char* FeedbackNote::StateName(State state) {
    switch (state) {
        case State::Idle: return "idle";
        case State::Sending: return "sending";
        case State::Sent: return "sent";
        case State::Failed: return "failed";
    }
    return "idle";
}

void FeedbackNote::Awake() {
    Instance = this;
    engine::Transform& root = gameObject().transform();
    auto find = [&root](const char* path) -> GameObject* {
        engine::Transform* found = root.Find(path);
        if (!found) engine::Log::Warning(std::string("FeedbackNote: the mail panel has no ") + path);
        return found ? &found->gameObject() : nullptr;
    };
    form_ = find("Form");
    if (GameObject* send = find("Form/Send")) send_ = send->GetComponent<engine::Button>();
    if (GameObject* input = find("Form/Input")) input_ = input->GetComponent<engine::InputField>();
    note_ = find("Thanks");
    icon_ = find("Thanks/Icon");
    // Taken before any shake has moved the icon; Show puts it back here each time.
    if (icon_) iconHome_ = icon_->transform().localPosition();
    if (GameObject* title = find("Thanks/Note")) title_ = title->GetComponent<engine::Text>();
    if (GameObject* detail = find("Thanks/Detail")) detail_ = detail->GetComponent<engine::Text>();
    retry_ = find("Thanks/Retry");
    if (auto* button = retry_ ? retry_->GetComponent<engine::Button>() : nullptr) {
        button->onClick.AddListener([this] { Retry(); });
    }
}

// Restores only when the form is the active face. If the failure note is still up, the state stays
// Failed and the words wait for Retry.
void FeedbackNote::OnEnable() {
    // The panel opens on its form; words that did not go out are there again.
    if (state_ == State::Failed && form_ && form_->activeSelf()) RestoreText();
}

void FeedbackNote::Update() {
    // A send while a mail is in flight would be dropped: the button waits for the answer.
    if (send_) send_->interactable = !FeedBack::Instance().mailSent;
}

void FeedbackNote::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void FeedbackNote::Sending(std::string text) {
    keptText_ = std::move(text);
    Show(State::Sending);
    if (icon_) {
        Tween::Scale(icon_, kBreathScale, kBreathTime).SetEase(engine::Ease::InOutQuad).SetLoops(-1, engine::LoopType::Yoyo);
    }
}

void FeedbackNote::Sent() {
    // Once the mail is out, a later RestoreText must not bring the old message back.
    keptText_.clear();
    Show(State::Sent);
    if (icon_) {
        // Has to follow Show, which sets the scale to 1 and stops the breathing; the icon then
        // springs from 0.55 up to full size.
        icon_->transform().SetLocalScale({kPopFrom, kPopFrom, 1});
        Tween::Scale(icon_, 1.0f, kPopTime).SetEase(engine::Ease::OutBack);
    }
    // The answer can arrive while the panel is closed; the sound plays only if the note can be
    // seen.
    if (note_ && note_->activeInHierarchy()) AudioManager::PlaySFX("mail_sent");
}

void FeedbackNote::Failed(const std::string& reason) {
    engine::Log::Info("FeedbackNote: the player sees that the mail was not sent (" + reason + ")");
    Show(State::Failed);
    // Show has just put the icon at its home position, so the shake starts from there and not from
    // an earlier offset.
    if (icon_) Tween::ShakePosition(icon_, 0.4f, 10, 18);
    if (note_ && note_->activeInHierarchy()) AudioManager::PlaySFX("mail_failed");
}

void FeedbackNote::Retry() {
    AudioManager::PlaySFX("block_tap");
    RestoreText();
    if (note_) note_->SetActive(false);
    if (form_) form_->SetActive(true);
}

void FeedbackNote::RestoreText() {
    // Fills an empty field only, so anything typed since the failure is kept. The state turns Idle
    // either way, which keeps OnEnable from restoring the words a second time.
    if (input_ && input_->text().empty()) input_->SetText(keptText_);
    state_ = State::Idle;
}

void FeedbackNote::Show(State state) {
    state_ = state;
    const Look look = LookOf(state);
    if (icon_) {
        // The breathing loop has no end of its own and is stopped here. A tween stopped midway can
        // leave the icon enlarged or shifted, hence the reset of scale and position before the
        // next animation.
        Tween::Kill(icon_, false);
        icon_->transform().SetLocalScale({1, 1, 1});
        icon_->transform().SetLocalPosition(iconHome_);
        if (auto* image = icon_->GetComponent<engine::Image>()) image->SetSprite(look.icon);
    }
    if (title_) title_->text = look.title;
    if (detail_) detail_->text = look.detail;
    // Only a failure offers a retry; the other states hide the button again.
    if (retry_) retry_->SetActive(state == State::Failed);
}
