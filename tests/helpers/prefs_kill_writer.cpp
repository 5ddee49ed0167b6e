// Writes whole frames to a preference database as fast as it can until it is killed: every frame
// sets "k0".."k49" to the frame number and "frame" to its text, then commits. It goes on from the
// frame the file already holds and says "ready" on standard output once the store is open.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/prefs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_kill_writer DATABASE\n");
        return 2;
    }
    engine::SqlitePrefs prefs(argv[1]);
    if (!prefs.persistent()) return 3;
    std::int32_t frame = prefs.GetInt("k0", 0);
    if (::write(STDOUT_FILENO, "ready\n", 6) != 6) return 4;
    std::string keys[50];
    for (int k = 0; k < 50; ++k) keys[k] = "k" + std::to_string(k);
    for (;;) {
        ++frame;
        for (const std::string& key : keys) prefs.SetInt(key, frame);
        prefs.SetString("frame", std::to_string(frame));
        prefs.Commit();
    }
}
