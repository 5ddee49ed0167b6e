/*
 * Both lookups rest on the name table and the enumeration growing from one macro list, so an
 * item's number is its index.
 */
#include "services/telemetry/record_item.h"

#include <array>

namespace {

constexpr std::array<std::string_view, kRecordItemCount> kNames = {
#define BREVORA_RECORD_ITEM_NAME(name) #name,
    BREVORA_RECORD_ITEMS(BREVORA_RECORD_ITEM_NAME)
#undef BREVORA_RECORD_ITEM_NAME
};

}  // namespace

std::string_view RecordItemName(RecordItem item) {
    const auto index = static_cast<std::int32_t>(item);
    // A cast can produce a number outside the list; the empty result makes SendAnalyticsString
    // refuse it.
    if (index < 0 || index >= kRecordItemCount) return {};
    return kNames[static_cast<std::size_t>(index)];
}

std::optional<RecordItem> RecordItemFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<RecordItem>(i);
    return std::nullopt;
}
