#pragma once
// Our own local notifications: channels and scheduled reminders kept in "notifications.json" in the data
// folder (replaced atomically when a change, or a batch of them, alters what it holds) and listed in the log as they are scheduled and cancelled.
// This machine shows nothing at the fire time; the list is what a device would show. Main thread only.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace engine {

enum class NotificationImportance { Min, Low, Default, High };

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    NotificationImportance importance = NotificationImportance::Default;

    bool operator==(const NotificationChannel&) const = default;
};

struct ScheduledNotification {
    int id = 0;
    std::string channelId;
    std::string title;
    std::string text;
    DateTime fireAt;
    bool repeatDaily = false;

    bool operator==(const ScheduledNotification&) const = default;
};

class LocalNotifications {
public:
    static constexpr const char* kFileName = "notifications.json";

    static LocalNotifications& Instance();

    // An empty path means notifications.json in the data folder at the time of first use. The file is
    // read on first use; a damaged one is logged, moved aside as notifications.json.damaged-<n> (the
    // lowest free n), and the list starts empty. A file that is there but cannot be read is logged and
    // never written over: the run's reminders live in memory only.
    explicit LocalNotifications(std::filesystem::path file = {});

    // Registering a channel again updates it.
    void RegisterChannel(const std::string& id, const std::string& name, const std::string& description,
                         NotificationImportance importance = NotificationImportance::Default);
    const std::vector<NotificationChannel>& Channels();

    // Replaces a reminder with the same id. False (logged, nothing kept) for a channel never registered.
    bool Schedule(int id, const std::string& channelId, const std::string& title, const std::string& text,
                  const DateTime& fireAt, bool repeatDaily = false);
    void Cancel(int id);
    void CancelAll();
    // By fire time, then id.
    std::vector<ScheduledNotification> ScheduledList();

    // Forgets what is in memory, changes of an open batch included; the next use reads the file again
    // (tests check what was kept).
    void Reload();

    // Changes made while a batch is open are written together when the outermost batch closes, so a
    // set-up that cancels, registers and schedules several reminders replaces the file once.
    class [[nodiscard]] Batch {
    public:
        explicit Batch(LocalNotifications& notifications) : notifications_(notifications) {
            ++notifications_.openBatches_;
        }
        ~Batch() { notifications_.CloseBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        LocalNotifications& notifications_;
    };

private:
    void CloseBatch();
    void EnsureLoaded();
    void Load(const std::filesystem::path& file);
    void Save();
    std::filesystem::path File() const;

    std::filesystem::path file_;
    bool loaded_ = false;
    // False when the file on disk must stay as it is (it could not be read, or not be moved aside).
    bool keepFile_ = true;
    // The bytes the file holds as far as this run knows (read or last written); the same bytes are
    // not written again.
    std::optional<std::string> onDisk_;
    int openBatches_ = 0;
    bool unsaved_ = false;
    std::vector<NotificationChannel> channels_;
    std::vector<ScheduledNotification> scheduled_;
};

}  // namespace engine
