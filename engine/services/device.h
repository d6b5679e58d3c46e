#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/adverts.h"
#include "engine/services/alerts.h"
#include "engine/services/browser.h"
#include "engine/services/games.h"
#include "engine/services/host.h"
#include "engine/services/notifications.h"
#include "engine/services/rate.h"
#include "engine/services/social.h"
#include "engine/services/system.h"

namespace eng {

class LocalStore;

// What a phone offers natively, one service each. A new engine holds the scripted services (tests
// and headless runs choose every outcome); the desktop installs its own with installDesktop(),
// the window its alerts drawn inside it.
class Device {
public:
    // The parts of the engine the services use (ServiceHost), its guard included.
    Device(Clock& clock, Paths& paths, Screen& screen, Group& stage,
           std::function<void(const char*, const std::function<void()>&)> guard);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    SystemInfo info;

    AlertService& nativeAlerts() { return *alerts_; }
    Browser& browser() { return *browser_; }
    NotificationService& notifications() { return *notifications_; }
    AdvertService& adverts() { return *adverts_; }
    SocialService& social() { return *social_; }
    GamesService& gamesService() { return *games_; }
    RatePopup& ratePopup() { return *rate_; }
    SystemFacts& facts() { return *facts_; }

    void setNativeAlerts(std::unique_ptr<AlertService> s) { alerts_ = std::move(s); }
    void setBrowser(std::unique_ptr<Browser> s) { browser_ = std::move(s); }
    void setNotifications(std::unique_ptr<NotificationService> s) { notifications_ = std::move(s); }
    void setAdverts(std::unique_ptr<AdvertService> s) { adverts_ = std::move(s); }
    void setSocial(std::unique_ptr<SocialService> s) { social_ = std::move(s); }
    void setGamesService(std::unique_ptr<GamesService> s) { games_ = std::move(s); }
    void setRatePopup(std::unique_ptr<RatePopup> s) { rate_ = std::move(s); }
    void setFacts(std::unique_ptr<SystemFacts> s) { facts_ = std::move(s); }

    // The desktop stand-ins of everything but the alerts (a window brings those): the local
    // browser opener, notifications, adverts, social profile, games service, rate pop-up and
    // facts, sharing one record in the documents folder.
    void installDesktop();
    // Only this machine's facts (headless runs keep the scripted services).
    void installDesktopFacts();
    // Alerts drawn inside the game's window (a window brings them).
    void installDesktopAlerts();
    std::shared_ptr<LocalStore> localStore();

    // The device clock as a UTC calendar date and time.
    DateTime utcNow() const;

    // Once a frame, on the game thread: every service delivers what fell due.
    void update();

    // The scripted services, when installed (null otherwise): what tests and scripts drive.
    ScriptedAlerts* scriptedAlerts() { return dynamic_cast<ScriptedAlerts*>(alerts_.get()); }
    ScriptedAdverts* scriptedAdverts() { return dynamic_cast<ScriptedAdverts*>(adverts_.get()); }
    ScriptedSocial* scriptedSocial() { return dynamic_cast<ScriptedSocial*>(social_.get()); }
    ScriptedGames* scriptedGames() { return dynamic_cast<ScriptedGames*>(games_.get()); }
    ScriptedNotifications* scriptedNotifications() {
        return dynamic_cast<ScriptedNotifications*>(notifications_.get());
    }
    ScriptedSystemFacts* scriptedFacts() {
        return dynamic_cast<ScriptedSystemFacts*>(facts_.get());
    }

    // Shorthands of the alert service.
    void showAlert(std::string title, std::string text, std::vector<std::string> buttons,
                   std::function<void(int)> listener);
    const std::vector<PendingAlert>& alerts() const { return alerts_->open(); }
    bool answerAlert(int button) { return alerts_->answer(button); }
    // Shorthands of the browser: only http and https addresses are opened.
    bool openURL(const std::string& url) { return browser_->openURL(url); }
    const std::vector<std::string>& openedURLs() const { return browser_->opened(); }

    void vibrate(const std::string& strength);
    std::vector<std::string> haptics;

private:
    ServiceHost host_;
    std::shared_ptr<LocalStore> store_;
    std::unique_ptr<AlertService> alerts_;
    std::unique_ptr<Browser> browser_;
    std::unique_ptr<NotificationService> notifications_;
    std::unique_ptr<AdvertService> adverts_;
    std::unique_ptr<SocialService> social_;
    std::unique_ptr<GamesService> games_;
    std::unique_ptr<RatePopup> rate_;
    std::unique_ptr<SystemFacts> facts_;
};

}  // namespace eng
