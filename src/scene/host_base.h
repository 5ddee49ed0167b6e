#pragma once
// The part of every host that is not about a window: queued and replayed input, recording, the
// frame's order, and the end of a run (quit event, state dump file, recording end).
#include <memory>
#include <string>
#include <vector>

#include "scene/host.h"
#include "scene/recording.h"
#include "scene/save_trace.h"
#include "scene/session.h"

namespace brevora {

class HostBase : public Host {
public:
    explicit HostBase(Session& session) : session_(session) {}

    Session& session() override { return session_; }
    void QueueInput(const InputEvent& event) override { queued_.push_back(event); }
    void RunFrame() override;

    bool StartRecording(const std::string& file);
    // "--trace-saves": the saved snapshot after every frame (see save_trace.h).
    bool StartSaveTrace(const std::string& file) { return saveTrace_.Open(file); }
    void StartReplay(std::unique_ptr<InputReplay> replay) { replay_ = std::move(replay); }
    const InputReplay* replay() const { return replay_.get(); }
    // Sends the quit event, writes the state dump file (when given) and closes the recording.
    bool Finish(const std::string& dumpStateFile);

protected:
    // The host's own events of this frame (window, mouse, touch, keys).
    virtual void PumpEvents() {}
    virtual double FrameDelta() { return Session::kFixedStep; }
    virtual void Render() {}
    // Events coming from the outside world pass here so that they are recorded.
    void Apply(const InputEvent& event);

private:
    Session& session_;
    std::vector<InputEvent> queued_;
    InputRecorder recorder_;
    SaveTrace saveTrace_;
    std::unique_ptr<InputReplay> replay_;
};

}  // namespace brevora
