#pragma once
// "--trace-saves FILE": one JSON line after every frame, once the frame's preference writes are
// committed: {"frame": f}, and when the saved board, tray and hold box differ from the previous line's,
// also "saved": every snapshot key the store holds, with its value. Outside checks compare a run that
// was stopped with the snapshots an uninterrupted run went through.
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/prefs.h"

namespace brevora {

class SaveTrace {
public:
    // "-" writes to standard output. False (logged) when the file cannot be written.
    bool Open(const std::string& file);
    void AfterFrame(std::uint64_t frame);
    bool isOpen() const { return out_ != nullptr; }

private:
    std::ofstream file_;
    std::ostream* out_ = nullptr;
    std::vector<std::optional<engine::PrefValue>> values_;  // of keyList_, as the last line saw them
    std::vector<std::string> keyList_;  // the snapshot keys of the mode played, made once
    std::string keysMode_;             // which set keyList_ holds (its hold-box key differs per day)
};

}  // namespace brevora
