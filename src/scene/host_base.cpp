/*
 * Runs a frame in a fixed order: fresh input state, the host's own events, replayed events, queued
 * events, then game, drawing and save trace. Events that go through Apply are recorded before they
 * take effect. Once the session asks to quit, RunFrame does nothing more.
 */
#include "scene/host_base.h"

#include <fstream>

#include "platform/files.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"

namespace brevora {

using engine::Input;
using engine::Log;

void HostBase::Apply(const InputEvent& event) {
    // RunFrame asks the replay for this same number, so an event recorded in frame 12 is played
    // again in frame 12.
    recorder_.Record(engine::Time::frameCount() + 1, event);
    ApplyInput(session_, event);
}

void HostBase::RunFrame() {
    if (session_.quitRequested()) return;
    Input::NewFrame();
    PumpEvents();
    if (replay_)
        for (const auto& event : replay_->EventsFor(engine::Time::frameCount() + 1)) Apply(event);
    std::vector<InputEvent> queued;
    // The swap empties the queue first, so an event queued from here on waits for the next frame.
    queued.swap(queued_);
    for (const auto& event : queued) Apply(event);
    session_.BeginFrame(FrameDelta());
    Render();
    session_.EndFrame();
    saveTrace_.AfterFrame(engine::Time::frameCount());
}

bool HostBase::StartRecording(const std::string& file) { return recorder_.Open(file, session_.options()); }

bool HostBase::Finish(const std::string& dumpStateFile) {
    session_.Quit();
    recorder_.Close(engine::Time::frameCount());
    if (dumpStateFile.empty()) return true;
    const std::string text = session_.Dump().dump(2) + "\n";
    if (!engine::Files::WriteAtomic(dumpStateFile, text)) {
        Log::Error("cannot write the state dump '" + dumpStateFile + "'");
        return false;
    }
    return true;
}

}  // namespace brevora
