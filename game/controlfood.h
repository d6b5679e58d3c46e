#pragma once
// The food piles on the meadow: bought with candies from the food strip, eaten by up to three
// wishing buddies a bite at a time, shrinking as they empty, and gone when empty or 120 s after
// they landed. Piles are not saved.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/object.h"
#include "game/fieldsmoke.h"
#include "game/timercontrol.h"

namespace ql {

class controlfood;
class FoodPile;

// One pile. Its group is the display object in the field layer and the depth-sort list.
class FoodPileObject : public std::enable_shared_from_this<FoodPileObject> {
public:
    struct Params {
        std::string name;
        double current_value = 0;
        double max_value = 0;
        int maxbuddy = 3;
    } params;
    bool booster = false;
    eng::GroupPtr group;
    std::shared_ptr<eng::DisplayObject> item, shad;
    double sortY = 0;
    std::shared_ptr<timerGroup> timercontrol;
    eng::TimerPtr timerLife;
    // The pile as the buddies hold it as their target; made by whoever first hands it to them.
    std::shared_ptr<FoodPile> buddyView;
    std::shared_ptr<fieldSmoke> effect;  // the smoke at the shadow, stopped

    // Takes up to `bite` units: the amount taken, or nothing for a booster-berry pile.
    std::optional<double> update_value(double bite);
    void destroyFood();
    eng::Point point() const { return group ? eng::Point{group->x, group->y} : eng::Point{}; }
    bool gone() const { return gone_; }

private:
    friend class controlfood;
    std::weak_ptr<controlfood> owner_;
    bool gone_ = false;
};
using FoodPilePtr2 = std::shared_ptr<FoodPileObject>;

// The pile as the buddies hold it (their `item_target`): one view per pile, so a buddy's target
// compares equal to the pile's own view.
std::shared_ptr<FoodPile> buddyView(const std::shared_ptr<FoodPileObject>& pile);

// The piles feed the buddy manager's buddies: a bought pile draws up to three that wish for its
// food, and a pile that goes lets its eaters go.
class controlfood : public std::enable_shared_from_this<controlfood> {
public:
    struct InitParams {
        std::weak_ptr<eng::Group> group;  // the depth-sorted buddy layer
    };
    // A new scene starts with no pile: piles are not saved.
    void init(InitParams p) {
        init_ = std::move(p);
        listfoods.clear();
    }

    // A food item dropped at the slot point (`x`, `y`): params {name, price, food_value}.
    // False when nothing was bought (no cell, too few candies).
    bool purjase(const nlohmann::json& params, double x, double y);
    FoodPilePtr2 append(const std::string& name, double value, bool animation, double x, double y);
    // The auto-feeder: a pile of the food `wish` flies in from the right for a hungry buddy and
    // lands on a random free cell. Nothing while the big blocker is past its first phase.
    void boosterpovar(const std::string& wish);
    // The zone change: every pile fades out, then moves to a random free cell and fades back in.
    void hide_foods();
    void blink_foods();

    std::vector<FoodPilePtr2> listfoods;

private:
    friend class FoodPileObject;
    FoodPilePtr2 createFood(const std::string& name, double value, double x, double y);
    void putFood(const FoodPilePtr2& pile);
    void removePile(FoodPileObject& pile);
    // Each buddy whose target is the pile lets it go.
    static void releaseEaters(const FoodPilePtr2& pile);

    InitParams init_;
};

}  // namespace ql
