/*
 * Holds one implementation of each service and passes the frame's update on to those that have
 * timed work. Construction fills every slot with a scripted service; the install functions swap in
 * desktop ones, which work through the same host_ and, where they keep records, one shared store.
 */
#include "engine/services/device.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/services/store.h"

namespace eng {

// The services keep references to host_ and `info`, so both are declared before them: they are
// built first and destroyed last.
Device::Device(Clock& clock, Paths& paths, Screen& screen, Group& stage,
               std::function<void(const char*, const std::function<void()>&)> guard)
    : host_{clock, paths, screen, stage, *this, std::move(guard)},
      alerts_(std::make_unique<ScriptedAlerts>()),
      browser_(std::make_unique<ScriptedBrowser>()),
      notifications_(std::make_unique<ScriptedNotifications>(host_)),
      adverts_(std::make_unique<ScriptedAdverts>(host_)),
      social_(std::make_unique<ScriptedSocial>(host_)),
      games_(std::make_unique<ScriptedGames>(host_)),
      rate_(std::make_unique<ScriptedRate>()),
      facts_(std::make_unique<ScriptedSystemFacts>(info)) {}

Device::~Device() = default;

// Created at the first request and then shared, so all the desktop services work on the same
// LocalStore object.
std::shared_ptr<LocalStore> Device::localStore() {
    if (!store_) store_ = std::make_shared<LocalStore>(host_.paths);
    return store_;
}

void Device::installDesktopFacts() {
    facts_ = std::make_unique<DesktopSystemFacts>(info, localStore());
}

void Device::installDesktopAlerts() { alerts_ = std::make_unique<DesktopAlerts>(host_); }

// Each assignment destroys the service it replaces, along with its pending events and listeners;
// references taken earlier from browser(), adverts() and the like end here.
void Device::installDesktop() {
    browser_ = std::make_unique<DesktopBrowser>();
    notifications_ = std::make_unique<DesktopNotifications>(host_, localStore());
    adverts_ = std::make_unique<DesktopAdverts>(host_);
    social_ = std::make_unique<DesktopSocial>(host_, localStore());
    games_ = std::make_unique<DesktopGames>(host_, localStore());
    rate_ = std::make_unique<DesktopRate>(host_);
    installDesktopFacts();
}

DateTime Device::utcNow() const { return DateTime::utc(host_.clock.now()); }

void Device::update() {
    // Each on its own, so one service's failure does not hold back the others.
    host_.guard("device", [this] { alerts_->update(); });
    host_.guard("device", [this] { notifications_->update(); });
    host_.guard("device", [this] { adverts_->update(); });
    host_.guard("device", [this] { social_->update(); });
    host_.guard("device", [this] { games_->update(); });
}

void Device::showAlert(std::string title, std::string text, std::vector<std::string> buttons,
                       std::function<void(int)> listener) {
    // The values fill PendingAlert in the order of its fields; title and text are both strings, so
    // swapping those fields would still compile.
    alerts_->show({std::move(title), std::move(text), std::move(buttons), std::move(listener)});
}

// The strength is only recorded in `haptics`.
void Device::vibrate(const std::string& strength) { haptics.push_back(strength); }

}  // namespace eng
