#pragma once
// The rate-the-app pop-up: "later" closes it, "rate" opens the store's own rate pop-up and
// closes it. Nothing records whether the player rated.

#include <functional>
#include <memory>
#include <string>

#include "game/widgets/controlwidget.h"

namespace ql {

class buttonGround;

class wgt_rate : public widgetModule {
public:
    // Opens the store's rate pop-up; empty: the device's, with the build's store id.
    std::function<void()> nativeRate;

    void open(const std::string& id, const eng::Json& args) override;
    void show();
    void pressLater();
    void pressRate();
    std::shared_ptr<buttonGround> laterButton() const { return later_; }
    std::shared_ptr<buttonGround> rateButton() const { return rate_; }

private:
    std::shared_ptr<buttonGround> later_, rate_;
};

}  // namespace ql
