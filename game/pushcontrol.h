#pragma once
// The local reminders: four notifications that call the player back (the daily reward, new seeds,
// missing the player, hungry buddies). Every rescheduling counts all four from that moment; three
// of them never fall between 20:00 and 08:00 local time. The module also registers the device for
// push notifications and switches the reminders on after a daily-reward claim for a player who
// never chose.
//
// The settings keep the player's choice in `notification`; `notificationChosen` is true once the
// player switched reminders on or off in the settings window (`choose`, or a `settings` call that
// finds scheduled reminders switched off). A push token or a daily claim switches reminders on
// only for a player who never chose, so neither overrides an off.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"
#include "engine/services/notifications.h"
#include "engine/services/system.h"

namespace ql {

// One reminder: its time rule (a quiet-hours shift or none), its delay and its texts by language.
struct localReminder {
    bool quietHours = false;
    std::int64_t delaySeconds = 0;
    std::map<std::string, std::string> text;
};

// What other modules ask of the reminders; a test records these calls.
class pushcontrolApi {
public:
    virtual ~pushcontrolApi() = default;
    // (Re)schedules the reminders when `notification` is set.
    virtual void settings() = 0;
    // After a daily-reward claim, for a player who never chose.
    virtual void show_alert_after_daylireward() = 0;
};

class pushcontrol : public pushcontrolApi, public std::enable_shared_from_this<pushcontrol> {
public:
    static constexpr double kQueueWaitMs = 200;
    static constexpr int kQuietFrom = 20;  // 20:00 local time
    static constexpr int kQuietTo = 8;     // until 08:00
    // The four reminders by key: "reward", "seeds", "drearily", "hunger".
    static const std::map<std::string, localReminder>& localReminders();

    // Arms the push-registration listener (at start-up).
    void load();
    // (Re)schedules the four reminders when `notification` is set, after cancelling the ones
    // scheduled before; the first call of the run registers for push notifications.
    void settings() override;
    // The settings window's switch: records the player's choice and applies it.
    void choose(bool on);
    // After a daily-reward claim: for a player who never chose, once the window queue is empty,
    // switches the reminders on (at once on Android; elsewhere when the push token arrives).
    void show_alert_after_daylireward() override;

    // The moment 24 h from now, UTC.
    eng::DateTime timeReward() const;
    // The moment `t` seconds from now moved out of the quiet hours to 08:00 local time, UTC.
    eng::DateTime timeDrearily(std::int64_t t) const;
    // The same from a given moment (seconds since the epoch), for the tests of the shift.
    static std::int64_t shiftQuietHours(std::int64_t moment);

    // The push-registration listener.
    void onNotification(const eng::NotificationEvent& e);

    bool firstInitNotofication = false;
    // True once the notification facility was loaded (the run's first `settings`).
    bool facilityLoaded = false;

private:
    eng::NotificationService* service() const;
    bool chosen() const;
    void waitForQueue();
    eng::TimerPtr wait_;
};

}  // namespace ql
