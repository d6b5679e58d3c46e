/*
 * Keeps local notifications in a list sorted by time and turns those that have come due into
 * events from update(). Push tokens take a second path: they are posted to events_ and handed over
 * by a later update(). The schedule methods run prepare() before touching the list and changed()
 * after an edit; the desktop variant uses these hooks to load the saved list once and to write it
 * back. Push events follow game time in milliseconds, the schedule the device clock in seconds.
 */
#include "engine/services/notifications.h"

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/digest.h"
#include "engine/services/device.h"
#include "engine/services/store.h"

namespace eng {

void ScheduledNotifications::schedule(const DateTime& at, const std::string& alert) {
    prepare();
    log("notification scheduled at " + at.iso() + ": " + alert);
    LocalNotification n{at, alert};
    // upper_bound places a new entry after those with an equal time, so ties keep their scheduling
    // order.
    auto pos = std::upper_bound(schedule_.begin(), schedule_.end(), n, [](auto& a, auto& b) {
        return a.at.unixSeconds() < b.at.unixSeconds();
    });
    schedule_.insert(pos, std::move(n));
    changed();
}

void ScheduledNotifications::cancelAll() {
    prepare();
    if (!schedule_.empty()) log("notifications cancelled: " + std::to_string(schedule_.size()));
    schedule_.clear();
    changed();
}

std::vector<LocalNotification> ScheduledNotifications::scheduled() {
    prepare();
    return schedule_;
}

void ScheduledNotifications::update() {
    prepare();
    for (auto& e : events_.takeDue(host_.clock.millis())) deliver(e);
    const int64_t now = host_.clock.now();
    std::vector<LocalNotification> due;
    // The list is sorted, so the first entry still ahead ends the search; an entry due exactly now
    // is taken.
    while (!schedule_.empty() && schedule_.front().at.unixSeconds() <= now) {
        due.push_back(std::move(schedule_.front()));
        schedule_.erase(schedule_.begin());
    }
    if (due.empty()) return;
    // The due entries already sit in their own vector and the shorter list is saved before
    // delivery, so a listener may schedule or cancel without disturbing the loop below.
    changed();
    for (auto& n : due) {
        log("NOTIFICATION: " + n.alert);
        deliver({NotificationEvent::Local, {}, n.alert});
        shown(n);
    }
}

void ScriptedNotifications::registerForPush() {
    ++registrations_;
    log("push registration asked for");
    // A token given beforehand serves one registration and is then cleared.
    if (token_) {
        events_.post(host_.clock.millis(), {NotificationEvent::RemoteRegistration, *token_, {}});
        token_.reset();
    }
}

void ScriptedNotifications::pushToken(std::string token) {
    if (registrations_ > 0)
        events_.post(host_.clock.millis(),
                     {NotificationEvent::RemoteRegistration, std::move(token), {}});
    else
        token_ = std::move(token);
}

DesktopNotifications::DesktopNotifications(ServiceHost& h, std::shared_ptr<LocalStore> store)
    : ScheduledNotifications(h), store_(std::move(store)) {}

void DesktopNotifications::prepare() {
    if (loaded_) return;
    // Must be set before the changed() call at the end, which writes nothing while this is false.
    loaded_ = true;
    if (!store_) return;
    Json list = store_->get("notifications");
    if (list.is_null()) return;
    const int64_t now = host_.clock.now();
    int dropped = 0, damaged = 0;
    if (list.is_array()) {
        for (const auto& item : list) {
            auto at = item.is_object() ? getInteger(item, "time") : std::nullopt;
            auto alert = item.is_object() ? getString(item, "alert") : std::nullopt;
            if (!at || !alert) {
                ++damaged;
            } else if (*at <= now) {
                ++dropped;
            } else {
                schedule_.push_back({DateTime::utc(*at), *alert});
            }
        }
    } else {
        ++damaged;
    }
    // The saved order is not relied on: update() looks only at the front, so the earliest entry
    // must be there.
    std::stable_sort(schedule_.begin(), schedule_.end(),
                     [](auto& a, auto& b) { return a.at.unixSeconds() < b.at.unixSeconds(); });
    if (damaged)
        log("WARNING: " + std::to_string(damaged) + " damaged notification entries skipped");
    if (dropped)
        log(std::to_string(dropped) + " notifications fell due while the game was closed; dropped");
    // Writing the list back removes the skipped entries from the store, so the next load does not
    // report them again.
    if (damaged || dropped) changed();
}

void DesktopNotifications::changed() {
    if (!store_ || !loaded_) return;
    Json list = Json::array();
    // The "utc" text repeats the time; prepare() reads back only "time" and "alert".
    for (const auto& n : schedule_)
        list.push_back({{"time", n.at.unixSeconds()}, {"utc", n.at.iso()}, {"alert", n.alert}});
    store_->set("notifications", std::move(list));
}

void DesktopNotifications::registerForPush() {
    ++registrations_;
    // No push server serves a desktop: the token is local, the same for every registration.
    std::string token = md5Hex("push:" + host_.device.facts().vendorId());
    log("push registration: local token " + token);
    events_.post(host_.clock.millis(), {NotificationEvent::RemoteRegistration, token, {}});
}

void DesktopNotifications::shown(const LocalNotification& n) {
    host_.device.nativeAlerts().show({"Quellorn", n.alert, {"Ok"}, nullptr});
}

}  // namespace eng
