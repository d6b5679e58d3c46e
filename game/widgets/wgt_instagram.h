#pragma once
// The promo-account pop-up: it invites the player to open one of the game's accounts on a
// photo-sharing network and pays 20 rubies for it. Only links the pacing (`social`) allows are
// opened.

#include <memory>
#include <string>

#include "engine/io/json.h"
#include "game/widgets/controlwidget.h"

namespace ql {

class buttonGround;

class wgt_instagram : public widgetModule {
public:
    static constexpr double kCloseLockMs = 5000;

    // args {link = {url, flag}}.
    void open(const std::string& id, const eng::Json& args) override;
    void show(const eng::Json& link);
    void pressOpen();
    void pressClose();

private:
    std::string url_;
    bool pressed_ = false;
    double closeLockedUntil_ = -1;
};

}  // namespace ql
