#pragma once
// What the forest's trees and houses need of the modules around them: the economy formulas; the
// field's tap-versus-drag helper; the candy flights and the tree rewards that pay them out; the
// forest finds. Only the field's tap helper is set by the main scene (it belongs to the scene's
// field scroll); the rest is the registry's modules. The catalogue, the tutorial, sounds and the
// event hub are the generic needs of game/reach.h, called directly.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include "game/links_listing.h"

namespace eng {
class DisplayObject;
}

namespace ql {

class constdata;
class modules;

// The field's tap-versus-drag helper: a touch on `object` that moves more than 20 units in x or
// y before it ends is handed to the field scroll; otherwise its end calls `onTap`, and the object
// then ignores touches for 5000 ms (they reach the field).
using AppendTouch = std::function<void(const std::shared_ptr<eng::DisplayObject>& object,
                                       std::function<void()> onTap)>;

// A candy payout flying to the candy counter: `count` candies start 50 ms apart from (x, y),
// each crediting value × 1/count on arrival.
struct BobsRewardParams {
    std::string value;  // candyAmount
    std::string type = "subscibe";
    int count = 14;
    double x = 0, y = 0;
};

// One reward of a kind ("boost_berry", "exp", "seed", "res", ...) flying from (x, y) to its
// counter, granted on arrival; sizes from the buddy type `pip_name`.
struct RewardFromTypeParams {
    double x = 0, y = 0;
    std::string type;
    std::string pip_name;
    // The picture leaves this much later; the reward is credited at once, in the claim's frame.
    double delayMs = 0;
};

// The field's tap helper is the scene's own (its field scroll), so the scene hands it over.
struct ForestServices {
    AppendTouch appendTouch;
    // The top safe-area inset when the visible width is below 600, else 0.
    double topInset = 0;
};
QL_LINKS(ForestServices, appendTouch, topInset);

// The services with the registry's modules behind the empty links.
class ForestContext {
public:
    explicit ForestContext(ForestServices services = {}) : s_(std::move(services)) {}
    ForestServices& services() { return s_; }
    const ForestServices& services() const { return s_; }

    // The economy's candies a second of a buddy type's rate at its type level; "0" without one.
    std::string rewardToSec(std::string_view candyToMin, int level) const;
    void appendTouch(const std::shared_ptr<eng::DisplayObject>& object,
                     std::function<void()> onTap) const;
    // The registry's candy flights; without them the balance is credited at once.
    void pushBobsRewards(const BobsRewardParams& p) const;
    // The registry's tree rewards.
    void rewardFromType(const RewardFromTypeParams& p) const;
    void updateNewHome() const;

    // The number of flying candies that carry an amount: by its number of digits, 14 beyond the
    // table.
    int candyCount(const std::string& amount) const;

private:
    ForestServices s_;
};

}  // namespace ql
