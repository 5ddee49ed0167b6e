// Keeps the run's log in DATA_FOLDER/OutLog.txt as the game does, logs one frame's lines (one before the
// log capture's update, one after it), ends the frame the way the host does, says "ready" on standard
// output and then waits, without ever closing the file, until it is killed.
#include <unistd.h>

#include <cstdio>

#include "platform/files.h"
#include "platform/log.h"
#include "services/plugins/debug_log_sdk.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: log_kill_writer DATA_FOLDER\n");
        return 2;
    }
    engine::Log::SetEcho(false);
    engine::Files::SetDataFolder(argv[1]);
    nuvel::sdk::DebugLogSDK capture;
    capture.OnInit();
    engine::Log::Info("logged before the update");
    capture.OnUpdate();
    engine::Log::Warning("logged after the update");
    engine::Log::Flush();
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6) return 4;
    for (;;) ::pause();
}
