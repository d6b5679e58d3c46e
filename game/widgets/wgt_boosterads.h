#pragma once
// The free booster window: one timed booster for 15 minutes for a rewarded advert or one skip-ads
// ticket. The economy module queues it under "booster_ads" with the name of a booster row.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/links_listing.h"
#include "game/widgets/wgt_rewardframe.h"

namespace ql {

struct BoosterRow;

struct BoosterAdsLinks {
    // The signal "booster" {product, hour}; empty: through the registry's slots.
    std::function<void(const std::string& product, double hour)> grant;
    // Seconds since the epoch; empty: the engine clock.
    std::function<std::int64_t()> now;
};
QL_LINKS(BoosterAdsLinks, grant, now);
QL_LINKS_SERVED(BoosterAdsLinks, grant, now);

class wgt_boosterads : public wgt_rewardframe {
public:
    const BoosterAdsLinks& links() const { return links_; }
    static constexpr double kHours = 0.25;
    void bind(BoosterAdsLinks links) { links_ = std::move(links); }
    // args: {"name": booster row name} (a bare string works too).
    void open(const std::string& id, const eng::Json& args) override;
    // Builds and opens the window for the booster row named `booster_type`.
    void show(const std::string& booster_type);
    const std::shared_ptr<rewardButton>& cancelButton() const { return cancel_; }

private:
    void pressAdvert();
    void grant();
    std::int64_t now() const;
    BoosterAdsLinks links_;
    std::string name_, product_;
    std::shared_ptr<rewardButton> cancel_;
};

}  // namespace ql
