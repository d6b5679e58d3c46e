#pragma once
// The free booster window: one timed booster for 15 minutes for a rewarded advert or one skip-ads
// ticket. The economy module queues it under "booster_ads" with the name of a booster row.

#include <memory>
#include <string>

#include "game/widgets/wgt_rewardframe.h"

namespace ql {

struct BoosterRow;

class wgt_boosterads : public wgt_rewardframe {
public:
    static constexpr double kHours = 0.25;
    // args: {"name": booster row name} (a bare string works too).
    void open(const std::string& id, const eng::Json& args) override;
    // Builds and opens the window for the booster row named `booster_type`.
    void show(const std::string& booster_type);
    const std::shared_ptr<rewardButton>& cancelButton() const { return cancel_; }

private:
    void pressAdvert();
    void grant();
    std::string name_, product_;
    std::shared_ptr<rewardButton> cancel_;
};

}  // namespace ql
