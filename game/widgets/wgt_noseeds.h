#pragma once
// The no-seeds window: seeds from the shop's booster tab (for rubies), 3 seeds for a rewarded
// advert at most once every 30 minutes, 2 seeds for one skip-ads ticket. The advert cooldown
// lives in settings ("time_to_ads_seeds"), so it spans closings and restarts; a stored time
// ahead of the clock (a clock set back) is brought back to now, so the cooldown never exceeds
// 1800 s.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/links_listing.h"
#include "game/widgets/wgt_rewardframe.h"

namespace ql {

struct NoSeedsLinks {
    // Seconds since the epoch; empty: the engine clock.
    std::function<std::int64_t()> now;
    // Sends n seeds flying to the seed counter; empty: `fly_seed` of the registry.
    std::function<void(int n)> sendSeeds;
    // The shop on its booster tab, scrolled to its top; empty: the HUD's booster opening.
    std::function<void()> openShopBoosters;
    std::function<void(const std::string&)> pushEventPlayer;
};
QL_LINKS(NoSeedsLinks, now, sendSeeds, openShopBoosters, pushEventPlayer);
QL_LINKS_SERVED(NoSeedsLinks, now, sendSeeds, openShopBoosters, pushEventPlayer);

class wgt_noseeds : public wgt_rewardframe {
public:
    const NoSeedsLinks& links() const { return links_; }
    static constexpr double kCooldownSeconds = 1800;
    static constexpr double kRefreshMs = 400;
    static constexpr int kAdvertSeeds = 3, kTicketSeeds = 2;

    void bind(NoSeedsLinks links) { links_ = std::move(links); }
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
    std::int64_t now() const;
    NoSeedsLinks links_;
    std::shared_ptr<rewardButton> rubies_;
    eng::ObjectPtr close_;
    eng::TimerPtr refresh_;
};

}  // namespace ql
