#include "engine/services/device.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/services/store.h"

namespace eng {

Device::Device(Engine& e)
    : engine_(e),
      alerts_(std::make_unique<ScriptedAlerts>()),
      browser_(std::make_unique<ScriptedBrowser>()),
      notifications_(std::make_unique<ScriptedNotifications>(e)),
      adverts_(std::make_unique<ScriptedAdverts>(e)),
      social_(std::make_unique<ScriptedSocial>(e)),
      games_(std::make_unique<ScriptedGames>(e)),
      rate_(std::make_unique<ScriptedRate>()),
      facts_(std::make_unique<ScriptedSystemFacts>(info)) {}

Device::~Device() = default;

std::shared_ptr<LocalStore> Device::localStore() {
    if (!store_) store_ = std::make_shared<LocalStore>(engine_.paths());
    return store_;
}

void Device::installDesktopFacts() {
    facts_ = std::make_unique<DesktopSystemFacts>(info, localStore());
}

void Device::installDesktop() {
    browser_ = std::make_unique<DesktopBrowser>();
    notifications_ = std::make_unique<DesktopNotifications>(engine_, localStore());
    adverts_ = std::make_unique<DesktopAdverts>(engine_);
    social_ = std::make_unique<DesktopSocial>(engine_, localStore());
    games_ = std::make_unique<DesktopGames>(engine_, localStore());
    rate_ = std::make_unique<DesktopRate>(engine_);
    installDesktopFacts();
}

DateTime Device::utcNow() const { return DateTime::utc(engine_.clock().now()); }

void Device::update() {
    // Each on its own, so one service's failure does not hold back the others.
    engine_.guard("device", [this] { alerts_->update(); });
    engine_.guard("device", [this] { notifications_->update(); });
    engine_.guard("device", [this] { adverts_->update(); });
    engine_.guard("device", [this] { social_->update(); });
    engine_.guard("device", [this] { games_->update(); });
}

void Device::showAlert(std::string title, std::string text, std::vector<std::string> buttons,
                       std::function<void(int)> listener) {
    alerts_->show({std::move(title), std::move(text), std::move(buttons), std::move(listener)});
}

void Device::vibrate(const std::string& strength) { haptics.push_back(strength); }

}  // namespace eng
