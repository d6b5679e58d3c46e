#pragma once
// Candy rewards delivered piece by piece: flights of candies to the HUD's candy counter, ground
// candies that arc out of the tree or a bush, wait for a tap or 2 s and then fly, the forest's
// income once a minute, and the advert wait before the offline-bonus window. Each candy credits
// its share when it arrives; a scene change cancels the ones still in the air.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/timers.h"
#include "engine/display/object.h"
#include "game/forestservices.h"
#include "game/imghelper_paths.h"

namespace ql {

class bobsreward : public std::enable_shared_from_this<bobsreward> {
public:
    // `field` is the depth-sorted field layer of the ground candies; their depth sort is the
    // scene's list (`currentSortList`).
    void init(std::weak_ptr<eng::Group> field, std::weak_ptr<eng::Group> flybob_gp);

    // `count` candies carrying `value` in all, each the truncated share value × 1/count.
    void pushBobsRewards(const BobsRewardParams& p);
    // Pays `value` (or a minute of forest income) from the left edge and re-arms every 60 s.
    void fromTheForest(std::optional<std::string> value = std::nullopt);
    // The offline-candies payout: `value` flies whole (the last candy carries what the even shares
    // leave), and each arrival takes its share of `pool` off `candy_for_lack_of` in the settings,
    // the last one the rest, so a run ended mid-flight leaves the unpaid part waiting. Then the
    // per-minute forest income starts as `fromTheForest` starts it.
    void payOffline(const std::string& value, const std::string& pool);
    void checkADS();
    // Ground drops of the growing tree; `mainers` is its list of growers.
    void fromTreeSmall(const nlohmann::json& mainers);
    void fromTreeBig(const nlohmann::json& mainers);
    // 14 ground candies from a bush line of the big blocker; `rebuild` gets each one at once.
    void fromBushBlocker(double lineY, const std::function<void(const eng::ObjectPtr&)>& rebuild);
    // One ground candy: falls from `start` to `land` (slot coordinates), waits, flies to `finish`.
    eng::ObjectPtr toTheGround(eng::Point start, eng::Point land, eng::Point finish,
                               const std::string& value);

    struct Offline {
        int cur = 1;
        int count = 20;
    } offline;
    eng::TimerPtr timerGetCandyToMin;

private:
    struct Flying;
    void startFlight(const std::shared_ptr<Flying>& f);
    std::shared_ptr<Flying> createBob(trajectory path, std::string amount);
    void armForestMinute();
    trajectory forestPath(eng::Point icon) const;
    trajectory boxPath(eng::Point icon) const;
    eng::Point candyIcon() const;
    void credit(const std::string& amount) const;
    void treeDrop(const nlohmann::json& mainers, bool big);

    std::weak_ptr<eng::Group> field_;
    std::weak_ptr<eng::Group> flybob_gp_;
};

// The number of points reached `seconds` after a flight's first frame (60 points a second).
int flightPoint(double seconds);

}  // namespace ql
