#pragma once
// The program without a window: fixed step, no audio device; pictures come from the offscreen renderer.
#include "scene/command_line.h"
#include "scene/host_base.h"

namespace brevora {

class HeadlessHost : public HostBase {
public:
    using HostBase::HostBase;
    bool Screenshot(const std::string& file) override;
};

// Runs the whole headless program; returns the exit status.
int RunHeadless(CommandLine line, const std::string& programPath);

}  // namespace brevora
