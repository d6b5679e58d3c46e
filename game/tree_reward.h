#pragma once
// The module `tree_reward`: the rewards of trees that are not candies. A picture of the reward
// flies from the tree (or a forest house) to the HUD button it belongs to; the reward is credited
// when the flight starts, and the button shows a badge when the picture arrives. Ether and seeds
// fly as the token flights of `object_reward`.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/easing.h"
#include "engine/display/geometry.h"
#include "engine/display/object.h"
#include "game/forestservices.h"
#include "game/imghelper_paths.h"
#include "game/ql.h"

namespace ql {

struct SheetEntry;
using sheetList = std::vector<SheetEntry>;
class constdata;

class tree_reward : public std::enable_shared_from_this<tree_reward> {
public:
    struct Flight {
        std::shared_ptr<eng::Image> img;
        trajectory path;
        std::optional<double> time;
        double delayMs = 0;  // from its first frame to its start
        bool started = false;
        std::function<void()> method;
        EnterFramePtr vAnime;
    };
    using FlightPtr = std::shared_ptr<Flight>;

    void init(std::shared_ptr<const sheetList> sheets,
              const std::shared_ptr<eng::Group>& front_group);

    // One reward of a kind from (x, y); the amount from the buddy type `pip_name`. "candy" and
    // unknown kinds do nothing.
    void rewardFromType(const RewardFromTypeParams& p);

    FlightPtr berryFromTree(double x, double y);
    FlightPtr resFromTree(double x, double y, const std::string& element);
    FlightPtr freepipFromTree(double x, double y);
    FlightPtr skiptimeFromTree(double x, double y);
    FlightPtr boosthatFromTree(double x, double y);
    FlightPtr boostSeekerFromTree(double x, double y);
    // Token flights: ether worth `count` in 10 tinted tokens, 3 seeds.
    void expFromTree(double x, double y, double count);
    void seedFromTree(double x, double y);
    // A counted booster for the booster controller: the signal "booster" {product, count}.
    static void creditBooster(const std::string& product, int count);
    // The inventory's "free_pip" one more, saved, and the egg strip's free look.
    static void addFreePip();

    std::shared_ptr<eng::Image> getImage(const std::string& frame);
    // One frame of a flight at clock time `nowMs`.
    void fly(const FlightPtr& f, double nowMs);
    // Flights still in the air.
    std::vector<FlightPtr> flights;

private:
    FlightPtr launch(const std::string& picture, std::vector<eng::Point> points, double seconds,
                     eng::Easing easing, std::function<void()> arrival);
    // Where the flights head: the HUD's booster and eggs buttons and its side menu's button;
    // the top-left corner without a HUD or that button.
    static eng::Point boosterButton();
    static eng::Point eggsButton();
    static eng::Point sideMenuButton();

    double delayMs_ = 0;  // of the flights `rewardFromType` is launching
    std::shared_ptr<const sheetList> sheets_;
    std::weak_ptr<eng::Group> front_;
};

}  // namespace ql
