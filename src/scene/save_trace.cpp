#include "scene/save_trace.h"

#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "board/builder.h"
#include "modes/record.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace brevora {

bool SaveTrace::Open(const std::string& file) {
    if (file == "-") {
        out_ = &std::cout;
        return true;
    }
    file_.open(file, std::ios::out | std::ios::trunc);
    if (!file_) {
        engine::Log::Error("cannot write the save trace '" + file + "'");
        return false;
    }
    out_ = &file_;
    return true;
}

void SaveTrace::AfterFrame(std::uint64_t frame) {
    if (!out_) return;
    const Mode mode = Builder::Instance ? Builder::Instance->mode : Mode::Normal;
    const SnapshotKeys keys = SnapshotKeys::ForMode(mode);
    if (keyList_.empty() || keysMode_ != keys.Box()) {
        keyList_ = keys.All(Record::kMaxSlots);
        keysMode_ = keys.Box();
        values_.clear();
    }
    // Most frames save nothing: compare the values first, build the line's record only when they changed.
    bool changed = values_.size() != keyList_.size();
    values_.resize(keyList_.size());
    for (std::size_t i = 0; i < keyList_.size(); ++i) {
        std::optional<engine::PrefValue> value = engine::Prefs::GetValue(keyList_[i]);
        if (value == values_[i]) continue;
        values_[i] = std::move(value);
        changed = true;
    }
    nlohmann::ordered_json line{{"frame", frame}};
    if (changed) line["saved"] = Record::Stored(keys);
    // Flushed per line: a reader that stops the program must see every frame that was committed.
    *out_ << line.dump() << std::endl;
}

}  // namespace brevora
