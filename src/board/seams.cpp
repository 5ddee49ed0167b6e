#include "board/seams.h"

#include "board/builder.h"
#include "platform/log.h"

void FeedBack::SendMail(const std::string& subject, const std::string& body) {
    // The player's words are not logged: only that they could not go out.
    engine::Log::Warning("FeedBack: mail is not set up in this build; the feedback '" + subject + "' (" +
                         std::to_string(body.size()) + " bytes) is not sent");
}

void TutorialEntry::Guidance() {
    if (Builder::Instance) Builder::Instance->BlockBuilder();
}

void ChallengePage::PuzzleChallenge() {
    engine::Log::Info("ChallengePage: the challenge page is not in this build; the start screen stays");
}
