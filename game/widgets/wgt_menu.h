#pragma once
// The main menu behind the HUD's settings button: the settings, the player's VIP membership, the
// store's rate pop-up and the friends leaderboard (after a login when the player has none).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/widgets/controlwidget.h"

namespace ql {

class pressButton;

class wgt_menu : public widgetModule {
public:
    void open(const std::string& id, const eng::Json& args) override;
    std::shared_ptr<widgetWindow> show();
    void close();

    // The rows' actions, as a release runs them.
    void pressSettings();
    void pressRate();
    void pressSocial();
    bool loggedIn() const;
    // The rows by name ("settings", "membership", "rate", "social"), while open.
    eng::ObjectPtr row(const std::string& name) const;

protected:
    void closed() override;

private:
    void queueFriends();
    std::map<std::string, eng::ObjectPtr> rows_;
};

// A developer test window with the menu's look; nothing in the game opens it.
class wgt_test_menu : public widgetModule {
public:
    void open(const std::string& id, const eng::Json& args) override;
    std::shared_ptr<widgetWindow> show();
    // The rows' captions, top to bottom.
    static const std::vector<std::string>& captions();
    void press(const std::string& caption);
};

}  // namespace ql
