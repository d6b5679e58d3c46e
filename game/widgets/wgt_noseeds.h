#pragma once
// The no-seeds window: seeds from the shop's booster tab (for rubies), 3 seeds for a rewarded
// advert at most once every 30 minutes, 2 seeds for one skip-ads ticket. The advert cooldown
// lives in settings ("time_to_ads_seeds"), so it spans closings and restarts; a stored time
// ahead of the clock (a clock set back) is brought back to now, so the cooldown never exceeds
// 1800 s.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/widgets/wgt_rewardframe.h"

namespace ql {

class wgt_noseeds : public wgt_rewardframe {
public:
    static constexpr double kCooldownSeconds = 1800;
    static constexpr double kRefreshMs = 400;
    static constexpr int kAdvertSeeds = 3, kTicketSeeds = 2;

    void open(const std::string& id, const eng::Json& args) override;
    void show();

    // Seconds of cooldown left (0 when none), at most 1800.
    double remainingCooldown();
    const std::shared_ptr<rewardButton>& rubiesButton() const { return rubies_; }
    const eng::ObjectPtr& closeControl() const { return close_; }

private:
    bool dimmerCloses() const override { return true; }
    void refresh();
    void pressAdvert();
    void pressRubies();
    void sendSeeds(int n);
    std::shared_ptr<rewardButton> rubies_;
    eng::ObjectPtr close_;
    eng::TimerPtr refresh_;
};

}  // namespace ql
