#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/due.h"
#include "engine/services/system.h"

namespace eng {

struct ServiceHost;
class LocalStore;

// What the notification facility tells the game: a push registration with its device token, or
// a local notification that fell due while the game runs.
struct NotificationEvent {
    enum Type { RemoteRegistration, Local } type = Local;
    std::string token;  // RemoteRegistration
    std::string alert;  // Local
};

struct LocalNotification {
    DateTime at;  // UTC
    std::string alert;
};

// Local and push notifications.
class NotificationService {
public:
    virtual ~NotificationService() = default;
    // Receives every notification event (one listener; a later call replaces it).
    void setListener(std::function<void(const NotificationEvent&)> l) { listener_ = std::move(l); }
    // Registers for push notifications; a token, when the platform gives one, comes later as a
    // RemoteRegistration event.
    virtual void registerForPush() = 0;
    // Schedules a local notification at a UTC date and time with its alert text.
    virtual void schedule(const DateTime& at, const std::string& alert) = 0;
    // Cancels every scheduled local notification.
    virtual void cancelAll() = 0;
    // The scheduled notifications, earliest first.
    virtual std::vector<LocalNotification> scheduled() = 0;
    virtual void update() {}

protected:
    void deliver(const NotificationEvent& e) {
        if (listener_) listener_(e);
    }
    std::function<void(const NotificationEvent&)> listener_;
};

// The schedule both stand-ins keep: due notifications are delivered as Local events (and logged)
// once the device clock reaches their time.
class ScheduledNotifications : public NotificationService {
public:
    explicit ScheduledNotifications(ServiceHost& h) : host_(h) {}
    void schedule(const DateTime& at, const std::string& alert) override;
    void cancelAll() override;
    std::vector<LocalNotification> scheduled() override;
    void update() override;
    // How many push registrations were asked for.
    int registrations() const { return registrations_; }

protected:
    // Before any use (the desktop reads its schedule file).
    virtual void prepare() {}
    // The schedule changed (the desktop writes it down).
    virtual void changed() {}
    // A notification fell due (after the event was delivered).
    virtual void shown(const LocalNotification&) {}
    ServiceHost& host_;
    std::vector<LocalNotification> schedule_;
    DueEvents<NotificationEvent> events_;
    int registrations_ = 0;
};

// Tests and headless scripts: registering gives no token until one is chosen with pushToken().
class ScriptedNotifications : public ScheduledNotifications {
public:
    using ScheduledNotifications::ScheduledNotifications;
    void registerForPush() override;
    // Reports a push registration with `token` at the next frame, or, before any registration,
    // at the frame after the next registration.
    void pushToken(std::string token);

private:
    std::optional<std::string> token_;
};

// The desktop: the schedule is kept in the documents folder, so it outlives the run; a due
// notification is shown as a native alert while the game runs, and one that fell due while the
// game was closed is dropped at the next launch (a phone would have shown it then). Registering
// gives a local token, made from the vendor id, at the next frame.
class DesktopNotifications : public ScheduledNotifications {
public:
    DesktopNotifications(ServiceHost& h, std::shared_ptr<LocalStore> store);
    void registerForPush() override;

protected:
    void prepare() override;
    void changed() override;
    void shown(const LocalNotification& n) override;

private:
    std::shared_ptr<LocalStore> store_;
    bool loaded_ = false;
};

}  // namespace eng
