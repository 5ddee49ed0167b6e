/*
 * Keeps notification channels and scheduled reminders in memory and mirrors them to a JSON file.
 * Calls that read or change the lists first go through EnsureLoaded, which reads the file once. A
 * change then ends in Save, which rewrites the whole file, but only when its text differs from
 * what is known to be on disk. While a batch is open, Save just marks the state as unsaved, and
 * CloseBatch writes once at the end. A channel has to be registered or loaded before a reminder
 * can be scheduled on it.
 */
#include "platform/vendor/notifications.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/log.h"

namespace engine {
namespace {

using nlohmann::ordered_json;

const char* ImportanceName(NotificationImportance importance) {
    switch (importance) {
        case NotificationImportance::Min: return "min";
        case NotificationImportance::Low: return "low";
        case NotificationImportance::Default: return "default";
        case NotificationImportance::High: return "high";
    }
    return "default";
}

// Compares against the names ImportanceName writes, so both directions stay in step. Default is
// not in the list because it is also the answer for unknown text: "low" gives Low, while "default"
// and "urgent" both give Default. A new enumerator must be added to the list as well, or it would
// load back as Default.
NotificationImportance ImportanceFrom(const std::string& name) {
    for (auto importance : {NotificationImportance::Min, NotificationImportance::Low, NotificationImportance::High})
        if (name == ImportanceName(importance)) return importance;
    return NotificationImportance::Default;
}

// Built by appending: g++ 12 sees a false overlap (-Wrestrict) in a long chain that starts with a
// literal plus a temporary string.
std::string Describe(const ScheduledNotification& reminder) {
    std::string text = "#";
    text.append(std::to_string(reminder.id)).append(" on '").append(reminder.channelId).append("' at ");
    text.append(Clock::ToIso(reminder.fireAt)).append(reminder.repeatDaily ? " (daily)" : "");
    text.append(": \"").append(reminder.title).append("\" - \"").append(reminder.text).append("\"");
    return text;
}

// A member of an entry read from disk, or the fallback when it is missing or of another kind.
std::string TextOf(const nlohmann::json& entry, const char* key, const char* fallback = "") {
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Without the replace handler, dump throws on invalid UTF-8, and one bad title would stop the
// whole save. Save compares this exact text with the file's, so a change of layout here makes the
// next save rewrite the file.
std::string Dump(const ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

LocalNotifications& LocalNotifications::Instance() {
    static LocalNotifications notifications;
    return notifications;
}

LocalNotifications::LocalNotifications(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path LocalNotifications::File() const {
    return file_.empty() ? Files::DataFolder() / kFileName : file_;
}

void LocalNotifications::EnsureLoaded() {
    if (loaded_) return;
    // Set whatever the outcome of Load, so a file that cannot be read is tried and logged once,
    // until Reload clears the flag.
    loaded_ = true;
    Load(File());
}

// Rebuilds both lists and settles what Save may do: keepFile_ tells whether the file may be
// written, onDisk_ holds the text known to be in it. A missing file leaves onDisk_ unset, so the
// first Save always writes.
void LocalNotifications::Load(const std::filesystem::path& file) {
    channels_.clear();
    scheduled_.clear();
    keepFile_ = true;
    onDisk_.reset();
    const Files::ReadResult read = Files::Read(file);
    if (read.status == Files::ReadResult::Status::Missing) return;
    if (read.status == Files::ReadResult::Status::Unreadable) {
        // What it holds is unknown, so it is never written over.
        keepFile_ = false;
        Log::Error("Notifications: " + file.string() + " cannot be read; it is left as it is and this run's "
                   "reminders are not kept");
        return;
    }
    // With exceptions turned off, broken JSON gives a discarded value, which fails the object
    // test. That test must come first, since value() throws on anything but an object. A missing
    // list counts as empty; one of another kind makes the whole file damaged.
    const auto data = nlohmann::json::parse(read.text, nullptr, false);
    if (!data.is_object() || !data.value("channels", nlohmann::json::array()).is_array() ||
        !data.value("scheduled", nlohmann::json::array()).is_array()) {
        std::string error;
        const std::optional<std::filesystem::path> aside = Files::MoveAside(file, {}, &error);
        // Writing is allowed only once the damaged file is out of the way; otherwise the next Save
        // would replace it.
        keepFile_ = aside.has_value();
        if (aside) {
            Log::Error("Notifications: " + file.string() + " is damaged; kept as " + aside->string() +
                       ", starting with no reminders");
        } else {
            Log::Error("Notifications: " + file.string() + " is damaged and cannot be moved aside (" + error +
                       "); it is left as it is and this run's reminders are not kept");
        }
        return;
    }
    onDisk_ = read.text;
    // Entries that cannot be read are skipped one by one, so a single bad entry costs only itself.
    int skipped = 0;
    for (const auto& entry : data.value("channels", nlohmann::json::array())) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) {
            ++skipped;
            continue;
        }
        channels_.push_back({entry["id"].get<std::string>(), TextOf(entry, "name"), TextOf(entry, "description"),
                             ImportanceFrom(TextOf(entry, "importance", "default"))});
    }
    for (const auto& entry : data.value("scheduled", nlohmann::json::array())) {
        std::optional<DateTime> fireAt;
        if (entry.is_object() && entry.contains("fireAt") && entry["fireAt"].is_string())
            fireAt = Clock::Parse(entry["fireAt"].get<std::string>());
        // An entry that is not an object never gets a fireAt, so the first test drops it too. The
        // entry is const, where [] on a missing key is undefined, so each contains must come
        // before its [].
        if (!fireAt || !entry.contains("id") || !entry["id"].is_number_integer() || !entry.contains("channel") ||
            !entry["channel"].is_string()) {
            ++skipped;
            continue;
        }
        // Optional, unlike the time, id and channel: missing or not a boolean means no repeat.
        const auto repeat = entry.find("repeatDaily");
        scheduled_.push_back({entry["id"].get<int>(), entry["channel"].get<std::string>(), TextOf(entry, "title"),
                              TextOf(entry, "text"), *fireAt, repeat != entry.end() && repeat->is_boolean() && repeat->get<bool>()});
    }
    if (skipped > 0)
        Log::Warning("Notifications: skipped " + std::to_string(skipped) + " unreadable entries in " + file.string());
}

void LocalNotifications::Save() {
    if (openBatches_ > 0) {
        unsaved_ = true;
        return;
    }
    unsaved_ = false;
    if (!keepFile_) return;
    ordered_json data;
    data["channels"] = ordered_json::array();
    for (const NotificationChannel& channel : channels_)
        data["channels"].push_back({{"id", channel.id},
                                    {"name", channel.name},
                                    {"description", channel.description},
                                    {"importance", ImportanceName(channel.importance)}});
    data["scheduled"] = ordered_json::array();
    // Schedule moves a replaced reminder to the end of scheduled_; taking the sorted list gives
    // the same text whatever the order, so scheduling the same reminders again leaves the file
    // untouched.
    for (const ScheduledNotification& reminder : ScheduledList())
        data["scheduled"].push_back({{"id", reminder.id},
                                     {"channel", reminder.channelId},
                                     {"title", reminder.title},
                                     {"text", reminder.text},
                                     {"fireAt", Clock::ToIso(reminder.fireAt)},
                                     {"repeatDaily", reminder.repeatDaily}});
    std::string text = Dump(data);
    if (text == onDisk_) return;
    // Reminders are set up again at every start, so a power cut that brings back the previous list
    // costs nothing: the folder need not be flushed after the rename.
    if (Files::WriteAtomic(File(), text, Files::AfterPowerCut::OldOrNewFile)) onDisk_ = std::move(text);
}

// Batches nest: with two open, closing one goes from 2 to 1 and writes nothing, closing the other
// reaches 0 and saves if a Save was put off meanwhile. The count must drop before Save runs, or
// Save would put itself off again.
void LocalNotifications::CloseBatch() {
    if (--openBatches_ == 0 && unsaved_) Save();
}

void LocalNotifications::RegisterChannel(const std::string& id, const std::string& name,
                                         const std::string& description, NotificationImportance importance) {
    EnsureLoaded();
    if (id.empty()) {
        Log::Warning("Notifications: a channel needs an id; '" + name + "' not registered");
        return;
    }
    const NotificationChannel channel{id, name, description, importance};
    auto it = std::find_if(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == id; });
    if (it != channels_.end()) {
        if (*it == channel) return;  // registered again at every start: nothing to write
        *it = channel;
    } else {
        channels_.push_back(channel);
    }
    Log::Info("Notifications: channel '" + id + "' (" + name + ", " + ImportanceName(importance) + ")");
    Save();
}

// Hands out the live list, so a later registration or Reload changes it and can invalidate
// references to its elements.
const std::vector<NotificationChannel>& LocalNotifications::Channels() {
    EnsureLoaded();
    return channels_;
}

bool LocalNotifications::Schedule(int id, const std::string& channelId, const std::string& title,
                                  const std::string& text, const DateTime& fireAt, bool repeatDaily) {
    EnsureLoaded();
    if (std::none_of(channels_.begin(), channels_.end(), [&](const auto& c) { return c.id == channelId; })) {
        Log::Warning("Notifications: reminder #" + std::to_string(id) + " not scheduled: no channel '" + channelId + "'");
        return false;
    }
    // Through Make, so that dayOfWeek and dayOfYear are right whatever the caller filled in.
    const ScheduledNotification reminder{
        id, channelId, title, text,
        Clock::Make(fireAt.year, fireAt.month, fireAt.day, fireAt.hour, fireAt.minute, fireAt.second), repeatDaily};
    // Scheduling under an id already in use replaces that reminder; duplicates that came from the
    // file go as well.
    std::erase_if(scheduled_, [&](const auto& r) { return r.id == id; });
    scheduled_.push_back(reminder);
    Log::Info("Notifications: scheduled " + Describe(reminder));
    Save();
    return true;
}

void LocalNotifications::Cancel(int id) {
    EnsureLoaded();
    auto it = std::find_if(scheduled_.begin(), scheduled_.end(), [&](const auto& r) { return r.id == id; });
    if (it == scheduled_.end()) {
        Log::Info("Notifications: nothing scheduled as #" + std::to_string(id));
        return;
    }
    // Logged before the erase, which invalidates the iterator.
    Log::Info("Notifications: cancelled " + Describe(*it));
    scheduled_.erase(it);
    Save();
}

void LocalNotifications::CancelAll() {
    EnsureLoaded();
    if (scheduled_.empty()) return;
    for (const ScheduledNotification& reminder : ScheduledList()) Log::Info("Notifications: cancelled " + Describe(reminder));
    scheduled_.clear();
    Save();
}

// Returns a sorted copy, so it stays valid while reminders change. The order relies on ToIso text
// sorting by time; equal times fall back to the id, so #7 and #3 at the same moment come out as
// #3, #7.
std::vector<ScheduledNotification> LocalNotifications::ScheduledList() {
    EnsureLoaded();
    std::vector<ScheduledNotification> list = scheduled_;
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        const std::string atA = Clock::ToIso(a.fireAt);
        const std::string atB = Clock::ToIso(b.fireAt);
        return atA != atB ? atA < atB : a.id < b.id;
    });
    return list;
}

// Forgets the lists without saving, including changes an open batch was holding back; the next use
// reads the file again, and Load then resets keepFile_ and onDisk_. The count of open batches is
// left alone.
void LocalNotifications::Reload() {
    loaded_ = false;
    unsaved_ = false;
    channels_.clear();
    scheduled_.clear();
}

}  // namespace engine
